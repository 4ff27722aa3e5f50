// The library's platform layer: the file API that the eraser works through, the C library's
// pseudo-random generator, and the host's message queue. Paths are UTF-16 throughout, as the
// library's callers hand them over; each system converts them to its own form.
#pragma once

#include <trvcore.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trvcore::platform {

// ---- File API ----------------------------------------------------------------------------

// How opening a file for overwriting ended, in the eraser's result codes.
enum class OpenStatus : std::int32_t {
    ok = TRV_ERASE_OK,
    not_found = TRV_ERASE_NOT_FOUND, // no such file in an existing folder
    denied = TRV_ERASE_DENIED,       // access denied, write-protected, or in use (locked) elsewhere
    failed = TRV_ERASE_FAILED, // anything else: missing folder, not a regular file, bad path, ...
};

// An open file, held exclusively (no sharing) until it is closed or destroyed.
class File {
public:
    File() = default;
    explicit File(int fd) noexcept : fd_(fd) {}
    File(File &&other) noexcept : fd_(other.release()) {}
    File &operator=(File &&other) noexcept;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File() { close(); }

    bool is_open() const noexcept { return fd_ >= 0; }
    int native() const noexcept { return fd_; }
    void close() noexcept;

private:
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    int fd_ = -1;
};

// What tells one file from another on its file system.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId &) const = default;
};

// A file opened for overwriting and the folder that holds it. Both are opened once: every
// later step works on these descriptors, names only ever inside that folder, so a link
// swapped in on the way is never followed.
struct OpenResult {
    File folder;
    File file;
    FileId id;
    OpenStatus status = OpenStatus::failed;
};

// The path in the file system's own form (UTF-8); nothing for a text that is not valid UTF-16
// (an unpaired surrogate) or that holds a zero unit.
std::optional<std::string> native_path(std::u16string_view path);

// Opens the folder of path, then the existing regular file of that name in it, for writing
// only, with write-through and without sharing. A symbolic link is not followed (failed), a
// file with a second hard link is refused (failed), and a file without any write permission
// bit counts as write-protected (denied) whoever the caller is.
OpenResult open_for_overwrite(std::u16string_view path);

std::optional<std::int64_t> file_size(const File &file);
// Writes at offset; returns the number of bytes that reached the file, which falls short of
// data.size() only when the system refuses the rest.
std::int64_t write_at(const File &file, std::int64_t offset, std::span<const std::uint8_t> data);
void flush(const File &file);
// Cuts the file to zero length and flushes it. False when the cut fails.
bool cut_to_zero(const File &file);

// Where the file's data lies on the device: runs of bytes from a logical to a physical offset.
struct Extent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    bool operator==(const Extent &) const = default;
};
// The file's extents after its pending writes reached the device, neighbouring runs joined;
// nothing where the file system does not tell them (or tells them only in part).
std::optional<std::vector<Extent>> physical_extents(const File &file);
// True where writing over the file does not reach all the blocks that hold its data, so that
// the file system keeps old copies of it: it copies every write to new blocks (btrfs, unless
// the file has the no-copy-on-write attribute; zfs, bcachefs, nilfs2), shares the file's
// blocks with another file (a reflink copy, a snapshot), or keeps the data inside its own
// metadata (a small file inline on btrfs). False where it cannot tell.
bool keeps_old_copies(const File &file);

// True where overwriting a file may move its data although its extents show no sharing, so
// that only a trial rewrite tells whether the passes would reach it: btrfs writes the extents
// older than a subvolume's last snapshot to new blocks (even once that snapshot is deleted),
// f2fs may write out of place, and so may a file system this code does not know. ext2/3/4 and
// xfs write over unshared blocks in place.
bool extents_may_move(const File &file);
// Writes the first and the last block of each extent of the file opened as opened, named
// name in its folder, back over itself with the bytes it holds, flushes once and sets the time
// of the last change back: the content stays as it was, while a file system that copies on
// write moves what was rewritten. It works through a second descriptor, which can read and has
// no write-through: denied where the file cannot be read, failed where name no longer names
// the file or a read, write or flush fails.
OpenStatus rewrite_extent_ends(const OpenResult &opened, std::u16string_view name,
                               const std::vector<Extent> &extents);

// True while name in folder is the file id.
bool names_file(const File &folder, const FileId &id, std::u16string_view name);
// Renames from to to inside folder, both plain names, never replacing an existing entry. Where
// the file system cannot refuse the replacement itself, the new name is first reserved by
// creating it exclusively, and the rename replaces only that reservation.
enum class RenameStatus { ok, exists, failed };
RenameStatus rename_in_folder(const File &folder, std::u16string_view from, std::u16string_view to);
bool remove_from_folder(const File &folder, std::u16string_view name);

// Tests watch every write: the observer sees the file position and the bytes handed over.
using WriteObserver = void (*)(std::int64_t offset, std::span<const std::uint8_t> data);
void set_write_observer(WriteObserver observer);

// ---- Pseudo-random numbers ---------------------------------------------------------------

// Seeds the C library's generator with the current time in whole seconds.
void seed_random_from_clock();
// The clock behind that seeding; tests put a fixed second in its place. Null: the system clock.
using SecondsClock = std::int64_t (*)();
void set_seconds_clock(SecondsClock clock);
// The generator's next number, never negative.
std::int32_t random_draw();

// While one lives, seedings and draws read a kept copy of the generator's sequence for the
// second: the same numbers, without the cost of reseeding the C library's generator each
// time. The C library's generator is brought to where the draws left it before other code
// could use it: when the queue is served and when the last batch ends.
class RandomBatch {
public:
    RandomBatch();
    ~RandomBatch();
    RandomBatch(const RandomBatch &) = delete;
    RandomBatch &operator=(const RandomBatch &) = delete;
};
// Brings the C library's generator to where the draws left it.
void settle_random();
// A number from the system's random source, unlike the generator above different in every
// process; tests put a fixed source in its place. Null: the system's.
std::uint32_t system_random();
using SystemRandom = std::uint32_t (*)();
void set_system_random(SystemRandom source);

// ---- Message queue -----------------------------------------------------------------------

// Lets the host process its pending events; does nothing while no handler is installed
// (TRVSetMessageHandler in trvcore.h).
void serve_message_queue();

} // namespace trvcore::platform
