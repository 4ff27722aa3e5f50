// The C library's generator, as the eraser's draws are defined on it, and the system's
// random source for what must differ between processes.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <sys/random.h>
#include <unistd.h>

namespace trvcore::platform {
namespace {
std::atomic<SecondsClock> seconds_clock{nullptr};
std::atomic<SystemRandom> system_source{nullptr};
} // namespace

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

void set_system_random(SystemRandom source) {
    system_source.store(source);
}

std::uint32_t system_random() {
    if (const SystemRandom source = system_source.load()) {
        return source();
    }
    std::uint32_t value = 0;
    ssize_t got = -1;
    do {
        got = ::getrandom(&value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof value) {
        // No kernel pool: the process and the moment still differ between racing erases, and
        // the C library's generator is left alone.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint32_t>(::getpid()) * 0x9E3779B9u ^
                static_cast<std::uint32_t>(now.tv_nsec);
    }
    return value;
}

} // namespace trvcore::platform
