// File queries of the program.
#pragma once

#include <string>

namespace platform {

// True when Path names an existing file; a folder does not count.
bool FileExists(const std::string &Path);

// True when both paths name one existing file (the same device and inode, links followed).
bool SameFile(const std::string &First, const std::string &Second);

// The process's current directory as the system reports it (no delimiter added).
std::string CurrentDirectory();

} // namespace platform
