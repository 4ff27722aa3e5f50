#include "settings_ini.h"

#include "constants.h"
#include "frame_einstellungen.h"
#include "lang_load.h"
#include "lng_dll.h"
#include "hauptfenster.h"
#include "platform/file_query.h"
#include "platform/file_store.h"
#include "platform/message_box.h"
#include "text_convert.h"
#include "ui_frame_einstellungen.h"
#include "ui_hauptfenster.h"

#include <QGuiApplication>
#include <QScreen>

namespace settings_ini {

settings_file::TTRVINIData INIData;

namespace {

using settings_file::Key;

// The strip of the window the user grabs to move it; used to tell a window nobody can reach.
constexpr int TitleBarHeight = 30;

void ShowFileError(const char *What, const std::string &Path, const std::string &Cause) {
    const std::string Text = std::string(What) + "\n" + Path + "\n\n" + Cause;
    platform::MessageBox(Hauptfenster, text_convert::ToUtf16(Text),
                         text_convert::ToUtf16(constants::_caption),
                         platform::MB_OK | platform::MB_ICONERROR);
}

int32_t StateNumber(Qt::WindowStates State) {
    if (State & Qt::WindowMinimized)
        return 1;
    if (State & Qt::WindowFullScreen)
        return 3;
    if (State & Qt::WindowMaximized)
        return 2;
    return 0;
}

// A number outside the four states counts as the normal state.
Qt::WindowState WindowStateOf(int32_t Number) {
    switch (Number) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    case 3:
        return Qt::WindowFullScreen;
    default:
        return Qt::WindowNoState;
    }
}

void ApplyLanguage(const std::string &Name) {
    INIData.ClientLanguage = Name;
    lang_texts::LoadLanguage(Name);
    TFrame_Einstellungen &Frame = *Hauptfenster->form().Frame_Einstellungen1;
    const std::string Wanted = settings_file::UpperAscii(Name);
    // Every entry is compared: of several matches the last stays selected. Selecting is no
    // user choice, so the box's change handler does not run.
    for (std::size_t i = 0; i < Frame.LangFiles.size(); ++i)
        if (settings_file::UpperAscii(Frame.LangFiles[i]) == Wanted)
            Frame.form().CB_Sprache->setCurrentIndex(int(i));
}

void Apply(const settings_file::Entry &E) {
    THauptfenster &W = *Hauptfenster;
    switch (E.Which) {
    case Key::ClientHeight:
        W.resize(W.width(), E.Number);
        break;
    case Key::ClientWidth:
        W.resize(E.Number, W.height());
        break;
    case Key::ClientXPos:
        W.move(E.Number, W.y());
        break;
    case Key::ClientYPos:
        W.move(W.x(), E.Number);
        break;
    case Key::ClientState:
        W.setWindowState(WindowStateOf(E.Number));
        break;
    case Key::ClientLanguage:
        ApplyLanguage(E.Text);
        break;
    }
}

// A saved position whose title bar lies on no connected screen (a monitor removed, a hand-edited
// file) would open a window nobody can see or move.
void KeepTitleBarOnAScreen() {
    THauptfenster &W = *Hauptfenster;
    const QRect TitleBar(W.x(), W.y(), W.width(), TitleBarHeight);
    for (const QScreen *Screen : QGuiApplication::screens())
        if (Screen->geometry().intersects(TitleBar))
            return;
    W.CentreOnScreen();
}

} // namespace

std::string SettingsFileName() {
    return AppDir + "tervun.ini";
}

bool WriteINI() {
    const std::string Path = SettingsFileName();
    if (!platform::FileExists(Path))
        INIData.ClientLanguage = lng_dll::DefaultLngFile();

    const THauptfenster &W = *Hauptfenster;
    INIData.ClientHeight = W.height();
    INIData.ClientWidth = W.width();
    INIData.ClientXPos = W.x();
    INIData.ClientYPos = W.y();
    INIData.ClientState = StateNumber(W.windowState());
    if (INIData.ClientState == 2) {
        // A maximised window comes back as a normal one of the standard size.
        INIData.ClientHeight = 600;
        INIData.ClientWidth = 900;
        INIData.ClientState = 0;
    } else if (INIData.ClientState == 1) {
        INIData.ClientState = 0;
    }

    const TFrame_Einstellungen &Frame = *W.form().Frame_Einstellungen1;
    const int Index = Frame.form().CB_Sprache->currentIndex();
    if (Index >= 0 && std::size_t(Index) < Frame.LangFiles.size())
        INIData.ClientLanguage = Frame.LangFiles[std::size_t(Index)];

    std::string Error;
    if (!platform::ReplaceFileContents(Path, settings_file::FormatSettings(INIData), Error)) {
        ShowFileError("Die Einstellungsdatei konnte nicht geschrieben werden:", Path, Error);
        return false;
    }
    return true;
}

void ReadINI() {
    const std::string Path = SettingsFileName();
    if (!platform::FileExists(Path) && !WriteINI())
        return;
    std::string Text;
    std::string Error;
    if (!platform::ReadWholeFile(Path, Text, Error)) {
        ShowFileError("Die Einstellungsdatei konnte nicht gelesen werden:", Path, Error);
        return;
    }
    for (const settings_file::Entry &E : settings_file::ParseSettings(Text))
        Apply(E);
    KeepTitleBarOnAScreen();
}

} // namespace settings_ini
