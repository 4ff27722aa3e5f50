// The host's message queue: the program installs a handler that processes its pending
// events; the library calls it wherever it serves the queue.
#include "platform/platform.h"

#include <trvcore.h>

#include <atomic>

namespace {
std::atomic<void (*)(void)> message_handler{nullptr};
}

extern "C" void TRVSetMessageHandler(void (*handler)(void)) {
    message_handler.store(handler);
}

namespace trvcore::platform {

void serve_message_queue() {
    if (const auto handler = message_handler.load()) {
        settle_random(); // the host may draw from the generator too
        handler();
    }
}

} // namespace trvcore::platform
