#include "logic/app_dir.h"

#include "platform/file_query.h"

std::string AppDir;
std::string ModuleDir = platform::ProgramFolder();

std::string ModuleFile(std::string_view Name) {
    return ModuleDir.empty() ? std::string() : ModuleDir + std::string(Name);
}
