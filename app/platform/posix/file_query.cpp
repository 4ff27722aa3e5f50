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
