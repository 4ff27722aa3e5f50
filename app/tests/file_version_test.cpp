// Version records: the deliverables carry theirs, and files without one or with a damaged one
// read 0.0.0.0 without reading past what they hold.
#include "platform/file_version.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using platform::FixedVersion;
using platform::VersionString;

// The default-constructed version, which every file without a readable record must report through
// FixedFileVersion.
constexpr FixedVersion Zero{};
// Built from the build's own version macros; each deliverable's record must carry this value as
// both its file and its product version.
constexpr FixedVersion Expected{TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR, TERVUN_VERSION_RELEASE,
                                TERVUN_VERSION_BUILD};

// Opening at the end makes tellg the file size, so the buffer is sized first and filled after
// seeking back to 0. Any failure to open or read throws, so a test stops instead of working on an
// empty image.
std::string ReadAll(const std::string &Path) {
    std::ifstream In(Path, std::ios::binary | std::ios::ate);
    if (!In)
        throw std::runtime_error("cannot open " + Path);
    std::string Bytes(size_t(In.tellg()), '\0');
    In.seekg(0);
    if (!In || !In.read(Bytes.data(), std::streamsize(Bytes.size())))
        throw std::runtime_error("cannot read " + Path);
    return Bytes;
}

// The two comparisons avoid computing Offset + sizeof(T), which could wrap: Offset 2^64-1 fails
// the first test instead of wrapping to a small sum. memcpy lets the value sit at any alignment. A
// read outside the bytes throws out_of_range.
template <typename T> T Get(const std::string &Bytes, uint64_t Offset) {
    if (Offset > Bytes.size() || sizeof(T) > Bytes.size() - Offset)
        throw std::out_of_range("outside the file");
    T Value;
    std::memcpy(&Value, Bytes.data() + Offset, sizeof Value);
    return Value;
}

// Writes the raw bytes of Value without a bounds check, so the caller must keep Offset + sizeof(T)
// within Bytes; here that holds because every offset comes from the intact header or note.
template <typename T> void Put(std::string &Bytes, uint64_t Offset, T Value) {
    std::memcpy(Bytes.data() + Offset, &Value, sizeof Value);
}

// Where the record's section and its header lie in a well-formed file, found by section name.
struct NoteSection {
    // Lets a damage case overwrite fields of this very header in a copy of the file.
    uint64_t HeaderAt = 0; // offset of its section header
    Elf64_Shdr Header{};
};

// Locates the section-name table from e_shoff + e_shstrndx entries, then walks every section
// header. Each name is resolved as the table's offset plus sh_name. Entries are stepped by
// sizeof(Elf64_Shdr), not e_shentsize, so only intact 64-bit files are meant. It throws when no
// section carries the name.
NoteSection FindNoteSection(const std::string &Bytes) {
    const auto File = Get<Elf64_Ehdr>(Bytes, 0);
    const auto Names = Get<Elf64_Shdr>(Bytes, File.e_shoff + File.e_shstrndx * sizeof(Elf64_Shdr));
    for (unsigned I = 0; I < File.e_shnum; ++I) {
        const uint64_t At = File.e_shoff + I * sizeof(Elf64_Shdr);
        const auto Section = Get<Elf64_Shdr>(Bytes, At);
        const char *Name = Bytes.data() + Names.sh_offset + Section.sh_name;
        if (std::strcmp(Name, ".note.tervun.version") == 0)
            return {At, Section};
    }
    throw std::runtime_error("no version note section");
}

// The deliverables as built: the platform's file names and their records.
struct Deliverable {
    const char *Path;
    const char *Description; // also the product name
    const char *InternalName;
    const char *OriginalFilename;
};

// Path comes from a build macro; the three other fields are the strings each record must hold.
std::vector<Deliverable> Deliverables() {
    return {
        {TERVUN_CORE_FILE, "TERVUN Core Engine", "libtrvcore.so", "libtrvcore.so"},
        {TERVUN_PROGRAM_FILE, "TERVUN Kestrum", "TERVUN Kestrum", "Tervun"},
        {TERVUN_ENGINE_MODULE, "TERVUN Crypt Engine", "tervun.so", "tervun.so"},
    };
}

