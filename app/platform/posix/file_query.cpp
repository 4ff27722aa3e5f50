#include "platform/file_query.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

namespace platform {

bool FileExists(const std::string &Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool SameFile(const std::string &First, const std::string &Second) {
    struct stat A {};
    struct stat B {};
    return ::stat(First.c_str(), &A) == 0 && ::stat(Second.c_str(), &B) == 0 &&
           A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

std::string CurrentDirectory() {
    std::vector<char> Buffer(4096);
    while (::getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        Buffer.resize(Buffer.size() * 2);
    }
    return Buffer.data();
}

} // namespace platform
