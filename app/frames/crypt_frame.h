// What the two crypt frames (the file frame and the message frame) do alike with the crypt
// engine.
#pragma once

#include "modules/tervun_dll.h"

class QWidget;

namespace crypt_frame {

// True when the engine is ready (state 3); otherwise the main window reports error 1.
bool EngineReady();

// A crypt frame's settings button: the engine's settings dialog on the frame's own record, modal
// to Frame. Nothing else in the program may start while it is open, so the main window is
// disabled meanwhile.
void EngineSettingsClick(QWidget *Frame, TTervunData &EngineData,
                         tervun_dll::TTervunDataPAS &EngineDataPAS);

} // namespace crypt_frame
