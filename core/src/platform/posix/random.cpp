// The C library's generator, as the eraser's draws are defined on it, and the system's
// random source for what must differ between processes.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <sys/random.h>
#include <unistd.h>

namespace trvcore::platform {
namespace {
std::atomic<SecondsClock> seconds_clock{nullptr};
std::atomic<SystemRandom> system_source{nullptr};

// The C library's sequence after srand(second), kept for the last second seeded: the eraser
// reseeds dozens of times within one second, and every seeding restarts that same sequence.
// A private state of the same kind as rand's (TYPE_3, 128 bytes) draws the same numbers.
struct SecondSequence {
    bool valid = false;
    unsigned seed = 0;
    std::vector<std::int32_t> values;
    random_data data{};
    alignas(std::int32_t) char state[128]{};

    void restart(unsigned second) {
        if (valid && seed == second) {
            return;
        }
        values.clear();
        data = random_data{};
        valid = ::initstate_r(second, state, sizeof state, &data) == 0;
        seed = second;
    }
    std::int32_t at(std::size_t index) {
        while (values.size() <= index) {
            std::int32_t value = 0;
            ::random_r(&data, &value);
            values.push_back(value);
        }
        return values[index];
    }
};
SecondSequence sequence;
int open_batches = 0;
// While a batch reads the kept sequence, the C library's generator owes srand(sequence.seed)
// and position draws.
bool owed = false;
std::size_t position = 0;

unsigned clock_seed() {
    const SecondsClock clock = seconds_clock.load();
    const std::int64_t seconds = clock != nullptr ? clock() : std::time(nullptr);
    return static_cast<unsigned>(seconds);
}
} // namespace

void set_seconds_clock(SecondsClock clock) {
    seconds_clock.store(clock);
}

void seed_random_from_clock() {
    const unsigned seed = clock_seed();
    if (open_batches > 0) {
        sequence.restart(seed);
        if (sequence.valid) {
            owed = true;
            position = 0;
            return;
        }
    }
    owed = false;
    std::srand(seed);
}

std::int32_t random_draw() {
    return owed ? sequence.at(position++) : static_cast<std::int32_t>(std::rand());
}

void settle_random() {
    if (owed) {
        owed = false;
        std::srand(sequence.seed);
        for (std::size_t k = 0; k < position; ++k) {
            std::rand();
        }
    }
}

RandomBatch::RandomBatch() {
    ++open_batches;
}

RandomBatch::~RandomBatch() {
    if (--open_batches == 0) {
        settle_random();
    }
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
