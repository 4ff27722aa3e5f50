#include "platform/file_query.h"

#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

void SplitPath(const std::string &Path, std::string &Folder, std::string &Name) {
    const auto Slash = Path.rfind('/');
    Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
    Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Equal but for letter case, as FAT and exFAT compare names; a name that is no valid UTF-8
// only equals itself.
bool EqualIgnoringCase(const std::string &A, const std::string &B) {
    if (A == B)
        return true;
    const QString QA = QString::fromUtf8(A);
    const QString QB = QString::fromUtf8(B);
    return QA.toUtf8() == A.c_str() && QB.toUtf8() == B.c_str() &&
           QA.compare(QB, Qt::CaseInsensitive) == 0;
}

// A FUSE driver of FAT or exFAT, by the type the mount table gives the device ("fuse.fusefat").
bool FuseFatDevice(dev_t Device) {
    const std::string Numbers = std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
    std::ifstream Table("/proc/self/mountinfo");
    std::string Line;
    while (std::getline(Table, Line)) {
        std::istringstream Fields(Line);
        std::string Id, Parent, Listed, Word;
        Fields >> Id >> Parent >> Listed;
        if (Listed != Numbers)
            continue;
        while (Fields >> Word && Word != "-") {
        }
        std::string Type;
        Fields >> Type;
        const auto Dot = Type.find('.');
        const std::string Subtype = Dot == std::string::npos ? "" : Type.substr(Dot + 1);
        for (const char *Fat : {"fusefat", "exfat", "vfat", "msdos"})
            if (Subtype == Fat)
                return true;
    }
    return false;
}

// FAT and exFAT (in the kernel or through FUSE) and an ext4 folder with the casefold attribute
// take names that differ in letter case alone for one name.
bool FoldsCase(const std::string &Folder) {
    struct statfs Fs {};
    struct stat Info {};
    if (::statfs(Folder.c_str(), &Fs) != 0 || ::stat(Folder.c_str(), &Info) != 0)
        return false;
    if (Fs.f_type == MSDOS_SUPER_MAGIC || Fs.f_type == EXFAT_SUPER_MAGIC)
        return true;
    if (Fs.f_type == FUSE_SUPER_MAGIC)
        return FuseFatDevice(Info.st_dev);
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int Flags = 0;
    const bool Folded =
        Fd >= 0 && ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0 && (Flags & FS_CASEFOLD_FL) != 0;
    if (Fd >= 0)
        ::close(Fd);
    return Folded;
}

// Name opens a file in Folder although the folder lists no entry of that spelling: the file
// system found the entry ignoring case.
bool OpensUnderOtherSpelling(const std::string &Folder, const std::string &Name) {
    struct stat Info {};
    if (::lstat((Folder + "/" + Name).c_str(), &Info) != 0)
        return false;
    DIR *Dir = ::opendir(Folder.c_str());
    if (Dir == nullptr)
        return false;
    bool Listed = false;
    while (const dirent *Entry = ::readdir(Dir))
        Listed = Listed || Name == Entry->d_name;
    ::closedir(Dir);
    return !Listed;
}

std::string RealPath(const std::string &Path) {
    char Resolved[PATH_MAX];
    return ::realpath(Path.c_str(), Resolved) ? std::string(Resolved) : std::string();
}

// Two absolute paths, equal but for letter case: the file system found the first component
// that differs under B's spelling although no entry is spelled so.
bool FirstDifferenceFoundIgnoringCase(const std::string &A, const std::string &B) {
    const auto Differs = std::mismatch(A.begin(), A.end(), B.begin(), B.end()).first - A.begin();
    const auto Slash = A.rfind('/', Differs);
    if (Slash == std::string::npos)
        return false;
    const auto End = B.find('/', Slash + 1);
    return OpensUnderOtherSpelling(
        Slash == 0 ? "/" : B.substr(0, Slash),
        B.substr(Slash + 1, End == std::string::npos ? End : End - Slash - 1));
}

// Through FUSE every spelling of a FAT or exFAT name has an inode of its own: two existing
// paths in one folder, under names equal but for letter case, where the file system takes
// both for one name, are one file all the same.
bool OneNameIgnoringCase(const std::string &First, const std::string &Second) {
    std::string FirstFolder, FirstName, SecondFolder, SecondName;
    SplitPath(First, FirstFolder, FirstName);
    SplitPath(Second, SecondFolder, SecondName);
    struct stat A {};
    struct stat B {};
    if (!EqualIgnoringCase(FirstName, SecondName) || ::stat(FirstFolder.c_str(), &A) != 0 ||
        ::stat(SecondFolder.c_str(), &B) != 0 || A.st_dev != B.st_dev)
        return false;
    const bool Folds = FoldsCase(SecondFolder) || OpensUnderOtherSpelling(SecondFolder, SecondName);
    if (A.st_ino != B.st_ino) {
        const std::string RealA = RealPath(FirstFolder);
        const std::string RealB = RealPath(SecondFolder);
        if (RealA.empty() || RealB.empty() ||
            !(RealA == RealB || (EqualIgnoringCase(RealA, RealB) &&
                                 (Folds || FirstDifferenceFoundIgnoringCase(RealA, RealB)))))
            return false;
    }
    return FirstName == SecondName || Folds;
}

} // namespace

bool FileExists(const std::string &Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool IsTrustedFile(const std::string &Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    if ((Info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    return Info.st_uid == ::geteuid() || Info.st_uid == 0;
}

std::vector<std::string> ListFolder(const std::string &Folder, const char *Pattern) {
    std::vector<std::string> Names;
    DIR *Dir = ::opendir(Folder.c_str());
    if (Dir == nullptr)
        return Names;
    while (const dirent *Entry = ::readdir(Dir))
        if (::fnmatch(Pattern, Entry->d_name, 0) == 0)
            Names.emplace_back(Entry->d_name);
    ::closedir(Dir);
    return Names;
}

bool SameFile(const std::string &First, const std::string &Second) {
    struct stat A {};
    struct stat B {};
    if (::stat(First.c_str(), &A) != 0 || ::stat(Second.c_str(), &B) != 0)
        return false;
    return (A.st_dev == B.st_dev && A.st_ino == B.st_ino) || OneNameIgnoringCase(First, Second);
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

std::string ProgramFolder() {
    std::vector<char> Buffer(4096);
    for (;;) {
        const ssize_t Length = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
        if (Length < 0)
            return {};
        if (std::size_t(Length) < Buffer.size()) {
            // The kernel gives the file itself; a program replaced while it runs gets
            // " (deleted)" after its name, which the folder does not hold.
            const std::string Path(Buffer.data(), std::size_t(Length));
            if (Path.empty() || Path.front() != '/')
                return {};
            return Path.substr(0, Path.rfind('/') + 1);
        }
        Buffer.resize(Buffer.size() * 2);
    }
}

} // namespace platform
