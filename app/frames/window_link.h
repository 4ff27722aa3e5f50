// What the frames ask of the main window: an error message, the side menu, the whole window,
// and the language and settings file that the settings frame changes. The frames never see the
// window itself; the window puts a link in place that forwards to it (window/hauptfenster_link.h),
// a test may put one that records the calls. Without a link the calls do nothing.
#pragma once

#include <cstdint>
#include <string>

// The codes of Fehler, each one message of the main window.
namespace fehler {
inline constexpr uint8_t EngineNotReady = 1;
inline constexpr uint8_t NoText = 2;
inline constexpr uint8_t NoMessage = 3;
inline constexpr uint8_t FileNotFound = 4;
inline constexpr uint8_t FileNotAccessible = 5;
inline constexpr uint8_t Unexpected = 6;
inline constexpr uint8_t EngineVersion = 7;
inline constexpr uint8_t LanguageMissing = 8;
inline constexpr uint8_t TooLong = 9;
inline constexpr uint8_t EraseFailed = 10;
// The eraser refused a file whose file system keeps old copies of its data.
inline constexpr uint8_t EraseKeepsCopies = 11;
} // namespace fehler

namespace window_link {

class TWindowLink {
public:
    virtual ~TWindowLink() = default;
    // Shows the message of an error code.
    virtual void Fehler(uint8_t Code) = 0;
    // Enables or disables the side menu, the update logo and the info icon.
    virtual void EnableButtons(bool Enable) = 0;
    // Enables or disables the whole window, while a dialog of a frame is open.
    virtual void EnableWindow(bool Enable) = 0;
    // Applies the language module FileName (a bare file name in ModuleDir).
    virtual void LoadLanguage(const std::string &FileName) = 0;
    // Writes the settings file from the window's current values.
    virtual void WriteINI() = 0;
};

// Puts Link in place (nullptr: none) and gives the one it replaces.
TWindowLink *SetLink(TWindowLink *Link);

void Fehler(uint8_t Code);
void EnableButtons(bool Enable);
void EnableWindow(bool Enable);
void LoadLanguage(const std::string &FileName);
void WriteINI();

} // namespace window_link
