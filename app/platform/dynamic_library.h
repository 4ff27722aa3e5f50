// Run-time modules. A module is opened by the full path of a file that the caller has found,
// never through the system's library search.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // Closes any module held, then opens the one at Path, which must be absolute and pass
    // IsTrustedFile: a module runs inside the program that holds the user's passphrases.
    // False when the path is relative, the file fails that test or the loader refuses it.
    bool open(const std::string &Path);
    // Frees the module; nothing happens when none is held.
    void close();
    bool isOpen() const { return Handle != nullptr; }
    // The address of the export Name, or null when it is missing or no module is held.
    void *symbol(const char *Name) const;

private:
    void *Handle = nullptr;
};

} // namespace platform
