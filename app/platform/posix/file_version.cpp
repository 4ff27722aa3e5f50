#include "platform/file_version.h"

#include "version_note.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

namespace platform {

namespace {

// Any file may be named here, a hostile one too: every offset and size is checked against the
// file, and no more than these limits is ever read.
constexpr uint64_t MaxSectionTable = 1 << 20;
constexpr uint64_t MaxNoteSection = 64 << 10; // larger note sections cannot be ours
constexpr uint64_t MaxNoteBytes = 1 << 20;    // all note sections of one file together

constexpr unsigned char NativeData =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

VersionFileOpenHook &OpenHook() {
    static VersionFileOpenHook Hook;
    return Hook;
}

// A read-only regular file, closed at the end of its scope.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string &Path) {
        // Any name may be asked about: opening a device can have effects of its own, so only a
        // regular file is opened at all.
        struct stat Named {};
        if (::stat(Path.c_str(), &Named) != 0 || !S_ISREG(Named.st_mode))
            return;
        if (const VersionFileOpenHook &Hook = OpenHook())
            Hook(Path);
        // Non-blocking, and checked again on the descriptor: the name may have been swapped
        // for a FIFO or a device since.
        Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat Info {};
        if (Fd >= 0 && ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode))
            Size = uint64_t(Info.st_size);
        else
            close();
    }
    ~ReadOnlyFile() { close(); }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool isOpen() const { return Fd >= 0; }
    uint64_t size() const { return Size; }

    // Fills Out from Offset; false when that range is not wholly inside the file.
    bool readAt(uint64_t Offset, std::span<unsigned char> Out) const {
        if (Fd < 0 || Out.size() > Size || Offset > Size - Out.size())
            return false;
        size_t Done = 0;
        while (Done < Out.size()) {
            const ssize_t Got =
                ::pread(Fd, Out.data() + Done, Out.size() - Done, off_t(Offset + Done));
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0) // an error, or the file shrank since it was opened
                return false;
            Done += size_t(Got);
        }
        return true;
    }

private:
    void close() {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
        Size = 0;
    }

    int Fd = -1;
    uint64_t Size = 0;
};

// A file's image already in memory, read with the same checks.
class MemoryImage {
public:
    explicit MemoryImage(std::span<const unsigned char> Bytes) : Bytes(Bytes) {}

    bool readAt(uint64_t Offset, std::span<unsigned char> Out) const {
        if (Out.size() > Bytes.size() || Offset > Bytes.size() - Out.size())
            return false;
        if (!Out.empty())
            std::memcpy(Out.data(), Bytes.data() + Offset, Out.size());
        return true;
    }

private:
    std::span<const unsigned char> Bytes;
};

template <typename T> T Load(std::span<const unsigned char> Bytes, size_t Offset) {
    T Value;
    std::memcpy(&Value, Bytes.data() + Offset, sizeof Value);
    return Value;
}

uint64_t AlignUp(uint64_t Value, uint64_t Alignment) {
    return (Value + Alignment - 1) / Alignment * Alignment;
}

enum class Scan { found, absent, damaged };

// The string entries and numbers of a record's descriptor.
Scan ParseDescriptor(std::span<const unsigned char> Desc, VersionRecord &Record) {
    if (Desc.size() < TERVUN_VERSION_NOTE_FIXED_SIZE)
        return Scan::damaged;
    uint32_t *Numbers[8] = {&Record.FileVersion.Major,      &Record.FileVersion.Minor,
                            &Record.FileVersion.Release,    &Record.FileVersion.Build,
                            &Record.ProductVersion.Major,   &Record.ProductVersion.Minor,
                            &Record.ProductVersion.Release, &Record.ProductVersion.Build};
    for (size_t I = 0; I < 8; ++I)
        *Numbers[I] = Load<uint16_t>(Desc, 2 * I);

    auto Rest = Desc.subspan(TERVUN_VERSION_NOTE_FIXED_SIZE);
    while (!Rest.empty()) {
        const auto End = std::find(Rest.begin(), Rest.end(), 0);
        if (End == Rest.end())
            return Scan::damaged; // an entry without its terminator
        const std::string Entry(Rest.begin(), End);
        if (Entry.empty())
            break;
        const size_t Equals = Entry.find('=');
        if (Equals == std::string::npos)
            return Scan::damaged;
        Record.Strings.push_back({Entry.substr(0, Equals), Entry.substr(Equals + 1)});
        Rest = Rest.subspan(size_t(End - Rest.begin()) + 1);
    }
    return Scan::found;
}