TEST(FileVersion, DeliverablesCarryTheirRecords) {
    for (const Deliverable &Row : Deliverables()) {
        SCOPED_TRACE(Row.Path);
        // Reads the record straight from the installed file by its path.
        const auto Record = platform::ReadVersionRecord(Row.Path);
        ASSERT_TRUE(Record.has_value());
        EXPECT_EQ(Record->FileVersion, Expected);
        EXPECT_EQ(Record->ProductVersion, Expected);
        const std::vector<VersionString> Strings = {
            {"FileVersion", TERVUN_VERSION_TEXT}, {"ProductVersion", TERVUN_VERSION_TEXT},
            {"FileDescription", Row.Description}, {"ProductName", Row.Description},
            {"InternalName", Row.InternalName},   {"OriginalFilename", Row.OriginalFilename},
        };
        // Comparing whole vectors checks both the count and the order: exactly these six pairs, in
        // this sequence.
        EXPECT_EQ(Record->Strings, Strings);
        EXPECT_EQ(Record->value("ProductName"), Row.Description);
        // A key the record lacks yields an empty string rather than an error.
        EXPECT_EQ(Record->value("NoSuchKey"), "");
        EXPECT_EQ(platform::FixedFileVersion(Row.Path), Expected);

        // The same record from the file's image in memory.
        const std::string Bytes = ReadAll(Row.Path);
        // Parsing the bytes already in memory must give the same record as reading from the path.
        const auto FromImage = platform::ParseVersionRecord(
            {reinterpret_cast<const unsigned char *>(Bytes.data()), Bytes.size()});
        ASSERT_TRUE(FromImage.has_value());
        EXPECT_EQ(FromImage->FileVersion, Expected);
        EXPECT_EQ(FromImage->Strings, Strings);

        // Loaded with the file, in a section of its own, 4-byte aligned.
        const NoteSection Note = FindNoteSection(Bytes);
        // The record sits in a note section that is allocated, so it is loaded with the file, and
        // it is 4-byte aligned.
        EXPECT_EQ(Note.Header.sh_type, uint32_t(SHT_NOTE));
        EXPECT_TRUE(Note.Header.sh_flags & SHF_ALLOC);
        EXPECT_EQ(Note.Header.sh_addralign, 4u);
    }
}

TEST(FileVersion, FilesWithoutARecordReadZero) {
    testsupport::TempAppDir Dir;
    const std::string Core = ReadAll(TERVUN_CORE_FILE);
    Dir.writeFile("leer", "");
    Dir.writeFile("text.txt", "This is a text file, not a library.\n");
    Dir.writeFile("magic", "\x7f"
                           "ELF");
    // A valid ELF header taken from the core, whose section table offset now points past the
    // file's 64 bytes.
    Dir.writeFile("header_only", Core.substr(0, sizeof(Elf64_Ehdr)));
    Dir.makeFolder("ordner");

    // Besides the files written above, this covers a name never written ("fehlt"), a folder, an
    // empty path, a library without a record and the running test program.
    const std::string NoRecord[] = {
        Dir.path() + "fehlt",
        Dir.path() + "leer",
        Dir.path() + "text.txt",
        Dir.path() + "magic",
        Dir.path() + "header_only",
        Dir.path() + "ordner",
        "",
        testsupport::FixturePath("engine_640"), // a library built without a record
        "/proc/self/exe",                       // test programs carry none
    };
    for (const std::string &Path : NoRecord) {
        SCOPED_TRACE(Path);
        EXPECT_FALSE(platform::ReadVersionRecord(Path).has_value());
        EXPECT_EQ(platform::FixedFileVersion(Path), Zero);
    }
}

