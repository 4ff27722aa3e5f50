// File API on POSIX: open(2) with O_SYNC stands in for write-through, an exclusive
// non-blocking flock(2) held while the file is open for "no sharing", renameat2(2) with
// RENAME_NOREPLACE for a rename that never replaces.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trvcore::platform {
namespace {

bool is_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}
bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The folder part of a native path, for telling a missing file from a missing folder.
bool folder_exists(const std::string &path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : std::string(path, 0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

OpenStatus status_for_open_error(int error, const std::string &path) {
    switch (error) {
    case ENOENT:
        return folder_exists(path) ? OpenStatus::not_found : OpenStatus::failed;
    case EACCES: // permission bits
    case EPERM:  // immutable or append-only file
    case EROFS:  // read-only file system
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK: // locked by another open file
        return OpenStatus::denied;
    default:
        return OpenStatus::failed;
    }
}

int open_flags() {
    return O_WRONLY | O_SYNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

// Only regular files are erased: a FIFO or device reached by a path is refused before any
// byte is written. O_NONBLOCK (set at open so a FIFO cannot hang the call) is dropped again,
// and the exclusive lock makes a second opener see the file as in use.
OpenStatus take_regular_file(const File &file) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return OpenStatus::failed;
    }
    const int flags = ::fcntl(file.native(), F_GETFL);
    if (flags < 0 || ::fcntl(file.native(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return OpenStatus::failed;
    }
    if (::flock(file.native(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? OpenStatus::denied : OpenStatus::failed;
    }
    return OpenStatus::ok;
}

} // namespace

File &File::operator=(File &&other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

void File::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<std::string> native_path(std::u16string_view path) {
    std::string out;
    out.reserve(path.size() * 3);
    for (std::size_t k = 0; k < path.size(); ++k) {
        const char16_t unit = path[k];
        if (unit == 0) {
            return std::nullopt;
        }
        if (!is_surrogate(unit)) {
            append_utf8(out, unit);
            continue;
        }
        if (!is_high_surrogate(unit) || k + 1 == path.size() || !is_low_surrogate(path[k + 1])) {
            return std::nullopt;
        }
        const char16_t low = path[++k];
        append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
    }
    return out;
}

OpenResult open_for_overwrite(std::u16string_view path) {
    const auto native = native_path(path);
    if (!native || native->empty()) {
        return {File{}, OpenStatus::failed};
    }
    File file{::open(native->c_str(), open_flags())};
    if (!file.is_open()) {
        return {File{}, status_for_open_error(errno, *native)};
    }
    if (const OpenStatus status = take_regular_file(file); status != OpenStatus::ok) {
        return {File{}, status};
    }
    return {std::move(file), OpenStatus::ok};
}

bool cut_to_zero(std::u16string_view path) {
    const auto native = native_path(path);
    if (!native || native->empty()) {
        return false;
    }
    // Lock first, cut afterwards: O_TRUNC would cut before the lock is known to be ours.
    File file{::open(native->c_str(), open_flags() | O_CREAT, 0600)};
    if (!file.is_open() || take_regular_file(file) != OpenStatus::ok) {
        return false;
    }
    if (::ftruncate(file.native(), 0) != 0) {
        return false;
    }
    flush(file);
    return true;
}

std::optional<std::int64_t> file_size(const File &file) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st.st_size);
}

void set_position(const File &file, std::int64_t offset) {
    ::lseek(file.native(), static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t write(const File &file, std::span<const std::uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(file.native(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

void flush(const File &file) {
    ::fsync(file.native());
}

bool rename_no_replace(std::u16string_view from, std::u16string_view to) {
    const auto native_from = native_path(from);
    const auto native_to = native_path(to);
    if (!native_from || !native_to) {
        return false;
    }
    return ::renameat2(AT_FDCWD, native_from->c_str(), AT_FDCWD, native_to->c_str(),
                       RENAME_NOREPLACE) == 0;
}

bool remove_file(std::u16string_view path) {
    const auto native = native_path(path);
    return native && ::unlink(native->c_str()) == 0;
}

} // namespace trvcore::platform
