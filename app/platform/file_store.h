// Whole small files: read at once, and replaced so that a crash or a full disk never leaves
// a cut file where a good one stood.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Reads the file at Path into Bytes. On failure returns false and sets Error to the system's
// text of the cause.
bool ReadWholeFile(const std::string &Path, std::string &Bytes, std::string &Error);

// Writes Bytes to a new file beside Path, flushes it to disk and renames it over Path. On any
// failure the temporary file is removed, Path is left as it was, false is returned and Error
// holds the system's text of the cause. A new file gets the usual mode (0666 less the umask),
// a replaced one keeps its mode.
bool ReplaceFileContents(const std::string &Path, std::string_view Bytes, std::string &Error);

} // namespace platform
