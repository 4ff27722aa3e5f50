/*
 * Sleep waits in real time unless a handler set through SetSleepHandler takes the pause.
 * PerformanceCounter reads the steady clock, which never goes backwards.
 */
#include "platform/timing.h"

#include <chrono>
#include <thread>
#include <utility>

namespace platform {

namespace {

SleepHandler &Redirect() {
    static SleepHandler Handler;
    return Handler;
}

} // namespace

void Sleep(uint32_t Milliseconds) {
    if (Redirect()) {
        Redirect()(Milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

SleepHandler SetSleepHandler(SleepHandler Handler) {
    return std::exchange(Redirect(), std::move(Handler));
}

// Only the difference between two readings means anything, because the steady clock's epoch is
// unspecified.
int64_t PerformanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace platform
