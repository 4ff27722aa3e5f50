// Pauses and the high-resolution clock.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Holds the calling thread for Milliseconds.
void Sleep(uint32_t Milliseconds);

// Redirects Sleep to Handler (tests record pauses instead of waiting); an empty handler
// restores real pauses. Returns the handler installed before.
using SleepHandler = std::function<void(uint32_t)>;
SleepHandler SetSleepHandler(SleepHandler Handler);

// The monotonic clock in nanoseconds.
int64_t PerformanceCounter();

} // namespace platform
