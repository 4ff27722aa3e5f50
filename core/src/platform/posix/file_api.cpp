// File API on POSIX: open(2) with O_SYNC stands in for write-through, an exclusive
// non-blocking flock(2) held while the file is open for "no sharing", renameat2(2) with
// RENAME_NOREPLACE for a rename that never replaces. The file is reached through its folder's
// descriptor with O_NOFOLLOW, and the folder's descriptor serves every later name.
#include "platform/platform.h"
#include "utf16_to_utf8.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <memory>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace trvcore::platform {
namespace {

// The folder was there, so a missing entry is a missing file; ELOOP (a symbolic link) and the
// rest are failures.
OpenStatus status_for_open_error(int error) {
    switch (error) {
    case ENOENT:
        return OpenStatus::not_found;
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

// Only regular files of one name are erased: a FIFO or device is refused before any byte is
// written, and so is a file with a second hard link, whose other name would be left empty.
// Without any write bit the file is read-only for root too. O_NONBLOCK (set at open so a FIFO
// cannot hang the call) is dropped again, and the exclusive lock makes a second opener see the
// file as in use.
OpenStatus take_regular_file(const File &file, FileId &id) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return OpenStatus::failed;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return OpenStatus::denied;
    }
    if (st.st_nlink != 1) {
        return OpenStatus::failed;
    }
    if (::fcntl(file.native(), F_SETFL, 0) != 0) { // clears O_NONBLOCK, the only such flag set
        return OpenStatus::failed;
    }
    if (::flock(file.native(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? OpenStatus::denied : OpenStatus::failed;
    }
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return OpenStatus::ok;
}

std::atomic<WriteObserver> write_observer{nullptr};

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
    // A zero unit would end the name early, naming another file.
    if (path.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    return tervun_text::utf16_to_utf8(path);
}

OpenResult open_for_overwrite(std::u16string_view path) {
    const auto native = native_path(path);
    if (!native) {
        return {};
    }
    const auto slash = native->rfind('/');
    const std::string name = slash == std::string::npos ? *native : native->substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : native->substr(0, slash);
    if (name.empty()) {
        return {}; // no name, or a path that ends in a slash
    }
    OpenResult opened;
    opened.folder = File{::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (!opened.folder.is_open()) {
        // A missing folder is no missing file.
        opened.status = errno == ENOENT ? OpenStatus::failed : status_for_open_error(errno);
        return opened;
    }
    opened.file = File{::openat(opened.folder.native(), name.c_str(), open_flags() | O_NOFOLLOW)};
    if (!opened.file.is_open()) {
        opened.status = status_for_open_error(errno);
    } else {
        opened.status = take_regular_file(opened.file, opened.id);
    }
    if (opened.status != OpenStatus::ok) {
        opened.file.close();
        opened.folder.close();
    }
    return opened;
}

std::optional<std::int64_t> file_size(const File &file) {
    struct stat st {};
    if (::fstat(file.native(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t write_at(const File &file, std::int64_t offset, std::span<const std::uint8_t> data) {
    if (const WriteObserver observer = write_observer.load()) {
        observer(offset, data);
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pwrite(file.native(), data.data() + done, data.size() - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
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

bool cut_to_zero(const File &file) {
    if (::ftruncate(file.native(), 0) != 0) {
        return false;
    }
    flush(file);
    return true;
}

namespace {

// Hands each of the file's extents to visit, in order, after the file's pending writes reached
// the device; visit returns false to stop. False when the file system does not tell them.
template <typename Visit> bool visit_extents(const File &file, Visit visit) {
    constexpr std::uint32_t kBatch = 128;
    const std::size_t bytes = sizeof(fiemap) + kBatch * sizeof(fiemap_extent);
    const auto storage = std::make_unique<std::uint64_t[]>(bytes / sizeof(std::uint64_t) + 1);
    auto *map = reinterpret_cast<fiemap *>(storage.get());
    std::uint64_t from = 0;
    for (bool last = false; !last;) {
        map->fm_mapped_extents = 0;
        map->fm_reserved = 0;
        map->fm_start = from;
        map->fm_length = FIEMAP_MAX_OFFSET - from;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kBatch;
        if (::ioctl(file.native(), FS_IOC_FIEMAP, map) != 0) {
            return false;
        }
        if (map->fm_mapped_extents == 0) {
            break;
        }
        for (std::uint32_t k = 0; k < map->fm_mapped_extents; ++k) {
            const fiemap_extent &e = map->fm_extents[k];
            if (!visit(e)) {
                return true;
            }
            last = (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
            from = e.fe_logical + e.fe_length;
        }
    }
    return true;
}

// Not in every system's headers.
constexpr long kZfsMagic = 0x2fc12fc1;
constexpr long kBcachefsMagic = 0xca451a4e;

} // namespace

std::optional<std::vector<Extent>> physical_extents(const File &file) {
    constexpr std::uint32_t kUnclear = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                       FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_INLINE |
                                       FIEMAP_EXTENT_DATA_TAIL | FIEMAP_EXTENT_NOT_ALIGNED;
    std::vector<Extent> extents;
    bool clear = true;
    const bool told = visit_extents(file, [&](const fiemap_extent &e) {
        if ((e.fe_flags & kUnclear) != 0) {
            clear = false;
            return false;
        }
        // Unwritten extents turn written when overwritten; only where the bytes lie counts.
        if (!extents.empty() && extents.back().logical + extents.back().length == e.fe_logical &&
            extents.back().physical + extents.back().length == e.fe_physical) {
            extents.back().length += e.fe_length;
        } else {
            extents.push_back({e.fe_logical, e.fe_physical, e.fe_length});
        }
        return true;
    });
    if (!told || !clear) {
        return std::nullopt;
    }
    return extents;
}

bool keeps_old_copies(const File &file) {
    struct statfs fs {};
    if (::fstatfs(file.native(), &fs) != 0) {
        return false;
    }
    switch (fs.f_type) {
    case kZfsMagic:
    case kBcachefsMagic:
    case NILFS_SUPER_MAGIC:
        return true;
    default:
        break;
    }
    const bool btrfs = fs.f_type == BTRFS_SUPER_MAGIC;
    if (btrfs) {
        int flags = 0;
        if (::ioctl(file.native(), FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL) == 0) {
            return true;
        }
    }
    // btrfs copies its metadata on every change, the data of an inline file with it.
    const std::uint32_t elsewhere = FIEMAP_EXTENT_SHARED | (btrfs ? FIEMAP_EXTENT_DATA_INLINE : 0);
    bool kept = false;
    visit_extents(file, [&](const fiemap_extent &e) {
        kept = (e.fe_flags & elsewhere) != 0;
        return !kept;
    });
    return kept;
}

bool extents_may_move(const File &file) {
    struct statfs fs {};
    return ::fstatfs(file.native(), &fs) != 0 ||
           (fs.f_type != EXT4_SUPER_MAGIC && fs.f_type != XFS_SUPER_MAGIC);
}

OpenStatus rewrite_extent_ends(const OpenResult &opened, std::u16string_view name,
                               const std::vector<Extent> &extents) {
    const auto native = native_path(name);
    if (!native) {
        return OpenStatus::failed;
    }
    // The erase has it open for writing already: EACCES says it may not be read.
    const File file{::openat(opened.folder.native(), native->c_str(),
                             O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)};
    if (!file.is_open()) {
        return errno == EACCES ? OpenStatus::denied : OpenStatus::failed;
    }
    struct stat st {};
    if (::fstat(file.native(), &st) != 0 ||
        FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} !=
            opened.id) {
        return OpenStatus::failed;
    }
    const auto block = static_cast<std::uint64_t>(st.st_blksize > 0 ? st.st_blksize : 4096);
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(block);
    const auto rewrite = [&](std::uint64_t offset) {
        ssize_t n = 0;
        do {
            n = ::pread(file.native(), bytes.get(), block, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        // Nothing to read: preallocated beyond the end of the file, where no data lies.
        return n == 0 || (n > 0 && write_at(file, static_cast<std::int64_t>(offset),
                                            {bytes.get(), static_cast<std::size_t>(n)}) == n);
    };
    bool ok = true;
    for (const Extent &e : extents) {
        ok = ok && rewrite(e.logical) &&
             (e.length <= block || rewrite(e.logical + e.length - block));
    }
    ok = ok && ::fdatasync(file.native()) == 0;
    // Only the owner may set it; anyone else leaves the time of the rewrite.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(file.native(), times);
    return ok ? OpenStatus::ok : OpenStatus::failed;
}

bool names_file(const File &folder, const FileId &id, std::u16string_view name) {
    const auto native = native_path(name);
    struct stat st {};
    return native && ::fstatat(folder.native(), native->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} ==
               id;
}

RenameStatus rename_in_folder(const File &folder, std::u16string_view from,
                              std::u16string_view to) {
    const auto native_from = native_path(from);
    const auto native_to = native_path(to);
    if (!native_from || !native_to) {
        return RenameStatus::failed;
    }
    if (::renameat2(folder.native(), native_from->c_str(), folder.native(), native_to->c_str(),
                    RENAME_NOREPLACE) == 0) {
        return RenameStatus::ok;
    }
    if (errno == EEXIST) {
        return RenameStatus::exists;
    }
    // FAT and exFAT through FUSE know no such flag (EINVAL). The new name is reserved by
    // creating it exclusively, and the rename then replaces only that reservation: erasers
    // racing in one folder never take the same name, nor one that another file holds.
    if (errno != EINVAL && errno != ENOSYS) {
        return RenameStatus::failed;
    }
    const int reserved = ::openat(folder.native(), native_to->c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reserved < 0) {
        return errno == EEXIST ? RenameStatus::exists : RenameStatus::failed;
    }
    ::close(reserved);
    if (::renameat(folder.native(), native_from->c_str(), folder.native(), native_to->c_str()) ==
        0) {
        return RenameStatus::ok;
    }
    ::unlinkat(folder.native(), native_to->c_str(), 0);
    return RenameStatus::failed;
}

bool remove_from_folder(const File &folder, std::u16string_view name) {
    const auto native = native_path(name);
    return native && ::unlinkat(folder.native(), native->c_str(), 0) == 0;
}

void set_write_observer(WriteObserver observer) {
    write_observer.store(observer);
}

} // namespace trvcore::platform
