// One export of a module and the slot it is resolved into. Each binding keeps a table of these
// that its load, its unload and its tests go through, so that a new entry point is one line.
#pragma once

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
