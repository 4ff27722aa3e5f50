#include "logic/app_dir.h"

#include "platform/file_query.h"

#include <utility>

std::string AppDir;

namespace {

std::string &ModuleFolder() {
    static std::string Folder = platform::ProgramFolder();
    return Folder;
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
    return Folder.empty() ? std::string() : Folder + std::string(Name);
}
