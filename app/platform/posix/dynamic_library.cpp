#include "platform/dynamic_library.h"

#include "platform/file_query.h"

#include <dlfcn.h>

namespace platform {

DynamicLibrary::~DynamicLibrary() {
    close();
}

bool DynamicLibrary::open(const std::string &Path) {
    close();
    // Only a full path: a bare name would let the loader's search pick another file.
    if (Path.empty() || Path.front() != '/')
        return false;
    if (!IsTrustedFile(Path))
        return false;
    Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return Handle != nullptr;
}

void DynamicLibrary::close() {
    if (Handle == nullptr)
        return;
    dlclose(Handle);
    Handle = nullptr;
}

void *DynamicLibrary::symbol(const char *Name) const {
    if (Handle == nullptr)
        return nullptr;
    return dlsym(Handle, Name);
}

} // namespace platform
