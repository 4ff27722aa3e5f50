// One export of a module and the slot it is resolved into. Each binding keeps a table of these
// that its load, its unload and its tests go through, so that a new entry point is one line.
#pragma once

#include "platform/dynamic_library.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

struct TEntryPoint {
    const char *Name;
    // Stores Symbol (null clears) in the slot.
    void (*Bind)(void *Symbol);
    // The slot's current value.
    void *(*Value)();
};

// The table row of the global function pointer Slot.
template <auto &Slot> constexpr TEntryPoint EntryPoint(const char *Name) {
    using Pointer = std::remove_reference_t<decltype(Slot)>;
    return {Name, [](void *Symbol) { Slot = reinterpret_cast<Pointer>(Symbol); },
            [] { return reinterpret_cast<void *>(Slot); }};
}

// Opens the module at the full path Path into Handle and resolves every entry point of Entries,
// also after one is missing. Returns the binding's new state: Refused when the module was not
// opened, Incomplete when an export is missing, otherwise Ready.
uint8_t BindModule(platform::DynamicLibrary &Handle, const std::string &Path,
                   std::span<const TEntryPoint> Entries);
// Frees the module in Handle and clears every slot of Entries. False, and nothing done, when
// Handle holds none.
bool UnbindModule(platform::DynamicLibrary &Handle, std::span<const TEntryPoint> Entries);
