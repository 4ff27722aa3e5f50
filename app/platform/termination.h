// Ending the program on a termination signal without leaving half of an operation behind.
#pragma once

#include <functional>

namespace platform {

// From here on SIGTERM, SIGHUP and SIGINT reach the event loop instead of killing the process:
// AbortRunning is called (the program body aborts a running engine call there, which removes
// its temporary file), then the program quits. Call once, with the application object in place.
void EndOperationsOnTermination(std::function<void()> AbortRunning);

// True once such a signal has arrived: a signal met during start-up (in a box's loop or while
// events are served before the main loop runs) must keep the main loop from starting at all.
bool TerminationRequested();

} // namespace platform