TEST(FileVersion, DamagedCopiesReadZero) {
    testsupport::TempAppDir Dir;
    const std::string Original = ReadAll(TERVUN_CORE_FILE);
    const auto File = Get<Elf64_Ehdr>(Original, 0);
    const NoteSection Note = FindNoteSection(Original);
    // File offset where the note's three 4-byte header words (name size, descriptor size, type)
    // begin.
    const uint64_t NoteAt = Note.Header.sh_offset;
    // The descriptor follows the 12-byte note header and the name, taken here to fill 8 padded
    // bytes.
    const uint64_t DescAt = NoteAt + 12 + 8;
    // The descriptor size is the second word of the note header.
    const uint32_t DescSize = Get<uint32_t>(Original, NoteAt + 4);
    const uint64_t Size = Original.size();
    // Near the top of the 64-bit range, so adding any offset or size to it wraps.
    constexpr uint64_t Huge = std::numeric_limits<uint64_t>::max() - 2;

    // The intact copy reads, so that every failure below is the damage's.
    Dir.writeFile("intact.so", Original);
    // The copy is written through the same directory helper as the damaged ones.
    ASSERT_EQ(platform::FixedFileVersion(Dir.path() + "intact.so"), Expected);

    using Damage = std::function<void(std::string &)>;
    auto TruncatedTo = [](uint64_t Length) -> Damage {
        return [Length](std::string &B) { B.resize(Length); };
    };
    // Writes a 64-bit Value, matching the width of sh_offset and sh_size, into the note's section
    // header. HeaderAt is copied into the lambda, so it does not depend on Note later.
    auto SectionField = [&](size_t Field, uint64_t Value) -> Damage {
        return [=, At = Note.HeaderAt](std::string &B) { Put(B, At + Field, Value); };
    };
    const struct {
        const char *What;
        Damage Apply;
    } Cases[] = {
        {"cut in the ELF header", TruncatedTo(40)},
        {"cut after the ELF header", TruncatedTo(sizeof(Elf64_Ehdr))},
        {"cut inside the note", TruncatedTo(DescAt + 6)},
        {"cut before the section table", TruncatedTo(File.e_shoff)},
        {"cut by one byte", TruncatedTo(Size - 1)},
        {"other byte order",
         [](std::string &B) {
             // Swapping the byte order makes every multi-byte field read reversed.
             B[EI_DATA] = B[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
         }},
        {"32-bit class", [](std::string &B) { B[EI_CLASS] = ELFCLASS32; }},
        {"section table past the end",
         [&](std::string &B) { Put<uint64_t>(B, offsetof(Elf64_Ehdr, e_shoff), Size); }},
        {"section table offset wraps",
         [&](std::string &B) { Put<uint64_t>(B, offsetof(Elf64_Ehdr, e_shoff), Huge); }},
        {"section header size wrong",
         [](std::string &B) { Put<uint16_t>(B, offsetof(Elf64_Ehdr, e_shentsize), 32); }},
        {"too many sections",
         [](std::string &B) { Put<uint16_t>(B, offsetof(Elf64_Ehdr, e_shnum), 0xffff); }},
        {"note section past the end", SectionField(offsetof(Elf64_Shdr, sh_offset), Size)},
        {"note section offset wraps", SectionField(offsetof(Elf64_Shdr, sh_offset), Huge)},
        {"note section runs past the end", SectionField(offsetof(Elf64_Shdr, sh_offset), Size - 8)},
        {"note section too short", SectionField(offsetof(Elf64_Shdr, sh_size), 16)},
        {"note section size huge", SectionField(offsetof(Elf64_Shdr, sh_size), Huge)},
        {"name size huge", [&](std::string &B) { Put<uint32_t>(B, NoteAt, 0xffffffff); }},
        {"descriptor size huge", [&](std::string &B) { Put<uint32_t>(B, NoteAt + 4, 0xffffffff); }},
        {"descriptor past its section",
         [&](std::string &B) { Put<uint32_t>(B, NoteAt + 4, DescSize + 8); }},
        {"descriptor shorter than its numbers",
         [&](std::string &B) { Put<uint32_t>(B, NoteAt + 4, 8); }},
        {"last entry unterminated", [&](std::string &B) { B[DescAt + DescSize - 1] = 'x'; }},
        {"entry without a key",
         [&](std::string &B) { B[DescAt + 16 + std::strlen("FileVersion")] = '-'; }},
    };
    // Each case starts from a fresh copy of the original, so damage never accumulates; all of them
    // reuse one file name.
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::string Bytes = Original;
        Case.Apply(Bytes);
        Dir.writeFile("damaged.so", Bytes);
        EXPECT_FALSE(platform::ReadVersionRecord(Dir.path() + "damaged.so").has_value());
        EXPECT_EQ(platform::FixedFileVersion(Dir.path() + "damaged.so"), Zero);
    }
}

