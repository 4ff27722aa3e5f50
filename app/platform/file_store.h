// Whole small files: read at once, and replaced so that a crash or a full disk never leaves
// a cut file where a good one stood.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The cause a failure reports when the name holds a FIFO, a device or a folder; every other
// cause is the errno value. The caller puts it into words (lang_texts::FileErrorText).
constexpr int NotARegularFile = -1;

// Reads the regular file at Path into Bytes, at most its first Limit bytes. On failure (also
// when Path is a FIFO, a device or a folder) returns false and sets Error to the cause.
// Never waits for a writer.
bool ReadWholeFile(const std::string &Path, std::string &Bytes, int &Error,
                   std::size_t Limit = std::size_t(1) << 20);

// Writes Bytes to a new file and renames it over Path; a symbolic link at Path is written
// through: the new file goes beside the link's final target and replaces that, the link stays.
// On any failure (also when the target is no regular file) the temporary file is removed, the
// target is left as it was, false is returned and Error holds the cause. A new file gets the
// usual mode (0666 less the umask), a replaced one keeps its mode.
bool ReplaceFileContents(const std::string &Path, std::string_view Bytes, int &Error);

} // namespace platform
