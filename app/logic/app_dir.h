// AppDir, the folder the program takes its modules and settings from; set by the main window,
// declared here for the units that need it without the main window.
#pragma once

#include <string>

// The working directory at start-up, followed by the path delimiter (UTF-8).
extern std::string AppDir;
