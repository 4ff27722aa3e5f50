// The platform's file-name suffixes: the stem of every deliverable's name stays, the suffix is
// the platform's own.
#pragma once

#include <string_view>

namespace platform {

// A run-time module ("tervun" + LibrarySuffix is the crypt engine).
inline constexpr std::string_view LibrarySuffix = ".so";
// A program ("Updater" + ProgramSuffix is the updater).
inline constexpr std::string_view ProgramSuffix = "";
// Ends AppDir.
inline constexpr char PathDelimiter = '/';

} // namespace platform
