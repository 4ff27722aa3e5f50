// The state of a module binding (TRVDllState of the crypt engine, LngDllState of the language
// module). Only Ready lets anything call into the module.
#pragma once

#include <cstdint>

namespace module_state {

inline constexpr uint8_t NotLoaded = 0;
// The loader refused the file.
inline constexpr uint8_t Refused = 1;
// An entry point is missing (or the engine's version was rejected).
inline constexpr uint8_t Incomplete = 2;
inline constexpr uint8_t Ready = 3;

} // namespace module_state
