// A signal handler may only write to a pipe; the event loop, which the engine also serves
// during its call, reads it and ends things in order.
#include "platform/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

int SignalPipe[2] = {-1, -1};
bool Requested = false;
std::function<void()> Abort;

void OnSignal(int) {
    const int Saved = errno;
    const char Byte = 1;
    [[maybe_unused]] const ssize_t N = ::write(SignalPipe[1], &Byte, 1);
    errno = Saved;
}

void EndOperations() {
    char Bytes[16];
    while (::read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {
    }
    Requested = true;
    if (Abort)
        Abort();
    // The engine returns at its next chunk. exit ends every running loop (a box's too, also
    // before the main loop runs, where quit does nothing), and every loop started after it
    // returns at once, so no box waits for an answer; quit then closes the window in the main
    // loop, which writes the settings.
    QCoreApplication::exit(0);
    QCoreApplication::quit();
}

} // namespace

bool TerminationRequested() {
    return Requested;
}

void EndOperationsOnTermination(std::function<void()> AbortRunning) {
    if (SignalPipe[0] >= 0 || ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    Abort = std::move(AbortRunning);
    auto *Notifier =
        new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, &EndOperations);
    struct sigaction Action {};
    Action.sa_handler = &OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(Signal, &Action, nullptr);
}

} // namespace platform
