// The frames' link to the main window (window_link.h): forwards to the global Hauptfenster while
// it exists, to the language loader and to the settings file.
#pragma once

#include "frames/window_link.h"

window_link::TWindowLink &HauptfensterLink();