// A minimal ELF file around the record of a deliverable: header, note section, section table.
std::string MinimalElfWithRecord() {
    // The record's note bytes are copied whole out of the core library.
    const std::string Original = ReadAll(TERVUN_CORE_FILE);
    const NoteSection Note = FindNoteSection(Original);
    const std::string NoteBytes = Original.substr(Note.Header.sh_offset, Note.Header.sh_size);

    auto Header = Get<Elf64_Ehdr>(Original, 0);
    Header.e_phoff = 0;
    Header.e_phnum = 0;
    // The section table starts right after the header and the note, so the file is header, note,
    // then two 64-byte section entries.
    Header.e_shoff = sizeof(Elf64_Ehdr) + NoteBytes.size();
    Header.e_shnum = 2;
    // With no section-name table, a name search cannot find the note. Because the record is
    // asserted to read before any damage, the reader evidently needs no names to locate it.
    Header.e_shstrndx = SHN_UNDEF;
    // Entry 0 stays all zero, as ELF requires of the null section.
    Elf64_Shdr Sections[2]{};
    Sections[1].sh_type = SHT_NOTE;
    Sections[1].sh_flags = SHF_ALLOC;
    Sections[1].sh_offset = sizeof(Elf64_Ehdr);
    Sections[1].sh_size = NoteBytes.size();
    Sections[1].sh_addralign = 4;

    // Appended in the same order as the offsets set above.
    std::string Bytes(reinterpret_cast<const char *>(&Header), sizeof Header);
    Bytes += NoteBytes;
    Bytes.append(reinterpret_cast<const char *>(Sections), sizeof Sections);
    return Bytes;
}

// Random damage anywhere in a small file never crashes and never reads outside it (the
// sanitizer build watches); whatever reads back is a well-formed answer.
TEST(FileVersion, RandomDamageIsHarmless) {
    testsupport::TempAppDir Dir;
    const std::string Original = MinimalElfWithRecord();
    const std::string Path = Dir.path() + "minimal.so";
    Dir.writeFile("minimal.so", Original);
    ASSERT_EQ(platform::FixedFileVersion(Path), Expected);

    // A fixed seed makes every run damage the same bytes, so any failure repeats.
    std::mt19937 Random(20180204);
    for (int Round = 0; Round < 1500; ++Round) {
        std::string Bytes = Original;
        // One to four bytes are overwritten at random positions with random values.
        const int Changes = 1 + int(Random() % 4);
        for (int I = 0; I < Changes; ++I)
            Bytes[Random() % Bytes.size()] = char(Random());
        // In about one round of four the file is also cut to a random shorter length, possibly
        // zero.
        if (Random() % 4 == 0)
            Bytes.resize(Random() % Bytes.size());
        Dir.writeFile("minimal.so", Bytes);
        const auto Record = platform::ReadVersionRecord(Path);
        // When a damaged file still yields a record, the fixed version must agree with that
        // record's file version.
        if (Record) {
            EXPECT_EQ(platform::FixedFileVersion(Path), Record->FileVersion);
        }
    }
}

} // namespace
