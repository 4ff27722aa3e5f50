// The language-module binding: one module loaded at a time from the program's folder
// (ModuleDir), its three entry points and its state. No widgets.
#pragma once

#include "modules/entry_point.h"
#include "modules/module_state.h"
#include "platform/dynamic_library.h"

#include <array>
#include <cstdint>
#include <string>

namespace lng_dll {

// The module's exports. TRVSetModuleHandleA's result, if any, is not used; TRVLangIDA must be
// there but is never called; TRVLangIDW gives a zero-terminated UTF-16 text, or null.
using TTRVSetModuleHandleA = void (*)(const char *FileName);
using TTRVLangIDA = const char *(*)(int32_t Id);
using TTRVLangIDW = const char16_t *(*)(int32_t Id);

// The module loaded when LoadLngDll is given no name, and on a first start: "lng.german" with
// the platform's library suffix.
const std::string &DefaultLngFile();

// The loaded module; closed while none is loaded.
extern platform::DynamicLibrary LngDllHandle;
// 0 no module loaded, 1 the loader refused the file, 2 loaded but an entry point is missing,
// 3 ready. Only state 3 lets anything call into the module.
extern uint8_t LngDllState;

// Null while not resolved. Callers test LngDllState, never these.
extern TTRVSetModuleHandleA TRVSetModuleHandleA;
extern TTRVLangIDA TRVLangIDA;
extern TTRVLangIDW TRVLangIDW;

// Frees the module loaded before, whatever happens next, then loads the module FileName (a
// bare file name in ModuleDir; null: DefaultLngFile) by its full path and resolves all three
// entry points. When all three are there, TRVSetModuleHandleA is called once with FileName
// itself (the default's text for null). Returns the new LngDllState.
uint8_t LoadLngDll(const char *FileName);
// The three exports with their slots, in the order LoadLngDll resolves them.
extern const std::array<TEntryPoint, 3> LngEntryPoints;
// Frees the loaded module, if any: state 0 and all entry points null. Nothing happens (the
// state stays) when none is loaded.
void UnloadLngDll();

} // namespace lng_dll
