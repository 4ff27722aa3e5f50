// Ending the program on a termination signal without leaving half of an operation behind.
#pragma once

namespace platform {

// From here on SIGTERM, SIGHUP and SIGINT reach the event loop instead of killing the process:
// a running engine call is aborted (it removes its temporary file), then the program quits.
// Call once, with the application object in place.
void EndOperationsOnTermination();

} // namespace platform
