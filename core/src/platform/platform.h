// The library's platform layer: the file API that the eraser works through, the C library's
// pseudo-random generator, and the host's message queue. Paths are UTF-16 throughout, as the
// library's callers hand them over; each system converts them to its own form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trvcore::platform {

// ---- File API ----------------------------------------------------------------------------

// How opening a file for overwriting ended, in the eraser's result codes.
enum class OpenStatus : std::int32_t {
    ok = 0,
    not_found = 1, // no such file in an existing folder
    denied = 2,    // access denied, write-protected, or in use (locked) elsewhere
    failed = 99,   // anything else: missing folder, not a regular file, bad path, ...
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

struct OpenResult {
    File file;
    OpenStatus status = OpenStatus::failed;
};

// The path in the file system's own form (UTF-8); nothing for a text that is not valid UTF-16
// (an unpaired surrogate) or that holds a zero unit.
std::optional<std::string> native_path(std::u16string_view path);

// Opens an existing regular file for writing only, with write-through and without sharing.
OpenResult open_for_overwrite(std::u16string_view path);

// Opens the file (created when missing) write-through and unshared, cuts it to zero length,
// flushes and closes it. False when any of that fails.
bool cut_to_zero(std::u16string_view path);

std::optional<std::int64_t> file_size(const File &file);
void set_position(const File &file, std::int64_t offset);
// Writes at the current position; returns the number of bytes that reached the file, which
// falls short of data.size() only when the system refuses the rest.
std::int64_t write(const File &file, std::span<const std::uint8_t> data);
void flush(const File &file);

// Renames within the file system; never replaces an existing file of the new name.
bool rename_no_replace(std::u16string_view from, std::u16string_view to);
bool remove_file(std::u16string_view path);

// ---- Pseudo-random numbers ---------------------------------------------------------------

// Seeds the C library's generator with the current time in whole seconds.
void seed_random_from_clock();
// The clock behind that seeding; tests put a fixed second in its place. Null: the system clock.
using SecondsClock = std::int64_t (*)();
void set_seconds_clock(SecondsClock clock);
// The generator's next number, never negative.
std::int32_t random_draw();

// ---- Message queue -----------------------------------------------------------------------

// Lets the host process its pending events; does nothing while no handler is installed
// (TRVSetMessageHandler in trvcore.h).
void serve_message_queue();

} // namespace trvcore::platform
