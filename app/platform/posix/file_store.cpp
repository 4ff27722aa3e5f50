#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string ErrorText(int Code) {
    return std::strerror(Code);
}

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

} // namespace

bool ReadWholeFile(const std::string &Path, std::string &Bytes, std::string &Error) {
    Bytes.clear();
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        Error = ErrorText(errno);
        return false;
    }
    char Buffer[4096];
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            Error = ErrorText(errno);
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

bool ReplaceFileContents(const std::string &Path, std::string_view Bytes, std::string &Error) {
    const std::size_t Slash = Path.rfind('/');
    const std::string Folder =
        Slash == std::string::npos ? "." : (Slash == 0 ? "/" : Path.substr(0, Slash));
    const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    // Hidden, in the same folder, so that the rename stays on one file system.
    std::string Temp = Folder + "/." + Name + ".XXXXXX";
    const int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
    if (Fd < 0) {
        Error = ErrorText(errno);
        return false;
    }
    struct stat Old {};
    const mode_t Mode = ::stat(Path.c_str(), &Old) == 0 ? (Old.st_mode & 07777) : NewFileMode();
    bool Good = ::fchmod(Fd, Mode) == 0 && WriteAll(Fd, Bytes) && ::fsync(Fd) == 0;
    int Cause = errno;
    if (::close(Fd) != 0 && Good) {
        Good = false;
        Cause = errno;
    }
    if (Good && ::rename(Temp.c_str(), Path.c_str()) != 0) {
        Good = false;
        Cause = errno;
    }
    if (!Good) {
        ::unlink(Temp.c_str());
        Error = ErrorText(Cause);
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