// Walks the notes of one note section.
Scan ScanNotes(std::span<const unsigned char> Notes, uint64_t Alignment, VersionRecord &Record) {
    constexpr char Name[] = TERVUN_VERSION_NOTE_NAME;
    uint64_t Pos = 0;
    while (Notes.size() - Pos >= 12) {
        const auto NameSize = Load<uint32_t>(Notes, Pos);
        const auto DescSize = Load<uint32_t>(Notes, Pos + 4);
        const auto Type = Load<uint32_t>(Notes, Pos + 8);
        const uint64_t NameAt = Pos + 12;
        // Padding aligns the descriptor and the next note relative to the section.
        const uint64_t DescAt = Pos + AlignUp(12 + uint64_t(NameSize), Alignment);
        if (DescAt > Notes.size() || DescSize > Notes.size() - DescAt)
            return Scan::damaged;
        if (Type == TERVUN_VERSION_NOTE_TYPE && NameSize == sizeof Name &&
            std::memcmp(Notes.data() + NameAt, Name, sizeof Name) == 0)
            return ParseDescriptor(Notes.subspan(DescAt, DescSize), Record);
        Pos = std::min<uint64_t>(DescAt + AlignUp(DescSize, Alignment), Notes.size());
    }
    return Scan::absent;
}

template <typename Source> Scan ScanFile(const Source &File, VersionRecord &Record) {
    Elf64_Ehdr Header;
    if (!File.readAt(0, {reinterpret_cast<unsigned char *>(&Header), sizeof Header}))
        return Scan::absent;
    if (std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 ||
        Header.e_ident[EI_CLASS] != ELFCLASS64 || Header.e_ident[EI_DATA] != NativeData ||
        Header.e_ident[EI_VERSION] != EV_CURRENT)
        return Scan::absent;
    if (Header.e_shnum == 0)
        return Scan::absent;
    if (Header.e_shentsize != sizeof(Elf64_Shdr))
        return Scan::damaged;

    const uint64_t TableSize = uint64_t(Header.e_shnum) * sizeof(Elf64_Shdr);
    if (TableSize > MaxSectionTable)
        return Scan::damaged;
    std::vector<Elf64_Shdr> Sections(Header.e_shnum);
    if (!File.readAt(Header.e_shoff,
                     {reinterpret_cast<unsigned char *>(Sections.data()), TableSize}))
        return Scan::damaged;

    uint64_t Budget = MaxNoteBytes;
    std::vector<unsigned char> Notes;
    for (const Elf64_Shdr &Section : Sections) {
        if (Section.sh_type != SHT_NOTE || Section.sh_size == 0 || Section.sh_size > MaxNoteSection)
            continue;
        if (Section.sh_size > Budget)
            return Scan::absent;
        Budget -= Section.sh_size;
        Notes.resize(Section.sh_size);
        if (!File.readAt(Section.sh_offset, Notes))
            return Scan::damaged;
        // Notes are padded to 4 bytes, or to 8 in sections aligned so.
        const Scan Result = ScanNotes(Notes, Section.sh_addralign == 8 ? 8 : 4, Record);
        if (Result != Scan::absent)
            return Result;
    }
    return Scan::absent;
}

} // namespace

std::string VersionRecord::value(std::string_view Key) const {
    for (const VersionString &Entry : Strings)
        if (Entry.Key == Key)
            return Entry.Value;
    return {};
}

std::optional<VersionRecord> ReadVersionRecord(const std::string &Path) {
    const ReadOnlyFile File(Path);
    if (!File.isOpen())
        return std::nullopt;
    VersionRecord Record;
    if (ScanFile(File, Record) != Scan::found)
        return std::nullopt;
    return Record;
}

std::optional<VersionRecord> ParseVersionRecord(std::span<const unsigned char> Image) {
    VersionRecord Record;
    if (ScanFile(MemoryImage(Image), Record) != Scan::found)
        return std::nullopt;
    return Record;
}

FixedVersion FixedFileVersion(const std::string &Path) {
    const std::optional<VersionRecord> Record = ReadVersionRecord(Path);
    return Record ? Record->FileVersion : FixedVersion{};
}

VersionFileOpenHook SetVersionFileOpenHook(VersionFileOpenHook Hook) {
    return std::exchange(OpenHook(), std::move(Hook));
}

} // namespace platform
