/*
 * Opens a module into its handle and fills each table row's slot from the module's exports, or
 * closes the module and clears every slot; bindings store the returned state.
 */
#include "modules/entry_point.h"

#include "modules/module_state.h"

uint8_t BindModule(platform::DynamicLibrary &Handle, const std::string &Path,
                   std::span<const TEntryPoint> Entries) {
    if (!Handle.open(Path))
        return module_state::Refused;
    uint8_t State = module_state::Ready;
    // A missing export leaves its slot null, but the loop goes on to the rest.
    for (const TEntryPoint &Entry : Entries) {
        Entry.Bind(Handle.symbol(Entry.Name));
        if (Entry.Value() == nullptr)
            State = module_state::Incomplete;
    }
    return State;
}

bool UnbindModule(platform::DynamicLibrary &Handle, std::span<const TEntryPoint> Entries) {
    if (!Handle.isOpen())
        return false;
    Handle.close();
    for (const TEntryPoint &Entry : Entries)
        Entry.Bind(nullptr);
    return true;
}
