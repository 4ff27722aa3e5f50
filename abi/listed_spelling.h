// Paths in the spelling their folders list, for the program and the crypt engine alike.
//
// A FUSE driver of FAT or exFAT opens a file under every spelling of its name, but the kernel
// gives each spelling (of the name and of every folder above it) an inode of its own: identity,
// locks and the page cache hold only between opens that spell the whole path alike. Spelled as
// the folders list it, every path to one file meets one inode, through any mount point. The
// kernel's own drivers (vfat, exfat, casefolded ext4) give a file one inode whatever the
// spelling, so their folders are not read.
#pragma once

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace tervun_spelling {

// Equal but for letter case (Unicode's simple folding, as FAT and exFAT compare names); a name
// that is no valid UTF-8 only equals itself.
inline bool equal_case_blind(const std::string &a, const std::string &b) {
    if (a == b)
        return true;
    const QString qa = QString::fromUtf8(a), qb = QString::fromUtf8(b);
    return qa.toUtf8() == a.c_str() && qb.toUtf8() == b.c_str() &&
           qa.compare(qb, Qt::CaseInsensitive) == 0;
}

inline bool through_fuse(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC;
}

// The entry of the folder `dir_fd` that `name` opens, as the folder lists it: `name` itself
// where it is listed so, where it opens nothing, where the folder is no FUSE folder or cannot
// be read, and where more than one entry would fit.
inline std::string listed_name(int dir_fd, const std::string &name) {
    struct stat st {};
    if (name == "." || name == ".." || !through_fuse(dir_fd) ||
        ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return name;
    const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
    if (dir == nullptr) {
        if (list_fd >= 0)
            ::close(list_fd);
        return name;
    }
    std::vector<std::string> fits;
    bool listed = false;
    while (const dirent *entry = ::readdir(dir)) {
        listed = listed || name == entry->d_name;
        if (!listed && equal_case_blind(name, entry->d_name))
            fits.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return !listed && fits.size() == 1 ? fits.front() : name;
}

// `path` as an absolute path in the listed spelling: its folder with links, "." and ".."
// resolved, each component as its folder lists it; the last one resolved too where
// `follow_last` says so and it is a link. Where the folder cannot be resolved, `path` as given
// (the caller's own open then says why); the components past a folder that cannot be entered
// keep their spelling.
inline std::string listed_spelling(const std::string &path, bool follow_last) {
    char resolved[PATH_MAX];
    std::string folder, name;
    if (follow_last && ::realpath(path.c_str(), resolved)) {
        folder = resolved;
    } else {
        const auto slash = path.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || !::realpath(folder.c_str(), resolved))
            return path;
        folder = resolved;
    }
    std::vector<std::string> parts;
    for (std::size_t from = 1; from < folder.size();) {
        const std::size_t end = std::min(folder.find('/', from), folder.size());
        parts.push_back(folder.substr(from, end - from));
        from = end + 1;
    }
    if (!name.empty())
        parts.push_back(name);
    std::string out;
    // Reached through O_PATH: a folder that may be entered but not read still leads on.
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string part = fd < 0 ? parts[i] : listed_name(fd, parts[i]);
        out += "/" + part;
        if (fd >= 0 && i + 1 < parts.size()) {
            const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
    }
    if (fd >= 0)
        ::close(fd);
    return out.empty() ? "/" : out;
}

} // namespace tervun_spelling
