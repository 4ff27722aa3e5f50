// AppDir, the folder the program keeps its settings file in, and ModuleDir, the only folder it
// takes its modules from; declared here for the units that need them without the main window.
#pragma once

#include <string>
#include <string_view>

// The working directory at start-up, followed by the path delimiter (UTF-8); set by the main
// window.
extern std::string AppDir;

// The running program's own folder (platform::ProgramFolder), followed by the delimiter; empty
// when the system cannot tell. A module or updater lying in the working directory, or anywhere
// else, is never listed, loaded or run: the working directory may be any folder of downloads.
const std::string &ModuleDir();
// Tests point ModuleDir at a folder of fixture modules.
void SetModuleDir(std::string Folder);

// The full path of the file Name (a module, the updater) in ModuleDir. Empty, which names no
// file, while ModuleDir is, and for a Name that is no bare file name: one holding a "/", a zero
// byte or another control character (the system would read it shorter, or as another file).
std::string ModuleFile(std::string_view Name);
