#include "logic/app_dir.h"

#include "platform/file_query.h"

#include <algorithm>

std::string AppDir;
std::string ModuleDir = platform::ProgramFolder();

namespace {

bool BareFileName(std::string_view Name) {
    return std::none_of(Name.begin(), Name.end(), [](char C) {
        const auto Code = static_cast<unsigned char>(C);
        return C == '/' || Code < 32 || Code == 127;
    });
}

} // namespace

std::string ModuleFile(std::string_view Name) {
    if (ModuleDir.empty() || !BareFileName(Name))
        return {};
    return ModuleDir + std::string(Name);
}
