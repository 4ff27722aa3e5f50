// File queries of the program.
#pragma once

#include <string>
#include <vector>

namespace platform {

// True when Path names an existing file; a folder does not count.
bool FileExists(const std::string &Path);

// True when Path names a regular file (links followed) owned by the user running the program
// or by root and writable by nobody else. Only such a file is loaded or run: a module or the
// updater runs with the user's rights and sees every passphrase.
bool IsTrustedFile(const std::string &Path);

// The names (no folder) of the entries of Folder that match the shell Pattern ("lng.*.so"), in
// the order the system lists them; no kind of entry is left out. Empty when Folder cannot be
// read.
std::vector<std::string> ListFolder(const std::string &Folder, const char *Pattern);

// True when both paths name one existing file: the same device and inode, links followed and
// every component spelled as its folder lists it (through FUSE, FAT and exFAT give each
// spelling an inode of its own), whatever the letter case and mount point of each path.
bool SameFile(const std::string &First, const std::string &Second);

// The process's current directory as the system reports it (no delimiter added).
std::string CurrentDirectory();

// The folder of the running program, the resolved /proc/self/exe, followed by the delimiter
// (links, such as those of the launcher's folder, lead to the file itself); empty when the
// system cannot tell.
std::string ProgramFolder();

} // namespace platform
