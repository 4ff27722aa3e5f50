// Product texts of the program (UTF-8).
#pragma once

#include <string_view>

namespace constants {

// Caption of every message box of the main window, and the application title.
extern const std::string_view _caption;
// The program's version lines, joined by CR LF, no break after the last.
extern const std::string_view _version;
// Ends the version text; empty.
extern const std::string_view _version_end;
// Message of error code 8.
extern const std::string_view _0998;

// The window caption of the main window.
extern const std::string_view WindowCaption;
// The program version: the argument of message 7.
extern const std::string_view ProgramVersion;

} // namespace constants
