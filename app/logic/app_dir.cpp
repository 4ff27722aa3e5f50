/*
 * Holds AppDir and the module folder, which is read from the program's folder on first use and can
 * be replaced. Module paths are built only from bare file names.
 */
#include "logic/app_dir.h"

#include "platform/file_query.h"

#include <algorithm>
#include <utility>

std::string AppDir;

namespace {

std::string &ModuleFolder() {
    // The function-local static is filled on the first call, from ModuleDir or SetModuleDir,
    // whichever comes first.
    static std::string Folder = platform::ProgramFolder();
    return Folder;
}

bool BareFileName(std::string_view Name) {
    return std::none_of(Name.begin(), Name.end(), [](char C) {
        const auto Code = static_cast<unsigned char>(C);
        // Checks byte by byte, so the bytes of multi-byte UTF-8 characters, all 128 and above,
        // pass.
        return C == '/' || Code < 32 || Code == 127;
    });
}

} // namespace

const std::string &ModuleDir() {
    return ModuleFolder();
}

void SetModuleDir(std::string Folder) {
    ModuleFolder() = std::move(Folder);
}

std::string ModuleFile(std::string_view Name) {
    const std::string &Folder = ModuleDir();
    if (Folder.empty() || !BareFileName(Name))
        return {};
    // Plain concatenation relies on Folder ending in the delimiter.
    return Folder + std::string(Name);
}
