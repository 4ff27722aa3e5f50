// File queries of the program.
#pragma once

#include <string>

namespace platform {

// True when Path names an existing file; a folder does not count.
bool FileExists(const std::string &Path);

// The process's current directory as the system reports it (no delimiter added).
std::string CurrentDirectory();

} // namespace platform
