// The thread's event queue.
#pragma once

namespace platform {

// Serves the pending events of the calling (window) thread once.
void ProcessMessages();

// Installs into trvcore the handler that its long routines call to keep the window alive.
void InstallTrvcoreMessageHandler();

} // namespace platform
