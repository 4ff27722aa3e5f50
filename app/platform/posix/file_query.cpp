/*
 * File queries answered straight from stat, readdir with fnmatch, getcwd and readlink of
 * /proc/self/exe; each function stands alone and shares no state. The two functions that return
 * paths grow their buffer by doubling until the system's answer fits.
 */
#include "platform/file_query.h"

#include "listed_spelling.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

bool FileExists(const std::string &Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool IsTrustedFile(const std::string &Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    // Any group or other write bit refuses the file; stat followed links, so the final file is
    // judged.
    if ((Info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    return Info.st_uid == ::geteuid() || Info.st_uid == 0;
}

std::vector<std::string> ListFolder(const std::string &Folder, const char *Pattern) {
    std::vector<std::string> Names;
    DIR *Dir = ::opendir(Folder.c_str());
    if (Dir == nullptr)
        return Names;
    // Flags 0: a leading dot matches a wildcard, so "." and ".." are kept when Pattern matches
    // them.
    while (const dirent *Entry = ::readdir(Dir))
        if (::fnmatch(Pattern, Entry->d_name, 0) == 0)
            Names.emplace_back(Entry->d_name);
    ::closedir(Dir);
    return Names;
}

bool SameFile(const std::string &First, const std::string &Second) {
    struct stat A {};
    struct stat B {};
    // Spelled as listed, two paths to one file meet one inode, through FUSE too.
    if (::stat(tervun_spelling::listed_spelling(First, true).c_str(), &A) != 0 ||
        ::stat(tervun_spelling::listed_spelling(Second, true).c_str(), &B) != 0)
        return false;
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

std::string CurrentDirectory() {
    std::vector<char> Buffer(4096);
    // ERANGE means too small: 4096, then 8192 and so on; any other failure gives an empty text.
    while (::getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        Buffer.resize(Buffer.size() * 2);
    }
    return Buffer.data();
}

std::string ProgramFolder() {
    std::vector<char> Buffer(4096);
    for (;;) {
        const ssize_t Length = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
        if (Length < 0)
            return {};
        // readlink truncates silently and adds no zero, so a length filling the buffer may be cut
        // and is retried larger.
        if (std::size_t(Length) < Buffer.size()) {
            // The kernel gives the file itself; a program replaced while it runs gets
            // " (deleted)" after its name, which the folder does not hold.
            const std::string Path(Buffer.data(), std::size_t(Length));
            if (Path.empty() || Path.front() != '/')
                return {};
            // The slash is kept: "/a/b/prog" gives "/a/b/".
            return Path.substr(0, Path.rfind('/') + 1);
        }
        Buffer.resize(Buffer.size() * 2);
    }
}

} // namespace platform
