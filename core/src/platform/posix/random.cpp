// The C library's generator, as the eraser's draws are defined on it.
#include "platform/platform.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace trvcore::platform {
namespace {
std::atomic<SecondsClock> seconds_clock{nullptr};
}

void set_seconds_clock(SecondsClock clock) {
    seconds_clock.store(clock);
}

void seed_random_from_clock() {
    const SecondsClock clock = seconds_clock.load();
    const std::int64_t seconds = clock != nullptr ? clock() : std::time(nullptr);
    std::srand(static_cast<unsigned>(seconds));
}

std::int32_t random_draw() {
    return static_cast<std::int32_t>(std::rand());
}

} // namespace trvcore::platform
