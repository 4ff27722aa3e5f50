/*
 * Keeps the one link in a pointer local to this file; each free function forwards to it and does
 * nothing while none is set.
 */
#include "frames/window_link.h"

namespace window_link {

namespace {
TWindowLink *Current = nullptr;
}

// Handing back the replaced link lets a test put its own in place and restore the window's
// afterwards.
TWindowLink *SetLink(TWindowLink *Link) {
    TWindowLink *Previous = Current;
    Current = Link;
    return Previous;
}

void Fehler(uint8_t Code) {
    if (Current != nullptr)
        Current->Fehler(Code);
}

void EnableButtons(bool Enable) {
    if (Current != nullptr)
        Current->EnableButtons(Enable);
}

void EnableWindow(bool Enable) {
    if (Current != nullptr)
        Current->EnableWindow(Enable);
}

void LoadLanguage(const std::string &FileName) {
    if (Current != nullptr)
        Current->LoadLanguage(FileName);
}

void WriteINI() {
    if (Current != nullptr)
        Current->WriteINI();
}

} // namespace window_link
