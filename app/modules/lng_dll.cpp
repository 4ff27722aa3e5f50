#include "modules/lng_dll.h"

#include "logic/app_dir.h"
#include "platform/file_names.h"

namespace lng_dll {

platform::DynamicLibrary LngDllHandle;
uint8_t LngDllState = module_state::NotLoaded;

TTRVSetModuleHandleA TRVSetModuleHandleA = nullptr;
TTRVLangIDA TRVLangIDA = nullptr;
TTRVLangIDW TRVLangIDW = nullptr;

namespace {

// Unit finalisation: the module is freed when the program ends.
struct Finalization {
    ~Finalization() { UnloadLngDll(); }
} TheFinalization;

} // namespace

const std::string &DefaultLngFile() {
    static const std::string Name = "lng.german" + std::string(platform::LibrarySuffix);
    return Name;
}

const std::array<TEntryPoint, 3> LngEntryPoints = {
    EntryPoint<TRVSetModuleHandleA>("TRVSetModuleHandleA"),
    EntryPoint<TRVLangIDA>("TRVLangIDA"),
    EntryPoint<TRVLangIDW>("TRVLangIDW"),
};

uint8_t LoadLngDll(const char *FileName) {
    UnloadLngDll();
    const char *Name = FileName != nullptr ? FileName : DefaultLngFile().c_str();
    // By the full path of the file in the program's folder, never through the loader's search.
    LngDllState = BindModule(LngDllHandle, ModuleFile(Name), LngEntryPoints);
    if (LngDllState == module_state::Ready)
        TRVSetModuleHandleA(Name);
    return LngDllState;
}

void UnloadLngDll() {
    if (UnbindModule(LngDllHandle, LngEntryPoints))
        LngDllState = module_state::NotLoaded;
}

} // namespace lng_dll
