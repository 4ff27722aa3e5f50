// POSIX side of the engine's file handling: the target is written through an unnamed (or, where
// the file system has none, a temporary) file in its own folder, reached through one folder
// handle, so every later step sees the same folder.
#include "file_io.h"

#include "secure_memory.h"

#include <sodium.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tervun_engine {

namespace {

constexpr uint64_t kWritebackStep = 8 * 1024 * 1024;
constexpr std::size_t kTempStemMax = 200;
constexpr int kNameAttempts = 16;
constexpr mode_t kFileMode = 0600; // what the engine writes is for its owner only

int retry_close(int fd) {
    // close() must not be retried on Linux, even after EINTR.
    return ::close(fd);
}

std::string temp_name_for(const std::string &name) {
    std::size_t stem = std::min(name.size(), kTempStemMax);
    while (stem > 0 && stem < name.size() && (static_cast<uint8_t>(name[stem]) & 0xC0) == 0x80)
        --stem;
    uint8_t random[8];
    randombytes_buf(random, sizeof random);
    char hex[2 * sizeof random + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return "." + name.substr(0, stem) + "." + hex + ".tmp";
}

// ".<stem>.<16 hex digits>.tmp", as temp_name_for makes them.
bool is_temp_name(const char *name) {
    constexpr std::size_t kHex = 16;
    constexpr std::size_t kTail = kHex + 5; // ".<hex>.tmp"
    const std::string_view n(name);
    if (n.size() < 1 + kTail + 1 || n.front() != '.' || !n.ends_with(".tmp"))
        return false;
    const std::string_view tail = n.substr(n.size() - kTail);
    if (tail.front() != '.')
        return false;
    return std::all_of(tail.begin() + 1, tail.begin() + 1 + kHex,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool same_inode(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_file(const struct stat &st, const FileId &id) {
    return id.inode != 0 && static_cast<uint64_t>(st.st_dev) == id.device &&
           static_cast<uint64_t>(st.st_ino) == id.inode;
}

FileId id_of(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Equal but for letter case (Unicode's simple folding, as FAT and exFAT compare names); a name
// that is no valid UTF-8 only equals itself.
bool equal_case_blind(const std::string &a, const std::string &b) {
    if (a == b)
        return true;
    const QString qa = QString::fromUtf8(a), qb = QString::fromUtf8(b);
    return qa.toUtf8() == a.c_str() && qb.toUtf8() == b.c_str() &&
           qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// FUSE drivers of FAT and exFAT, by the subtype that the mount table shows ("fuse.fusefat").
bool fuse_driver_folds_case(dev_t device) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        // "<id> <parent> <major:minor> <root> <mount point> <options> [<tags>] - <type> ..."
        std::size_t at = line.find(' ');
        at = at == std::string::npos ? at : line.find(' ', at + 1);
        if (at == std::string::npos || line.compare(at + 1, numbers.size() + 1, numbers + " ") != 0)
            continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::size_t from = dash + 3, end = line.find(' ', from);
        const std::string type = line.substr(from, end == std::string::npos ? end : end - from);
        const std::size_t dot = type.find('.');
        const std::string subtype = dot == std::string::npos ? "" : type.substr(dot + 1);
        for (const char *fat : {"fusefat", "exfat", "vfat", "msdos"})
            if (subtype == fat)
                return true;
    }
    return false;
}

// File systems that take names differing only in letter case for one name: FAT and exFAT (in
// the kernel or through FUSE) and an ext4 folder with the casefold attribute.
bool folds_case(int dir_fd) {
    struct statfs fs {};
    if (::fstatfs(dir_fd, &fs) != 0)
        return false;
    if (fs.f_type == MSDOS_SUPER_MAGIC || fs.f_type == EXFAT_SUPER_MAGIC)
        return true;
    struct stat st {};
    if (fs.f_type == FUSE_SUPER_MAGIC)
        return ::fstat(dir_fd, &st) == 0 && fuse_driver_folds_case(st.st_dev);
    int flags = 0;
    return ::ioctl(dir_fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
}

// `name` opens a file although the folder lists no entry of that spelling: the file system
// found the entry case-blind.
bool opens_under_other_spelling(int dir_fd, const std::string &name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0)
        return false;
    DIR *dir = ::fdopendir(list_fd);
    if (dir == nullptr) {
        retry_close(list_fd);
        return false;
    }
    bool listed = false;
    while (const dirent *entry = ::readdir(dir))
        listed = listed || name == entry->d_name;
    ::closedir(dir);
    return !listed;
}

std::string real_path(const std::string &path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Two absolute paths, equal but for letter case, where the file system found the first
// component that differs under `b`'s spelling although no entry is spelled so.
bool first_difference_found_case_blind(const std::string &a, const std::string &b) {
    std::size_t differs = 0;
    while (differs < a.size() && differs < b.size() && a[differs] == b[differs])
        ++differs;
    const std::size_t slash = a.rfind('/', differs);
    if (slash == std::string::npos)
        return false;
    const std::size_t end = b.find('/', slash + 1);
    const std::string parent = slash == 0 ? "/" : b.substr(0, slash);
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool found = opens_under_other_spelling(
        fd, b.substr(slash + 1, end == std::string::npos ? end : end - slash - 1));
    retry_close(fd);
    return found;
}

// The source and the target `name` in `dir_fd` (the folder `folder`) name one file where the
// device and inode cannot tell: through FUSE, every spelling of a FAT or exFAT name has an
// inode of its own. They lie in one folder under names equal but for letter case, and the file
// system takes both for one name.
bool one_name_case_blind(int dir_fd, const std::string &folder, const std::string &name,
                         const std::string &source_path) {
    std::string source_folder, source_name;
    split_path(source_path, source_folder, source_name);
    if (!equal_case_blind(source_name, name))
        return false;
    struct stat here {
    }, there{};
    if (::fstat(dir_fd, &here) != 0 || ::stat(source_folder.c_str(), &there) != 0 ||
        here.st_dev != there.st_dev)
        return false;
    const bool folds = folds_case(dir_fd) || opens_under_other_spelling(dir_fd, name);
    if (here.st_ino != there.st_ino) {
        // Through FUSE the folder too may have an inode for each spelling.
        const std::string a = real_path(source_folder), b = real_path(folder);
        if (a.empty() || b.empty() ||
            !(a == b ||
              (equal_case_blind(a, b) && (folds || first_difference_found_case_blind(a, b)))))
            return false;
    }
    return source_name == name || folds;
}

// What the cleanup leaves alone whatever its name: the operation's own source and target, by
// identity, and by name where the file system cannot tell identity.
struct Spared {
    FileId source, target;
    const std::string &source_name, &target_name;
    bool covers(const char *name, const struct stat &st) const {
        return is_file(st, source) || is_file(st, target) || equal_case_blind(name, source_name) ||
               equal_case_blind(name, target_name);
    }
};

// A lock of any kind on the file that another open of it holds: fcntl and lockf record locks
// of other processes, and open-file-description locks of anyone.
bool record_locked(int fd) {
    for (const int command : {F_OFD_GETLK, F_GETLK}) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, command, &probe) != 0) {
            // A kernel without open-file-description locks still answers F_GETLK.
            if (command == F_OFD_GETLK && errno == EINVAL)
                continue;
            return true; // cannot tell: keep the file
        }
        if (probe.l_type != F_UNLCK)
            return true;
    }
    return false;
}

// Removes `name` if it is a regular file of this user that no live writer holds locked. The
// lock is taken before the name is checked once more, so a writer that locks its new file
// after this finds its name gone and draws another. Record locks are asked for first: where
// flock is made of them (NFS), the cleanup's own lock would count as another's.
void remove_if_stale(int dir_fd, const char *name, const Spared &spared) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || spared.covers(name, st))
        return;
    const int fd =
        ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat held {
    }, again{};
    if (!record_locked(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        same_inode(held, st) && ::fstatat(dir_fd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_inode(again, held))
        ::unlinkat(dir_fd, name, 0);
    retry_close(fd);
}

// What a killed run of the engine left in the folder: a temporary file, named or linked
// under its second name, that no process holds any more.
void remove_stale_temp_files(int dir_fd, const Spared &spared) {
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0)
        return;
    DIR *dir = ::fdopendir(list_fd);
    if (dir == nullptr) {
        retry_close(list_fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir))
        if (is_temp_name(entry->d_name))
            remove_if_stale(dir_fd, entry->d_name, spared);
    ::closedir(dir);
}

// A file system without permission bits (FAT, exFAT) cannot take the mode; the file is new
// and the engine's own, so it is written as that file system holds every file.
bool mode_unsupported(int err) {
    return err == ENOSYS || err == EPERM || err == EOPNOTSUPP || err == ENOTSUP;
}

bool write_errno_is_full(int err) {
    return err == ENOSPC || err == EDQUOT;
}

IoError write_failure(int err) {
    return {write_errno_is_full(err) ? IoError::disk_full : IoError::write_failed, err};
}

// FAT's drivers answer a write to a full disk with "not permitted" (fusefat: EPERM).
IoError write_failure(int fd, int err, uint64_t needed) {
    struct statvfs fs {};
    if ((err == EPERM || err == EACCES) && ::fstatvfs(fd, &fs) == 0 &&
        static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < needed)
        return {IoError::disk_full, ENOSPC};
    return write_failure(err);
}

} // namespace

void split_path(const std::string &path, std::string &folder, std::string &name) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

SourceFile::~SourceFile() {
    if (fd_ >= 0)
        retry_close(fd_);
}

IoError SourceFile::open(const std::string &path) {
    // Non-blocking so that a FIFO cannot hang the call before we see what the file is.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return {IoError::source_missing, err};
        return {IoError::source_unreadable, err};
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return {IoError::source_unreadable, errno};
    if (!S_ISREG(st.st_mode))
        return {IoError::source_not_regular, 0};
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = static_cast<uint64_t>(st.st_size);
    id_ = id_of(st);
    path_ = path;
    return {};
}

IoError SourceFile::read_at(std::span<uint8_t> buffer, uint64_t offset, std::size_t &got) {
    got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::pread(fd_, buffer.data() + got, buffer.size() - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {IoError::read_failed, errno};
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {};
}

AtomicOutput::~AtomicOutput() {
    discard();
}

IoError AtomicOutput::prepare(const std::string &target, const FileId &source,
                              const std::string &source_path) {
    std::string folder;
    split_path(target, folder, name_);
    source_ = source;
    if (!source_path.empty()) {
        std::string source_folder;
        split_path(source_path, source_folder, source_name_);
    }
    if (name_.empty())
        return {IoError::target_invalid, 0};

    dir_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return {IoError::target_folder_missing, err};
        return {IoError::target_not_writable, err};
    }

    // Following links: a link to the source, or the source under another spelling, is the source.
    struct stat st {};
    if (::fstatat(dir_fd_, name_.c_str(), &st, 0) == 0) {
        if (static_cast<uint64_t>(st.st_dev) == source.device &&
            static_cast<uint64_t>(st.st_ino) == source.inode)
            return {IoError::same_file, 0};
        if (S_ISDIR(st.st_mode))
            return {IoError::target_is_folder, 0};
        if (!S_ISREG(st.st_mode))
            return {IoError::target_not_regular, 0};
        target_ = id_of(st);
    } else if (errno != ENOENT) {
        return {IoError::target_not_writable, errno};
    }
    if (!source_path.empty() && one_name_case_blind(dir_fd_, folder, name_, source_path))
        return {IoError::same_file, 0};
    return {};
}

IoError AtomicOutput::create() {
    remove_stale_temp_files(dir_fd_, {source_, target_, source_name_, name_});
    // Linking an unnamed file into place goes through /proc; without it, use a named file.
    if (naming_ == Naming::unnamed_if_possible && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (fd_ >= 0) {
            unnamed_ = true;
            // Held for the second name that a replacing link gets for a moment.
            ::flock(fd_, LOCK_EX | LOCK_NB);
        } else {
            const int err = errno;
            // These mean that the file system (or kernel) has no unnamed files.
            if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT)
                return {write_errno_is_full(err) ? IoError::disk_full
                                                 : IoError::target_not_writable,
                        err};
        }
    }
    if (fd_ < 0)
        if (IoError e = create_named())
            return e;
    // The umask may have taken bits away, or left group and others more than the owner wants.
    if (::fchmod(fd_, kFileMode) != 0 && !mode_unsupported(errno))
        return {IoError::target_not_writable, errno};
    // A file system in memory has no disk to stream to: there, writeback and dropping pages
    // only cost time (the kernel drains the page lists of every core for each attempt).
    struct statfs fs {};
    in_memory_ = ::fstatfs(fd_, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
    return {};
}

IoError AtomicOutput::create_named() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temp_name_for(name_);
        fd_ = ::openat(dir_fd_, candidate.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
        if (fd_ >= 0) {
            // Locked while it is written, so that no other run takes it for a leftover; one
            // that did so just before the lock has removed the name, and another is drawn.
            // A file system without locks (ENOLCK) is written unlocked, as before.
            struct stat held {
            }, named{};
            const bool lockable = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            if (lockable && ::fstat(fd_, &held) == 0 &&
                ::fstatat(dir_fd_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                same_inode(held, named)) {
                temp_name_ = std::move(candidate);
                return {};
            }
            retry_close(fd_);
            fd_ = -1;
            continue;
        }
        const int err = errno;
        if (err == EEXIST)
            continue;
        if (write_errno_is_full(err))
            return {IoError::disk_full, err};
        return {IoError::target_not_writable, err};
    }
    return {IoError::target_not_writable, EEXIST};
}

IoError AtomicOutput::write(std::span<const uint8_t> data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return write_failure(fd_, errno, data.size() - done);
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += data.size();
    // Streams to disk while encrypting: the newest step starts its writeback, the step before
    // it (which had that long to get there) is waited for and leaves the page cache. The final
    // fsync then has little left to do, and a large file does not fill memory with dirty pages.
    if (!in_memory_ && written_ - started_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        if (started_ > dropped_) {
            const auto from = static_cast<off_t>(dropped_);
            const auto length = static_cast<off_t>(started_ - dropped_);
            ::sync_file_range(fd_, from, length,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(fd_, from, length, POSIX_FADV_DONTNEED);
            dropped_ = started_;
        }
        started_ = written_;
    }
    return {};
}

IoError AtomicOutput::commit() {
    if (::fsync(fd_) != 0)
        return write_failure(errno);
    if (unnamed_) {
        // Reached only through its descriptor, the file is linked before that is closed.
        if (IoError e = link_unnamed())
            return e;
        retry_close(fd_);
        fd_ = -1;
    } else {
        // The lock lives on in a second descriptor until the rename is done: without it another
        // run would take the closed file for a leftover. Closing the first still reports what
        // the file system could not write (FUSE flushes on every close).
        const int held = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (held < 0)
            return write_failure(errno);
        const int fd = fd_;
        fd_ = held;
        if (retry_close(fd) != 0)
            return write_failure(errno);
        if (before_rename_)
            before_rename_();
        if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
            const int err = errno;
            if (err == EISDIR)
                return {IoError::target_is_folder, err};
            return {IoError::write_failed, err};
        }
        temp_name_.clear();
        retry_close(fd_);
        fd_ = -1;
    }
    // The file is in place; the folder's own flush only makes the new name durable sooner.
    ::fsync(dir_fd_);
    retry_close(dir_fd_);
    dir_fd_ = -1;
    return {};
}

// Gives the complete, synced unnamed file the target's name: straight when the name is free,
// otherwise under a second, temporary name that is then renamed over the target.
IoError AtomicOutput::link_unnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), dir_fd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    if (errno != EEXIST)
        return write_failure(errno);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = temp_name_for(name_);
        if (::linkat(AT_FDCWD, self.c_str(), dir_fd_, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return write_failure(errno);
        }
        if (::renameat(dir_fd_, candidate.c_str(), dir_fd_, name_.c_str()) != 0) {
            const int err = errno;
            ::unlinkat(dir_fd_, candidate.c_str(), 0);
            if (err == EISDIR)
                return {IoError::target_is_folder, err};
            return {IoError::write_failed, err};
        }
        return {};
    }
    return {IoError::write_failed, EEXIST};
}

void AtomicOutput::discard() {
    if (fd_ >= 0) {
        retry_close(fd_);
        fd_ = -1;
    }
    if (dir_fd_ >= 0) {
        if (!temp_name_.empty())
            ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
        retry_close(dir_fd_);
        dir_fd_ = -1;
    }
    temp_name_.clear();
}

} // namespace tervun_engine
