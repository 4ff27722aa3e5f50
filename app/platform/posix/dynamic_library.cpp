#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A file that someone else could have written is not run: a module runs with the user's
// rights and sees every passphrase.
bool IsTrustedModuleFile(const std::string &Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    if ((Info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    return Info.st_uid == ::geteuid() || Info.st_uid == 0;
}

} // namespace

DynamicLibrary::~DynamicLibrary() {
    close();
}

bool DynamicLibrary::open(const std::string &Path) {
    close();
    // Only a full path: a bare name would let the loader's search pick another file.
    if (Path.empty() || Path.front() != '/')
        return false;
    if (!IsTrustedModuleFile(Path))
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
