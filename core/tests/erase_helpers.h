// Helpers that the eraser's tests on the scratch folder and on mounted images share.
#pragma once

#include <trvcore.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace erase_helpers {

// Sets or clears an inode attribute (FS_IMMUTABLE_FL, FS_NOCOW_FL, ...); false where the file
// system refuses it.
inline bool set_inode_flag(const std::filesystem::path &path, int flag, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | flag : flags & ~flag;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Erases every path at once, each in a process of its own (the library serves one call at a
// time in a process), all let go together. The result of each, -1 for one that did not end.
inline std::vector<int> erase_together(const std::vector<std::filesystem::path> &paths,
                                       std::int32_t passes) {
    int gate[2];
    if (::pipe(gate) != 0) {
        return std::vector<int>(paths.size(), -1);
    }
    std::vector<pid_t> children;
    for (const std::filesystem::path &path : paths) {
        const std::u16string wide = path.u16string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(FileEraser(wide.c_str(), passes, nullptr));
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]); // all start at once
    std::vector<int> results;
    for (const pid_t pid : children) {
        int status = 0;
        const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        results.push_back(ended ? WEXITSTATUS(status) : -1);
    }
    return results;
}

} // namespace erase_helpers
