#include "platform/file_store.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Bytes.remove_prefix(std::size_t(Written));
    }
    return true;
}

mode_t NewFileMode() {
    // Read without changing: the program's threads do not create files meanwhile.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return 0666 & ~Mask;
}

std::string FolderOf(const std::string &Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? "." : (Slash == 0 ? "/" : Path.substr(0, Slash));
}

std::string NameOf(const std::string &Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The file a chain of symbolic links at Path ends in (Path itself when it is none), so that a
// settings file kept elsewhere is replaced there and its link stays. False on a loop.
bool FinalTarget(std::string Path, std::string &Target, int &Cause) {
    for (int Hops = 0; Hops < 40; ++Hops) {
        char Buffer[PATH_MAX];
        const ssize_t Length = ::readlink(Path.c_str(), Buffer, sizeof Buffer);
        if (Length < 0) {
            if (errno != EINVAL && errno != ENOENT) {
                Cause = errno;
                return false;
            }
            Target = Path;
            return true;
        }
        if (std::size_t(Length) == sizeof Buffer) {
            Cause = ENAMETOOLONG;
            return false;
        }
        const std::string Link(Buffer, std::size_t(Length));
        Path = Link.front() == '/' ? Link : FolderOf(Path) + "/" + Link;
    }
    Cause = ELOOP;
    return false;
}

} // namespace

bool ReadWholeFile(const std::string &Path, std::string &Bytes, int &Error, std::size_t Limit) {
    Bytes.clear();
    // Non-blocking: a FIFO under the name must not hold the caller until a writer comes.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0) {
        Error = errno;
        return false;
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        // A device never ends and a FIFO has no contents to speak of.
        Error = S_ISREG(Info.st_mode) || Info.st_mode == 0 ? errno : NotARegularFile;
        ::close(Fd);
        return false;
    }
    char Buffer[4096];
    while (Bytes.size() < Limit) {
        const ssize_t Got = ::read(Fd, Buffer, std::min(sizeof Buffer, Limit - Bytes.size()));
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            Error = errno;
            ::close(Fd);
            return false;
        }
        if (Got == 0)
            break;
        Bytes.append(Buffer, std::size_t(Got));
    }
    ::close(Fd);
    return true;
}

bool ReplaceFileContents(const std::string &Path, std::string_view Bytes, int &Error) {
    std::string Target;
    int Cause = 0;
    if (!FinalTarget(Path, Target, Cause)) {
        Error = Cause;
        return false;
    }
    // The mode of the file being replaced, from the file itself: a name swapped for a link
    // meanwhile is refused rather than followed.
    mode_t Mode = NewFileMode();
    const int Old =
        ::open(Target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (Old >= 0) {
        struct stat Info {};
        const bool Regular = ::fstat(Old, &Info) == 0 && S_ISREG(Info.st_mode);
        ::close(Old);
        // A device, a FIFO or a folder under the name is not ours to replace.
        if (!Regular) {
            Error = NotARegularFile;
            return false;
        }
        Mode = Info.st_mode & 07777;
    } else if (errno != ENOENT) {
        Error = errno;
        return false;
    }

    const std::string Folder = FolderOf(Target);
    // Hidden, in the same folder, so that the rename stays on one file system.
    std::string Temp = Folder + "/." + NameOf(Target) + ".XXXXXX";
    const int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
    if (Fd < 0) {
        Error = errno;
        return false;
    }
    // FAT and exFAT (a program folder on a USB stick) hold no mode: the file is written all the
    // same.
    const bool ModeKept = ::fchmod(Fd, Mode) == 0 || errno == ENOSYS || errno == EPERM ||
                          errno == EOPNOTSUPP || errno == ENOTSUP;
    bool Good = ModeKept && WriteAll(Fd, Bytes) && ::fsync(Fd) == 0;
    Cause = errno;
    if (::close(Fd) != 0 && Good) {
        Good = false;
        Cause = errno;
    }
    if (Good && ::rename(Temp.c_str(), Target.c_str()) != 0) {
        Good = false;
        Cause = errno;
    }
    if (!Good) {
        ::unlink(Temp.c_str());
        Error = Cause;
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir >= 0) {
        ::fsync(Dir);
        ::close(Dir);
    }
    return true;
}

} // namespace platform
