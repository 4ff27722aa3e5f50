#include "window/settings_ini.h"

#include "frames/frame_einstellungen.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/text_convert.h"
#include "modules/lng_dll.h"
#include "platform/file_query.h"
#include "platform/file_store.h"
#include "platform/message_box.h"
#include "window/hauptfenster.h"
#include "window/lang_load.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>

#include <algorithm>

namespace settings_ini {

settings_file::TTRVINIData INIData;

namespace {

using settings_file::Key;

// The strip of the window the user grabs to move it; used to tell a window nobody can reach.
constexpr int TitleBarHeight = 30;
// The program writes about a hundred bytes; of a longer file the start is all that is read.
constexpr std::size_t MaxSettingsSize = std::size_t(1) << 20;

// The cause in the language applied, as the heading: strerror would speak the system's.
void ShowFileError(lang_texts::TextId What, const std::string &Path, int Cause) {
    const std::u16string Text = lang_texts::ProgramTextW(What) + u"\n" +
                                text_convert::ToUtf16(Path) + u"\n\n" +
                                lang_texts::FileErrorText(Cause);
    platform::MessageBox(Hauptfenster, Text, text_convert::ToUtf16(constants::_caption),
                         platform::MB_OK | platform::MB_ICONERROR);
}

int32_t StateNumber(Qt::WindowStates State) {
    if (State & Qt::WindowMinimized)
        return settings_file::StateMinimised;
    if (State & Qt::WindowFullScreen)
        return settings_file::StateFullScreen;
    if (State & Qt::WindowMaximized)
        return settings_file::StateMaximised;
    return settings_file::StateNormal;
}

// A number outside the four states counts as the normal state.
Qt::WindowState WindowStateOf(int32_t Number) {
    switch (Number) {
    case settings_file::StateMinimised:
        return Qt::WindowMinimized;
    case settings_file::StateMaximised:
        return Qt::WindowMaximized;
    case settings_file::StateFullScreen:
        return Qt::WindowFullScreen;
    default:
        return Qt::WindowNoState;
    }
}

// Loads and selects the module Name; false when it was reported missing.
bool ApplyLanguage(const std::string &Name) {
    TFrame_Einstellungen &Frame = Hauptfenster->SettingsFrame();
    // The box matches without regard to letter case; of several matches the entry of exactly
    // that name, else the last one.
    const std::string Wanted = settings_file::UpperAscii(Name);
    int Exact = -1;
    int Blind = -1;
    for (std::size_t i = 0; i < Frame.LangFiles.size(); ++i) {
        if (Frame.LangFiles[i] == Name)
            Exact = int(i);
        else if (settings_file::UpperAscii(Frame.LangFiles[i]) == Wanted)
            Blind = int(i);
    }
    const int Match = Exact >= 0 ? Exact : Blind;
    // The file system tells letter cases apart: a name in another case loads the module it
    // selects, and the file keeps that module's real name from the next write on.
    const bool Present = platform::FileExists(ModuleFile(Name));
    INIData.ClientLanguage = Present || Match < 0 ? Name : Frame.LangFiles[std::size_t(Match)];
    const bool Found = lang_texts::LanguageFilePresent(INIData.ClientLanguage);
    lang_texts::LoadLanguage(INIData.ClientLanguage);
    // Selecting is no user choice, so the box's change handler does not run.
    if (Match >= 0)
        Frame.SelectLanguage(Match);
    return Found;
}

// The largest client area the file may ask for: the desktop as far as windows may cover it,
// never less than the window's own minimum. A bigger one only costs time and memory.
QSize LargestSize() {
    QSize Largest(0, 0);
    if (const QScreen *Screen = QGuiApplication::primaryScreen())
        Largest = Screen->availableVirtualSize();
    return Largest.expandedTo(Hauptfenster->minimumSize());
}

void Apply(const settings_file::Entry &E) {
    THauptfenster &W = *Hauptfenster;
    switch (E.Which) {
    case Key::ClientHeight:
        W.resize(W.width(), std::min(E.Number, LargestSize().height()));
        break;
    case Key::ClientWidth:
        W.resize(std::min(E.Number, LargestSize().width()), W.height());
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
        // Applied once, after the whole file (ApplyLanguageOf).
        break;
    }
}

// The language of the file is its last language line. Where that gives no module (no line, an
// empty name, a module missing or refused), the default one is applied as at the first start,
// and the next write keeps its name; a start reports a missing module once at most.
void ApplyLanguageOf(const std::vector<settings_file::Entry> &Entries) {
    const auto Last = std::find_if(Entries.rbegin(), Entries.rend(),
                                   [](const auto &E) { return E.Which == Key::ClientLanguage; });
    const bool Reported = Last != Entries.rend() && !ApplyLanguage(Last->Text);
    if (lng_dll::LngDllState == module_state::Ready)
        return;
    const std::string Default = lng_dll::DefaultLngFile();
    if (Reported && !lang_texts::LanguageFilePresent(Default))
        INIData.ClientLanguage = Default;
    else
        ApplyLanguage(Default);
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

// WriteINI without the box: the start shows it only once a language is applied.
bool StoreSettings(const std::string &Path, int &Cause) {
    if (!platform::FileExists(Path))
        INIData.ClientLanguage = lng_dll::DefaultLngFile();

    const THauptfenster &W = *Hauptfenster;
    INIData.ClientHeight = W.height();
    INIData.ClientWidth = W.width();
    INIData.ClientXPos = W.x();
    INIData.ClientYPos = W.y();
    INIData.ClientState = StateNumber(W.windowState());
    if (INIData.ClientState == settings_file::StateMaximised) {
        // A maximised window comes back as a normal one of the standard size.
        INIData.ClientHeight = settings_file::DefaultClientHeight;
        INIData.ClientWidth = settings_file::DefaultClientWidth;
        INIData.ClientState = settings_file::StateNormal;
    } else if (INIData.ClientState == settings_file::StateMinimised) {
        INIData.ClientState = settings_file::StateNormal;
    }

    const TFrame_Einstellungen &Frame = W.SettingsFrame();
    const int Index = Frame.SelectedLanguage();
    if (Index >= 0 && std::size_t(Index) < Frame.LangFiles.size())
        INIData.ClientLanguage = Frame.LangFiles[std::size_t(Index)];

    return platform::ReplaceFileContents(Path, settings_file::FormatSettings(INIData), Cause);
}

} // namespace

std::string SettingsFileName() {
    return AppDir + "tervun.ini";
}

bool WriteINI() {
    const std::string Path = SettingsFileName();
    int Cause = 0;
    if (!StoreSettings(Path, Cause)) {
        ShowFileError(lang_texts::SettingsNotWritten, Path, Cause);
        return false;
    }
    return true;
}

void ReadINI() {
    const std::string Path = SettingsFileName();
    // A file that cannot be written or read is reported once; the start goes on as if the
    // first write had worked: the window as FormCreate placed it, the default language. The
    // box comes after that language is applied, so that all of it speaks one language.
    int Cause = 0;
    if (!platform::FileExists(Path) && !StoreSettings(Path, Cause)) {
        ApplyLanguage(lng_dll::DefaultLngFile());
        ShowFileError(lang_texts::SettingsNotWritten, Path, Cause);
        return;
    }
    std::string Text;
    if (!platform::ReadWholeFile(Path, Text, Cause, MaxSettingsSize)) {
        ApplyLanguage(lng_dll::DefaultLngFile());
        ShowFileError(lang_texts::SettingsNotRead, Path, Cause);
        return;
    }
    const std::vector<settings_file::Entry> Entries = settings_file::ParseSettings(Text);
    for (const settings_file::Entry &E : Entries)
        Apply(E);
    KeepTitleBarOnAScreen();
    ApplyLanguageOf(Entries);
}

} // namespace settings_ini
