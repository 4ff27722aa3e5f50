// The settings file tervun.ini in AppDir: the main window's size, position and state and the
// chosen language module, kept from one run to the next.
#pragma once

#include "settings_file.h"

#include <string>

namespace settings_ini {

// What was last written or read; ClientLanguage is what a write keeps when no language entry
// is selected.
extern settings_file::TTRVINIData INIData;

// AppDir + "tervun.ini".
std::string SettingsFileName();

// Replaces the settings file with the window's current values. A failure leaves the file as
// it was, is shown to the user in an error box and returns false.
bool WriteINI();

// Writes the settings file first when it is missing, then applies it line by line to the main
// window, and its last language line, or else the default language, once. A failure is shown
// in an error box and ends the reading.
void ReadINI();

} // namespace settings_ini
