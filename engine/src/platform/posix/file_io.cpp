// POSIX side of the engine's file handling: the target is written through an unnamed (or, where
// the file system has none, a temporary) file in its own folder, reached through one folder
// handle, so every later step sees the same folder.
#include "file_io.h"

#include "listed_spelling.h"
#include "secure_memory.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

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

// What the cleanup leaves alone whatever its name: the operation's own source and target, by
// identity, and by name where the file system cannot tell identity.
struct Spared {
    FileId source, target;
    const std::string &source_name, &target_name;
    bool covers(const char *name, const struct stat &st) const {
        using tervun_spelling::equal_case_blind;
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

// The inodes of `device` that the system lists a lock on (flock, record and open-file-description
// locks, of every process this one can see); false when the list cannot be read.
bool locked_inodes(dev_t device, std::vector<uint64_t> &inodes) {
    std::ifstream list("/proc/locks");
    if (!list)
        return false;
    std::string line;
    // "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5 0 EOF", a waiting one with "->" after the number.
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string word;
        while (fields >> word) {
            unsigned high = 0, low = 0;
            unsigned long long inode = 0;
            char end = 0;
            if (std::sscanf(word.c_str(), "%x:%x:%llu%c", &high, &low, &inode, &end) == 3) {
                if (::makedev(high, low) == device)
                    inodes.push_back(inode);
                break;
            }
        }
    }
    return true;
}

// Through FUSE a lock taken under another spelling of a leftover's name (or folder) lies on an
// inode of its own, which the cleanup's probes under the listed spelling never see. There the
// cleanup goes ahead only when every lock on the file system lies on one of the `names` as
// the folder lists them; losing a leftover is cheap, losing a live writer's file is not.
bool locks_all_seen(int dir_fd, const std::vector<std::string> &names) {
    struct stat folder {};
    std::vector<uint64_t> locked;
    if (::fstat(dir_fd, &folder) != 0 || !locked_inodes(folder.st_dev, locked))
        return false;
    std::vector<uint64_t> seen;
    for (const std::string &name : names) {
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            seen.push_back(static_cast<uint64_t>(st.st_ino));
    }
    return std::all_of(locked.begin(), locked.end(), [&](uint64_t inode) {
        return std::find(seen.begin(), seen.end(), inode) != seen.end();
    });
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
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir))
        if (is_temp_name(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    if (names.empty() || (tervun_spelling::through_fuse(dir_fd) && !locks_all_seen(dir_fd, names)))
        return;
    for (const std::string &name : names)
        remove_if_stale(dir_fd, name.c_str(), spared);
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
    fd_ = ::open(tervun_spelling::listed_spelling(path, true).c_str(),
                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
    // Spelled as listed, so that the target meets the source's inode and every other run's
    // locks in the folder, whatever spelling and mount point each was given.
    std::string folder;
    split_path(tervun_spelling::listed_spelling(target, false), folder, name_);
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

    // Following links: a link to the source (its own path spelled as listed too) is the source.
    struct stat st {
    }, linked{};
    if (::fstatat(dir_fd_, name_.c_str(), &st, 0) == 0) {
        if (is_file(st, source) ||
            (::fstatat(dir_fd_, name_.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(linked.st_mode) &&
             ::stat(tervun_spelling::listed_spelling(target, true).c_str(), &linked) == 0 &&
             is_file(linked, source)))
            return {IoError::same_file, 0};
        if (S_ISDIR(st.st_mode))
            return {IoError::target_is_folder, 0};
        if (!S_ISREG(st.st_mode))
            return {IoError::target_not_regular, 0};
        target_ = id_of(st);
    } else if (errno != ENOENT) {
        return {IoError::target_not_writable, errno};
    }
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
