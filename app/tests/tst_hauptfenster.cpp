// The main window: start-up with and without an engine, the error routine, the layout, the
// side menu and its slide, where the keyboard goes, the side menu by keyboard, the names for
// assistive technology, the navigation lock and the update logo.
#include "window/hauptfenster.h"

#include "frames/frame_einstellungen.h"
#include "frames/frame_passgen.h"
#include "frames/frame_trv.h"
#include "frames/frame_trvmsg.h"
#include "frames/frame_version.h"
#include "frames/frame_wipe.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "logic/update_check.h"
#include "modules/lng_dll.h"
#include "modules/tervun_dll.h"
#include "platform/file_query.h"
#include "tests/support/http_server.h"
#include "tests/support/test_support.h"
#include "ui_frame_einstellungen.h"
#include "ui_frame_passgen.h"
#include "ui_frame_trv.h"
#include "ui_frame_trvmsg.h"
#include "ui_frame_version.h"
#include "ui_frame_wipe.h"
#include "ui_hauptfenster.h"
#include "window/lang_load.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

using namespace testsupport;
using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONERROR;
using platform::MB_ICONQUESTION;
using platform::MB_ICONWARNING;
using platform::MB_OK;
using platform::MB_YESNO;

namespace {

std::string VersionText(const std::string &Engine) {
    return std::string(constants::_version) +
           "\r\n\r\nTERVUN Kestrum Crypt Engine Version: " + Engine + "\r\n\r\n\r\n";
}

std::string LVersion(const MainWindow &W) {
    return W->form().Frame_Version1->form().L_Version->text().toStdString();
}

QList<TFrame *> Frames(const MainWindow &W) {
    Ui::THauptfenster &F = W->form();
    return {F.Frame_Tervun1, F.Frame_TervunMSG1,     F.Frame_Wipe1,
            F.Frame_PGen1,   F.Frame_Einstellungen1, F.Frame_Version1};
}

// A copy of the deliverable at Source whose version record reads one major version more.
void WriteNewerCopy(const std::string &Source, const std::string &Target) {
    std::ifstream In(Source, std::ios::binary);
    std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const uint16_t Own[4] = {TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR, TERVUN_VERSION_RELEASE,
                             TERVUN_VERSION_BUILD};
    // The note's name, then the file and the product version.
    std::string Record("Tervun\0\0", 8);
    Record.append(reinterpret_cast<const char *>(Own), sizeof Own);
    Record.append(reinterpret_cast<const char *>(Own), sizeof Own);
    const std::size_t At = Bytes.find(Record);
    if (At == std::string::npos)
        throw std::runtime_error("no version record in " + Source);
    const uint16_t Major = TERVUN_VERSION_MAJOR + 1;
    for (std::size_t Field : {std::size_t(8), 8 + sizeof Own})
        std::memcpy(&Bytes[At + Field], &Major, sizeof Major);
    std::ofstream(Target, std::ios::binary) << Bytes;
}

QList<TImage *> SideButtons(const MainWindow &W) {
    Ui::THauptfenster &F = W->form();
    return {F.BTervun, F.BTervunMSG, F.BWipe, F.BPGen, F.BEinstellungen};
}

// Which side buttons show the highlighted picture, in the order of SideButtons.
QList<bool> Highlighted(const MainWindow &W) {
    QList<bool> Result;
    for (TImage *Button : SideButtons(W))
        Result << (Button->picture() == W->form().BOver->picture());
    return Result;
}

void Hover(QWidget *Label, bool Enter) {
    if (Enter) {
        QEnterEvent Event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(Label, &Event);
    } else {
        QEvent Event(QEvent::Leave);
        QCoreApplication::sendEvent(Label, &Event);
    }
}

bool AllZero(const std::array<uint8_t, 1024> &Matrix) {
    for (uint8_t Byte : Matrix)
        if (Byte != 0)
            return false;
    return true;
}

// Enters a folder for a while (the root, say), as the program may be started anywhere.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const char *Path) : Previous(platform::CurrentDirectory()) {
        QVERIFY(::chdir(Path) == 0);
    }
    ~WorkingDirectory() { QVERIFY(::chdir(Previous.c_str()) == 0); }

private:
    std::string Previous;
};

// Every widget a key press or a shortcut reaches, those it is passed up to included.
class KeyReceivers : public QObject {
public:
    KeyReceivers() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeyReceivers() override { QCoreApplication::instance()->removeEventFilter(this); }
    QList<QWidget *> Widgets;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::Shortcut) &&
            Watched->isWidgetType())
            Widgets << static_cast<QWidget *>(Watched);
        return false;
    }
};

bool Inside(const QWidget *Frame, const QWidget *Widget) {
    return Widget == Frame || Frame->isAncestorOf(Widget);
}

// Space, three letters and the mnemonics of the hidden frames' buttons that the frame on screen
// does not have, as the keyboard sends them to the window: the frame on screen takes them, no
// control of a hidden frame does.
void TypeIntoWindow(const MainWindow &W, TFrame *Shown) {
    QList<QKeySequence> Keys{QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_X),
                             QKeySequence(Qt::Key_Y), QKeySequence(Qt::Key_Z)};
    QList<QKeySequence> OwnMnemonics;
    for (QAbstractButton *Button : Shown->findChildren<QAbstractButton *>())
        OwnMnemonics << QKeySequence::mnemonic(Button->text());
    for (TFrame *Frame : Frames(W))
        if (Frame != Shown)
            for (QAbstractButton *Button : Frame->findChildren<QAbstractButton *>()) {
                const QKeySequence Mnemonic = QKeySequence::mnemonic(Button->text());
                if (!Mnemonic.isEmpty() && !OwnMnemonics.contains(Mnemonic))
                    Keys << Mnemonic;
            }
    KeyReceivers Receivers;
    for (const QKeySequence &Key : Keys)
        QTest::keySequence(W->windowHandle(), Key);
    // Space opens the language box's list; Escape closes it again.
    while (QApplication::activePopupWidget() != nullptr)
        QTest::keyClick(W->windowHandle(), Qt::Key_Escape);

    bool Taken = false;
    for (QWidget *Receiver : Receivers.Widgets) {
        Taken = Taken || Inside(Shown, Receiver);
        for (TFrame *Frame : Frames(W))
            if (Frame != Shown)
                QVERIFY2(!Inside(Frame, Receiver), qPrintable(Receiver->objectName()));
    }
    QVERIFY2(Taken, qPrintable(Shown->objectName()));
}

// A click on a side label or the info icon, the frame it sends in and the control that takes
// the keyboard then.
struct Slide {
    QWidget *Label;
    TFrame *Frame;
    QWidget *First;
};

// The six slides in the side menu's order; the settings frame's first control is given, as
// it depends on the language modules found.
std::vector<Slide> SixSlides(const MainWindow &W, QWidget *SettingsFirst) {
    Ui::THauptfenster &F = W->form();
    return {{F.LB_Tervun, F.Frame_Tervun1, F.Frame_Tervun1->form().B_Quelldatei},
            {F.LB_TervunMSG, F.Frame_TervunMSG1, F.Frame_TervunMSG1->form().MNachricht},
            {F.LB_Wipe, F.Frame_Wipe1, F.Frame_Wipe1->form().B_SelDateien},
            {F.LB_PGen, F.Frame_PGen1, F.Frame_PGen1->form().CB_lowerCase},
            {F.LB_Einstellungen, F.Frame_Einstellungen1, SettingsFirst},
            {F.IInfo, F.Frame_Version1, F.Frame_Version1->form().M_Lizenz}};
}

// Each of the six slides once, from the frame after Start round to Start; after each, the
// keyboard is in the frame that came in.
void SlideRound(const MainWindow &W, const std::vector<Slide> &Slides, std::size_t Start) {
    for (std::size_t I = 1; I <= Slides.size(); ++I) {
        const Slide &S = Slides[(Start + I) % Slides.size()];
        QTest::mouseClick(S.Label, Qt::LeftButton);
        QVERIFY(!S.Frame->isHidden());
        QCOMPARE(W->focusWidget(), S.First);
        TypeIntoWindow(W, S.Frame);
    }
}

// The main window to type into: made the active one, as the user's click does (shortcuts work
// only there), its pauses skipped, every box answered and every file dialog cancelled.
struct TypingWindow {
    explicit TypingWindow(bool WithLanguages) {
        if (WithLanguages) {
            Dir.installModule(LanguageModulePath("german"), "lng.german.so");
            Dir.installModule(LanguageModulePath("english"), "lng.english.so");
        }
        Window = std::make_unique<MainWindow>();
        for (int I = 0; I < 10; ++I)
            Dialogs.answer(QString());
        (*Window)->activateWindow();
        Active = QTest::qWaitForWindowActive(Window->get());
    }
    const MainWindow &W() const { return *Window; }

    TempAppDir Dir;
    std::unique_ptr<MainWindow> Window;
    SleepRecorder Pauses;
    MessageBoxRecorder Boxes;
    FileDialogAnswers Dialogs;
    bool Active = false;
};

// Presses Tab until Target has the keyboard; false when it never comes.
bool TabTo(const MainWindow &W, const QWidget *Target) {
    for (int I = 0; I < 100 && W->focusWidget() != Target; ++I)
        QTest::keyClick(W->windowHandle(), Qt::Key_Tab);
    return W->focusWidget() == Target;
}

// The controls under Node, hidden ones left out, that take the keyboard; those without a name
// go to Unnamed as well.
void FocusableControls(QAccessibleInterface *Node, QList<QObject *> &Focusable,
                       QStringList &Unnamed) {
    if (Node == nullptr || Node->state().invisible)
        return;
    if (Node->state().focusable) {
        Focusable << Node->object();
        if (Node->text(QAccessible::Name).trimmed().isEmpty())
            Unnamed << Node->object()->objectName();
    }
    for (int I = 0; I < Node->childCount(); ++I)
        FocusableControls(Node->child(I), Focusable, Unnamed);
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

private slots:
    void init() { lang_texts::ClearLangMessages(); }

    void startUp_data();
    void startUp();
    void startUpState();
    void appDirIsTheWorkingDirectory();
    void modulesComeFromTheProgramFolderOnly();
    void embeddedFrames();
    void windowIcon();
    void fehler_data();
    void fehler();
    void formResize_data();
    void formResize();
    void sideMenuChange();
    void resizeDuringASlide();
    void keysReachOnlyTheFrameOnScreen();
    void keysAfterALanguageChange();
    void sideMenuByKeyboard();
    void framesByCtrlPageDown();
    void everyControlIsNamed();
    void sideMenuHighlightAndHover();
    void enableButtons();
    void updateLogo_data();
    void updateLogo();
    void updaterFromTheProgramFolderOnly_data();
    void updaterFromTheProgramFolderOnly();
    void updateCheckAtStart_data();
    void updateCheckAtStart();
    void updateCheckReadsTheProgramFolder_data();
    void updateCheckReadsTheProgramFolder();
    void closingEmptiesTheClipboard();
    void unreadableStartDirectory();
};

void TestMain::startUp_data() {
    QTest::addColumn<QString>("fixture"); // empty: no engine file
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("rejected");

    QTest::newRow("no engine") << "" << 0 << "n/a" << false;
    QTest::newRow("not a library") << "not_a_library" << 1 << "n/a" << false;
    QTest::newRow("no TervunAbort") << "engine_no_abort" << 2 << "n/a" << false;
    QTest::newRow("6.4.17") << "engine_complete" << 3 << "6.4.17" << false;
    QTest::newRow("6.4.0") << "engine_640" << 3 << "6.4.0" << false;
    QTest::newRow("6.5.0") << "engine_650" << 2 << "6.5.0" << true;
    QTest::newRow("7.4.0") << "engine_740" << 2 << "7.4.0" << true;
    QTest::newRow("writes no version") << "engine_silent" << 2 << "0.0.0" << true;
}

void TestMain::startUp() {
    QFETCH(QString, fixture);
    QFETCH(int, state);
    QFETCH(QString, version);
    QFETCH(bool, rejected);

    TempAppDir Dir;
    if (!fixture.isEmpty())
        Dir.installEngine(fixture.toStdString());
    MessageBoxRecorder Boxes;
    lang_texts::SetLangMessage(507, u"Version %s wird benötigt.");
    MainWindow W;

    QCOMPARE(int(tervun_dll::TRVDllState), state);
    QCOMPARE(LVersion(W), VersionText(version.toStdString()));
    if (rejected) {
        QCOMPARE(Boxes.Calls.size(), size_t(1));
        QCOMPARE(Boxes.Calls[0].Text, std::u16string(u"Version 6.4.2 wird benötigt."));
        QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
        QCOMPARE(Boxes.Calls[0].Owner, W.get());
    } else {
        QVERIFY(Boxes.Calls.empty());
    }

    // The engine file stays loaded in states 2 and 3, also when its version was rejected.
    const std::string EnginePath = Dir.path() + tervun_dll::EngineFileName();
    QCOMPARE(IsModuleLoaded(EnginePath), state >= 2);
    if (FixtureSeen *Seen = FixtureObservationsOf(EnginePath))
        QCOMPARE(Seen->GetMatrixCalls, state == 3 ? 1 : 0);

    const tervun_dll::TTervunDataPAS &File = W->form().Frame_Tervun1->EngineDataPAS;
    const tervun_dll::TTervunDataPAS &Message = W->form().Frame_TervunMSG1->EngineDataPAS;
    for (const tervun_dll::TTervunDataPAS *R : {&File, &Message}) {
        QCOMPARE(R->SourceFile, std::u16string());
        QCOMPARE(R->TargetFile, std::u16string());
        QCOMPARE(R->Passphrase1, std::string());
        QCOMPARE(R->Passphrase2, std::string());
        QCOMPARE(R->MatrixName, std::u16string(state == 3 ? u"Standard Matrix" : u""));
        QCOMPARE(R->CipherRounds, 1);
        QCOMPARE(R->MatrixSize, 128);
        QCOMPARE(R->EngineParam1, 0);
        QCOMPARE(R->UseMMX, 0);
        QCOMPARE(R->EngineParam2, 5);
        if (state == 3)
            QCOMPARE(R->Matrix[1000], FixtureMatrixByte(1000));
        else
            QVERIFY(AllZero(R->Matrix));
    }
    // Two records, not one.
    QVERIFY(&File.Matrix != &Message.Matrix);
}

void TestMain::startUpState() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    QCOMPARE(W->windowTitle(), QString("TERVUN Kestrum " TERVUN_VERSION_SHORT));
    QCOMPARE(W->minimumSize(), QSize(900, 600));
    QCOMPARE(W->size(), QSize(900, 600));
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(W->pos(), QPoint(int(std::floor(Screen.width() * 0.5 - 450)),
                              int(std::floor(Screen.height() * 0.5 - 300))));

    // Only the file frame, with its button highlighted.
    QList<bool> Visible;
    for (TFrame *Frame : Frames(W))
        Visible << !Frame->isHidden();
    QCOMPARE(Visible, (QList<bool>{true, false, false, false, false, false}));
    QCOMPARE(Highlighted(W), (QList<bool>{true, false, false, false, false}));
    QVERIFY(!F.BOut->picture().isEmpty());
    QVERIFY(F.BOver->picture() != F.BOut->picture());
    QVERIFY(F.IUpdateInfo->isHidden());

    // The erase frame's progress images carry the file frame's pictures.
    Ui::TFrame_Tervun &Trv = F.Frame_Tervun1->form();
    Ui::TFrame_Wipe &Wipe = F.Frame_Wipe1->form();
    QVERIFY(!Trv.IProgressbar->picture().isEmpty());
    QCOMPARE(Wipe.I_ProgressBar_All->picture(), Trv.IProgressbar->picture());
    QCOMPARE(Wipe.I_ProgressBar_File->picture(), Trv.IProgressbar->picture());
    QCOMPARE(Wipe.I_Progress_All->picture(), Trv.IProgress->picture());
    QCOMPARE(Wipe.I_Progress_File->picture(), Trv.IProgress->picture());

    // No language module: the language box is disabled.
    QVERIFY(!F.Frame_Einstellungen1->form().CB_Sprache->isEnabled());
}

void TestMain::appDirIsTheWorkingDirectory() {
    {
        TempAppDir Dir;
        Dir.installEngine("engine_complete");
        MainWindow W;
        QCOMPARE(AppDir, Dir.path());
        QCOMPARE(int(tervun_dll::TRVDllState), 3);
    }
    // At the root the delimiter doubles; it is used unchanged.
    WorkingDirectory Root("/");
    MainWindow W(false);
    QCOMPARE(AppDir, std::string("//"));
}

void TestMain::modulesComeFromTheProgramFolderOnly() {
    // Started from a folder of downloads that holds modules under every name the program loads.
    TempAppDir Work;
    std::vector<std::string> Planted;
    for (const std::string &Name : {tervun_dll::EngineFileName(), std::string("lng.german.so"),
                                    std::string("lng.english.so"), std::string("lng.planted.so")})
        Planted.push_back(Work.installModule(FixturePath("planted"), Name));
    ProgramFolder Program;
    const std::string Engine =
        Program.installModule(FixturePath("engine_complete"), tervun_dll::EngineFileName());
    const std::string German = Program.installModule(LanguageModulePath("german"), "lng.german.so");
    const std::string English =
        Program.installModule(LanguageModulePath("english"), "lng.english.so");

    MessageBoxRecorder Boxes;
    // No settings file: a first start, which applies the German module.
    MainWindow W(true, MainWindow::Settings::AsFound);
    QCOMPARE(AppDir, Work.path());
    QVERIFY(Boxes.Calls.empty());
    QCOMPARE(int(tervun_dll::TRVDllState), 3);
    QVERIFY(IsModuleLoaded(Engine));
    QCOMPARE(int(lng_dll::LngDllState), 3);
    QVERIFY(IsModuleLoaded(German));
    // The box lists the program's modules alone.
    std::vector<std::string> Listed = W->form().Frame_Einstellungen1->LangFiles;
    std::sort(Listed.begin(), Listed.end());
    QCOMPARE(Listed, (std::vector<std::string>{"lng.english.so", "lng.german.so"}));

    lang_texts::LoadLanguage("lng.english.so");
    QVERIFY(IsModuleLoaded(English));
    QCOMPARE(W->form().LB_Einstellungen->text(), QStringLiteral("Settings"));
    // A module that lies in the working directory alone is missing.
    lang_texts::LoadLanguage("lng.planted.so");
    QCOMPARE(Boxes.Calls.size(), size_t(1));
    QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
    QVERIFY(IsModuleLoaded(English));

    for (const std::string &Path : Planted) {
        QVERIFY2(!IsModuleLoaded(Path), Path.c_str());
        QVERIFY2(!platform::FileExists(PlantedMarker(Path)), Path.c_str());
    }
}

void TestMain::embeddedFrames() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    const QList<bool> OwnResize{false, true, false, true, true, false};
    for (int i = 0; i < 6; ++i) {
        TFrame *Frame = Frames(W)[i];
        QCOMPARE(Frame->parentWidget(), F.FramePanel);
        QCOMPARE(Frame->onResizeBound(), OwnResize[i]);
        QCOMPARE(Frame->pos(), QPoint(0, Frame == F.Frame_Einstellungen1 ? 2 : 0));
    }
    QVERIFY(qobject_cast<TFrame_Tervun *>(F.Frame_Tervun1));
    QVERIFY(qobject_cast<TFrame_Version *>(F.Frame_Version1));
    QCOMPARE(F.Frame_Wipe1->WipeTimer.interval(), 1000);
    QCOMPARE(TFrame_Wipe().WipeTimer.interval(), 100); // the frame's own form
}

// The window and the application carry the program's mark: a teal tile, rounded, with a white
// keyhole.
void TestMain::windowIcon() {
    TempAppDir Dir;
    MainWindow W(false);
    for (const QIcon &Icon : {W->windowIcon(), QGuiApplication::windowIcon()}) {
        const QImage Image = Icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(Image.size(), QSize(64, 64));
        QCOMPARE(qAlpha(Image.pixel(0, 0)), 0);
        QCOMPARE(Image.pixel(32, 20), qRgb(255, 255, 255));
        const QColor Tile = Image.pixelColor(10, 54);
        QVERIFY2(Tile.green() > 120 && Tile.blue() > 120 && Tile.red() < 60,
                 qPrintable(Tile.name()));
    }
}

void TestMain::fehler_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // with every kept text set to "T<id>"; empty: built in
    QTest::addColumn<int>("builtIn");  // the program text shown instead
    QTest::addColumn<unsigned>("icon");
    const int Undefined = lang_texts::UndefinedError;
    QTest::newRow("0") << 0 << "" << Undefined << MB_ICONERROR;
    QTest::newRow("1") << 1 << "T500" << 0 << MB_ICONERROR;
    QTest::newRow("2") << 2 << "T501" << 0 << MB_ICONWARNING;
    QTest::newRow("3") << 3 << "T502" << 0 << MB_ICONWARNING;
    QTest::newRow("4") << 4 << "T504" << 0 << MB_ICONERROR;
    QTest::newRow("5") << 5 << "T506" << 0 << MB_ICONERROR;
    QTest::newRow("6") << 6 << "T1525" << 0 << MB_ICONERROR;
    QTest::newRow("7") << 7 << "T507 6.4.2" << 0 << MB_ICONERROR;
    QTest::newRow("8") << 8 << "" << int(lang_texts::LanguageFileMissing) << MB_ICONERROR;
    QTest::newRow("9") << 9 << "T512" << 0 << MB_ICONERROR;
    QTest::newRow("10") << 10 << "T513" << 0 << MB_ICONERROR;
    QTest::newRow("11") << 11 << "" << int(lang_texts::EraseKeepsCopies) << MB_ICONERROR;
    QTest::newRow("12") << 12 << "" << Undefined << MB_ICONERROR;
    QTest::newRow("255") << 255 << "" << Undefined << MB_ICONERROR;
}

void TestMain::fehler() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, builtIn);
    QFETCH(unsigned, icon);
    TempAppDir Dir;
    MainWindow W;
    MessageBoxRecorder Boxes;
    if (builtIn != 0)
        text =
            QString::fromStdU16String(lang_texts::BuiltInProgramText(lang_texts::TextId(builtIn)));

    // Before a module was applied every code has its built-in text.
    W->Fehler(uint8_t(code));
    QCOMPARE(Boxes.Calls.size(), size_t(1));
    QVERIFY(!Boxes.Calls[0].Text.empty());
    if (builtIn != 0)
        QCOMPARE(QString::fromStdU16String(Boxes.Calls[0].Text), text);

    for (int Id : {500, 501, 502, 504, 506, 512, 513, 1525})
        lang_texts::SetLangMessage(Id, u"T" + QString::number(Id).toStdU16String());
    lang_texts::SetLangMessage(507, u"T507 %s");
    W->Fehler(uint8_t(code));
    QCOMPARE(Boxes.Calls.size(), size_t(2));
    const platform::MessageBoxCall &Box = Boxes.Calls[1];
    QCOMPARE(QString::fromStdU16String(Box.Text), text);
    QCOMPARE(Box.Caption, std::u16string(u"TERVUN Kestrum"));
    QCOMPARE(Box.Style, MB_OK | icon);
    QCOMPARE(Box.Owner, W.get());
}

void TestMain::formResize_data() {
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("client");
    QTest::newRow("900x600") << QSize(900, 600) << QSize(900, 600);
    QTest::newRow("1100x750") << QSize(1100, 750) << QSize(1100, 750);
    QTest::newRow("below the minimum") << QSize(700, 400) << QSize(900, 600);
}

void TestMain::formResize() {
    QFETCH(QSize, requested);
    QFETCH(QSize, client);
    TempAppDir Dir;
    MainWindow W;
    W->resize(requested);
    QTRY_COMPARE(W->size(), client);
    const int CW = client.width();
    const int CH = client.height();
    const int PW = CW - 226; // 674 at 900
    const int PH = CH - 136; // 464 at 600
    Ui::THauptfenster &F = W->form();

    QCOMPARE(F.IBG->geometry(), QRect(0, 0, CW, CH));
    QCOMPARE(F.IBG_header->geometry(), QRect(0, 0, CW, 100));
    QCOMPARE(F.ILogo_NS->geometry(), QRect(CW - 220, 34, 200, 22));  // 680 at 900
    QCOMPARE(F.IUpdateInfo->geometry(), QRect(CW - 87, 15, 47, 60)); // 813 at 900
    QCOMPARE(F.IInfo->geometry(), QRect(7, CH - 81, 180, 60));       // 519 at 600
    QCOMPARE(F.BEinstellungen->geometry(), QRect(7, CH - 141, 180, 50));
    QCOMPARE(F.LB_Einstellungen->geometry(), QRect(7, CH - 141, 180, 50));
    QCOMPARE(F.FramePanel->geometry(), QRect(200, 110, PW, PH));
    QCOMPARE(F.IBG_lo->geometry(), QRect(194, 104, 6, 6));
    QCOMPARE(F.IBG_mo->geometry(), QRect(200, 104, PW, 6));
    QCOMPARE(F.IBG_ro->geometry(), QRect(CW - 26, 104, 6, 6)); // 874 at 900
    QCOMPARE(F.IBG_l->geometry(), QRect(194, 110, 6, PH));
    QCOMPARE(F.IBG_lu->geometry(), QRect(194, 110 + PH, 6, 6)); // 574 at 600
    QCOMPARE(F.IBG_ru->geometry(), QRect(CW - 26, 110 + PH, 6, 6));
    QCOMPARE(F.IBG_r->geometry(), QRect(CW - 26, 110, 6, PH));
    QCOMPARE(F.IBG_mu->geometry(), QRect(200, 110 + PH, PW, 6));
    for (TFrame *Frame : Frames(W))
        QCOMPARE(Frame->size(), QSize(PW, PH));
    // The other side buttons and labels keep their places.
    QCOMPARE(F.BTervun->geometry(), QRect(7, 104, 180, 50));
    QCOMPARE(F.LB_TervunMSG->geometry(), QRect(7, 164, 180, 50));
    QCOMPARE(F.BPGen->geometry(), QRect(8, 284, 180, 50));
    QCOMPARE(F.ILogo->geometry(), QRect(20, 15, 464, 60));
    // Each frame's own layout ran for the new size.
    QCOMPARE(F.Frame_Version1->form().L_Version->width(), PW - 10);
}

void TestMain::sideMenuChange() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    SleepRecorder Pauses;
    struct Step {
        uint32_t Pause;
        TFrame *Frame;
        QRect Geometry;
        bool Hidden;
    };
    std::vector<Step> Steps;
    Pauses.OnSleep = [&](uint32_t Milliseconds) {
        // The frame that moves: the file frame until it is hidden, then the message frame.
        TFrame *Moving = F.Frame_Tervun1->isHidden() && !F.Frame_TervunMSG1->isHidden()
                             ? static_cast<TFrame *>(F.Frame_TervunMSG1)
                             : static_cast<TFrame *>(F.Frame_Tervun1);
        Steps.push_back({Milliseconds, Moving, Moving->geometry(), Moving->isHidden()});
    };

    QTest::mouseClick(F.LB_TervunMSG, Qt::LeftButton);

    std::vector<Step> Expected;
    for (int i = 1; i <= 7; ++i)
        Expected.push_back({10, F.Frame_Tervun1, QRect(90 * i, 0, 674 - 90 * i, 464), false});
    Expected.push_back({250, F.Frame_Tervun1, QRect(674, 0, 0, 464), true});
    for (int i = 1; i <= 9; ++i)
        Expected.push_back(
            {10, F.Frame_TervunMSG1, QRect(674 - 70 * i, 0, 70 * i - 1, 464), false});
    QCOMPARE(Steps.size(), Expected.size());
    for (size_t i = 0; i < Steps.size(); ++i) {
        QCOMPARE(Steps[i].Pause, Expected[i].Pause);
        QCOMPARE(Steps[i].Frame, Expected[i].Frame);
        QCOMPARE(Steps[i].Geometry, Expected[i].Geometry);
        QCOMPARE(Steps[i].Hidden, Expected[i].Hidden);
    }
    // While sliding in, the right edge stays at the panel's last pixel.
    for (size_t i = 8; i < Steps.size(); ++i)
        QCOMPARE(Steps[i].Geometry.right(), 673 - 1);

    QCOMPARE(F.Frame_TervunMSG1->geometry(), QRect(0, 0, 674, 464));
    QVERIFY(F.Frame_Tervun1->isHidden());
    QCOMPARE(F.Frame_Tervun1->geometry(), QRect(674, 0, 0, 464));
    QCOMPARE(Highlighted(W), (QList<bool>{false, true, false, false, false}));

    // The visible frame's label does nothing.
    Steps.clear();
    QTest::mouseClick(F.LB_TervunMSG, Qt::LeftButton);
    QVERIFY(Steps.empty());
    QCOMPARE(Highlighted(W), (QList<bool>{false, true, false, false, false}));

    // The next layout gives the hidden frame the panel's size again, not its left.
    W->resize(1000, 700);
    QTRY_COMPARE(F.Frame_Tervun1->size(), QSize(774, 564));
    QCOMPARE(F.Frame_Tervun1->x(), 674);
}

void TestMain::resizeDuringASlide() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    SleepRecorder Pauses;
    bool Resized = false;
    Pauses.OnSleep = [&](uint32_t Milliseconds) {
        // Early in the slide in, as the user drags the window's corner.
        if (Milliseconds == 10 && !Resized && !F.Frame_TervunMSG1->isHidden()) {
            Resized = true;
            W->resize(1000, 700);
        }
    };
    QTest::mouseClick(F.LB_TervunMSG, Qt::LeftButton);
    QVERIFY(Resized);
    QCOMPARE(F.FramePanel->size(), QSize(774, 564));
    QCOMPARE(F.Frame_TervunMSG1->geometry(), QRect(0, 0, 774, 564));
}

void TestMain::keysReachOnlyTheFrameOnScreen() {
    TypingWindow T(false);
    QVERIFY(T.Active);
    const MainWindow &W = T.W();
    Ui::THauptfenster &F = W->form();
    // Only the frame on screen opens a dialog.
    T.Dialogs.OnDialog = [](const FileDialogAnswers::Call &Call) {
        QVERIFY(Call.Owner != nullptr && Call.Owner->isVisible());
    };

    // As the window is first shown.
    QCOMPARE(W->focusWidget(), F.Frame_Tervun1->form().B_Quelldatei);
    TypeIntoWindow(W, F.Frame_Tervun1);
    QCOMPARE(T.Dialogs.Seen.size(), std::size_t(1));

    // The message frame: Space no longer opens the hidden file frame's dialog, the letters go
    // into the memo; once it has left, they no longer do.
    const std::vector<Slide> Slides = SixSlides(W, F.Frame_Einstellungen1);
    QPlainTextEdit *Memo = F.Frame_TervunMSG1->form().MNachricht;
    SlideRound(W, Slides, 0);
    QCOMPARE(T.Dialogs.Seen.size(), std::size_t(3)); // the erase frame's and the file frame's
    QVERIFY2(Memo->toPlainText().startsWith(" xyz"), qPrintable(Memo->toPlainText()));
    const QString MemoLeft = Memo->toPlainText();
    SlideRound(W, Slides, 0);
    QVERIFY2(Memo->toPlainText().startsWith(MemoLeft + " xyz"), qPrintable(Memo->toPlainText()));
}

void TestMain::keysAfterALanguageChange() {
    TypingWindow T(true);
    QVERIFY(T.Active);
    const MainWindow &W = T.W();
    Ui::THauptfenster &F = W->form();
    QComboBox *Languages = F.Frame_Einstellungen1->form().CB_Sprache;
    const std::vector<Slide> Slides = SixSlides(W, Languages);
    QTest::mouseClick(F.LB_Einstellungen, Qt::LeftButton);
    QCOMPARE(W->focusWidget(), Languages);
    // Each language chosen by the arrow keys, then every frame with its new captions.
    for (const auto &[Name, Language] :
         {std::pair{"English", QLocale::English}, std::pair{"Deutsch", QLocale::German}}) {
        const int Index = Languages->findText(Name);
        QVERIFY(Index >= 0);
        while (Languages->currentIndex() != Index)
            QTest::keyClick(W->windowHandle(),
                            Languages->currentIndex() < Index ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(lng_dll::LngDllState, uint8_t(3));
        QCOMPARE(QLocale().language(), Language);
        QCOMPARE(W->focusWidget(), Languages);
        SlideRound(W, Slides, 4);
    }
    QVERIFY(T.Boxes.Calls.empty());
}

void TestMain::sideMenuByKeyboard() {
    TypingWindow T(false);
    QVERIFY(T.Active);
    const MainWindow &W = T.W();
    Ui::THauptfenster &F = W->form();
    const std::vector<Slide> Slides = SixSlides(W, F.Frame_Einstellungen1);

    // Round from the file frame's first control: its other controls, then the side menu in its
    // order and the update logo, then the frame again.
    QWidget *Start = W->focusWidget();
    QList<QWidget *> Round;
    do {
        QTest::keyClick(W->windowHandle(), Qt::Key_Tab);
        Round << W->focusWidget();
    } while (Round.last() != Start && Round.size() < 100);
    const QList<QWidget *> Menu{F.LB_Tervun,        F.LB_TervunMSG, F.LB_Wipe,  F.LB_PGen,
                                F.LB_Einstellungen, F.IInfo,        F.ILogo_NS, Start};
    const qsizetype MenuAt = Round.indexOf(F.LB_Tervun);
    QVERIFY(MenuAt > 0);
    QCOMPARE(Round.mid(MenuAt), Menu);
    for (QWidget *Widget : Round.first(MenuAt))
        QVERIFY2(Inside(F.Frame_Tervun1, Widget), qPrintable(Widget->objectName()));

    // The focus shows on the entry.
    QVERIFY(TabTo(W, F.LB_Wipe));
    const QImage Focused = F.LB_Wipe->grab().toImage();
    QTest::keyClick(W->windowHandle(), Qt::Key_Tab);
    QVERIFY(F.LB_Wipe->grab().toImage() != Focused);

    // Space and Enter on an entry act as its click; round to the file frame again.
    for (std::size_t I = 1; I <= Slides.size(); ++I) {
        const std::size_t At = I % Slides.size();
        const Slide &S = Slides[At];
        QVERIFY2(TabTo(W, S.Label), qPrintable(S.Label->objectName()));
        QTest::keyClick(W->windowHandle(), I % 2 != 0 ? Qt::Key_Space : Qt::Key_Return);
        for (const Slide &Other : Slides)
            QCOMPARE(Other.Frame->isHidden(), Other.Frame != S.Frame);
        QList<bool> Expected{false, false, false, false, false};
        if (At < std::size_t(Expected.size()))
            Expected[qsizetype(At)] = true;
        QCOMPARE(Highlighted(W), Expected);
        QCOMPARE(W->focusWidget(), S.First);
    }
    // On the entry of the frame on screen, as a click there: nothing.
    T.Pauses.Sleeps.clear();
    QVERIFY(TabTo(W, F.LB_Tervun));
    QTest::keyClick(W->windowHandle(), Qt::Key_Space);
    QVERIFY(T.Pauses.Sleeps.empty());
    QCOMPARE(W->focusWidget(), F.LB_Tervun);
    QVERIFY(T.Boxes.Calls.empty());

    // A click of the mouse leaves the keyboard where it is.
    QWidget *Source = F.Frame_Tervun1->form().B_Quelldatei;
    Source->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(F.LB_Tervun, Qt::LeftButton);
    QTest::mouseClick(F.ILogo_NS, Qt::LeftButton);
    QCOMPARE(W->focusWidget(), Source);

    // The update logo asks its question on Enter as on a click.
    lang_texts::SetLangMessage(508, u"Webseite öffnen?");
    T.Boxes.Calls.clear();
    QVERIFY(TabTo(W, F.ILogo_NS));
    QTest::keyClick(W->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(T.Boxes.Calls[0].Text, std::u16string(u"Webseite öffnen?"));
}

void TestMain::framesByCtrlPageDown() {
    TypingWindow T(false);
    QVERIFY(T.Active);
    const MainWindow &W = T.W();
    Ui::THauptfenster &F = W->form();
    const std::vector<Slide> Slides = SixSlides(W, F.Frame_Einstellungen1);
    struct Keys {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Step;
    };
    // Ctrl+Shift+Tab comes as Backtab with both modifiers.
    const Keys Cases[] = {{Qt::Key_PageDown, Qt::ControlModifier, 1},
                          {Qt::Key_PageUp, Qt::ControlModifier, -1},
                          {Qt::Key_Tab, Qt::ControlModifier, 1},
                          {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1}};
    const auto Count = int(Slides.size());
    for (const Keys &K : Cases) {
        // Six times round, from the file frame back to it, each time from the control that took
        // the keyboard when the frame came in.
        int At = 0;
        for (int I = 0; I < Count; ++I) {
            QTest::keyClick(W->windowHandle(), K.Key, K.Modifiers);
            At = (At + K.Step + Count) % Count;
            const Slide &S = Slides[std::size_t(At)];
            for (const Slide &Other : Slides)
                QCOMPARE(Other.Frame->isHidden(), Other.Frame != S.Frame);
            QCOMPARE(W->focusWidget(), S.First);
        }
    }

    // Locked with the side menu during a long operation.
    T.Pauses.Sleeps.clear();
    W->EnableButtons(false);
    QTest::keyClick(W->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    QVERIFY(F.Frame_TervunMSG1->isHidden());
    QVERIFY(T.Pauses.Sleeps.empty());
    W->EnableButtons(true);

    // Dropped while a slide runs: one slide out and one in.
    T.Pauses.Sleeps.clear();
    int During = 0;
    T.Pauses.OnSleep = [&](uint32_t) {
        if (During++ == 0)
            QTest::keyClick(W->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    };
    QTest::keyClick(W->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    QVERIFY(!F.Frame_TervunMSG1->isHidden());
    QCOMPARE(T.Pauses.Sleeps.size(), std::size_t(7 + 1 + 9));
}

// Through the accessibility tree on every frame, in German and in English: every control that
// takes the keyboard has a name, and every control that shows only a picture has a hint that
// says the same.
void TestMain::everyControlIsNamed() {
    TypingWindow T(true);
    QVERIFY(T.Active);
    const MainWindow &W = T.W();
    Ui::THauptfenster &F = W->form();
    F.IUpdateInfo->show(); // as after an update was found
    QToolButton *Clipboard = F.Frame_PGen1->form().SB_Clipboard;
    QString GermanHint;
    for (const char *Module : {"lng.german.so", "lng.english.so"}) {
        lang_texts::LoadLanguage(Module);
        QCOMPARE(lng_dll::LngDllState, uint8_t(3));
        for (int I = 0; I < 6; ++I) {
            QTest::keyClick(W->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
            QList<QObject *> Focusable;
            QStringList Unnamed;
            FocusableControls(QAccessible::queryAccessibleInterface(W.get()), Focusable, Unnamed);
            QVERIFY2(Unnamed.isEmpty(), qPrintable(Unnamed.join(u' ')));
            // The tree holds every control that Tab reaches.
            for (QWidget *Widget : W->findChildren<QWidget *>())
                if ((Widget->focusPolicy() & Qt::TabFocus) && Widget->isVisible() &&
                    Widget->isEnabled() && Widget->focusProxy() == nullptr)
                    QVERIFY2(Focusable.contains(Widget), qPrintable(Widget->objectName()));
        }
        for (QWidget *Picture :
             std::initializer_list<QWidget *>{F.IInfo, F.ILogo_NS, F.IUpdateInfo, Clipboard}) {
            QVERIFY2(!Picture->toolTip().isEmpty(), qPrintable(Picture->objectName()));
            QCOMPARE(QAccessible::queryAccessibleInterface(Picture)->text(QAccessible::Name),
                     Picture->toolTip());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(F.LB_Wipe)->role(), QAccessible::Button);
        if (GermanHint.isEmpty())
            GermanHint = Clipboard->toolTip();
    }
    // The hint follows the language.
    QVERIFY(Clipboard->toolTip() != GermanHint);
}

void TestMain::sideMenuHighlightAndHover() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    SleepRecorder Pauses; // no real pauses

    struct Case {
        TLabel *Label;
        TFrame *Frame;
        int Button;
    };
    const Case Cases[] = {{F.LB_Wipe, F.Frame_Wipe1, 2},
                          {F.LB_PGen, F.Frame_PGen1, 3},
                          {F.LB_Einstellungen, F.Frame_Einstellungen1, 4},
                          {F.LB_Tervun, F.Frame_Tervun1, 0}};
    for (const Case &C : Cases) {
        QTest::mouseClick(C.Label, Qt::LeftButton);
        QList<bool> Expected{false, false, false, false, false};
        Expected[C.Button] = true;
        QCOMPARE(Highlighted(W), Expected);
        for (TFrame *Frame : Frames(W))
            QCOMPARE(Frame->isHidden(), Frame != C.Frame);
    }

    // Hover over another label highlights its button until the mouse leaves.
    Hover(F.LB_Wipe, true);
    QCOMPARE(Highlighted(W), (QList<bool>{true, false, true, false, false}));
    Hover(F.LB_Wipe, false);
    QCOMPARE(Highlighted(W), (QList<bool>{true, false, false, false, false}));
    // Leaving the visible frame's label keeps its highlight.
    Hover(F.LB_Tervun, true);
    Hover(F.LB_Tervun, false);
    QCOMPARE(Highlighted(W), (QList<bool>{true, false, false, false, false}));

    // The info icon shows the version frame and leaves no button highlighted.
    QTest::mouseClick(F.IInfo, Qt::LeftButton);
    QVERIFY(!F.Frame_Version1->isHidden());
    QVERIFY(F.Frame_Tervun1->isHidden());
    QCOMPARE(Highlighted(W), (QList<bool>{false, false, false, false, false}));
    Hover(F.LB_Tervun, true);
    Hover(F.LB_Tervun, false);
    QCOMPARE(Highlighted(W), (QList<bool>{false, false, false, false, false}));
    // Again while it is visible: nothing happens.
    Pauses.Sleeps.clear();
    QTest::mouseClick(F.IInfo, Qt::LeftButton);
    QVERIFY(Pauses.Sleeps.empty());
}

void TestMain::enableButtons() {
    TempAppDir Dir;
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    SleepRecorder Pauses;
    MessageBoxRecorder Boxes;
    ShellRecorder Shell;
    F.IUpdateInfo->show(); // as after an update was found

    const QList<QWidget *> Locked{F.LB_Einstellungen, F.LB_Tervun, F.LB_TervunMSG, F.LB_Wipe,
                                  F.LB_PGen,          F.ILogo_NS,  F.IInfo};
    W->EnableButtons(false);
    W->EnableButtons(false);
    for (QWidget *Widget : Locked)
        QVERIFY2(!Widget->isEnabled(), qPrintable(Widget->objectName()));
    QVERIFY(F.IUpdateInfo->isEnabled());
    for (TImage *Button : SideButtons(W))
        QVERIFY(Button->isEnabled());

    // A locked label does not change the frame; the update icon still answers.
    QTest::mouseClick(F.LB_Wipe, Qt::LeftButton);
    QVERIFY(F.Frame_Wipe1->isHidden());
    QVERIFY(Pauses.Sleeps.empty());
    QTest::mouseClick(F.IUpdateInfo, Qt::LeftButton);
    QCOMPARE(Boxes.Calls.size(), size_t(1));

    // Set, not counted: one call enables all seven again.
    W->EnableButtons(true);
    for (QWidget *Widget : Locked)
        QVERIFY(Widget->isEnabled());
}

void TestMain::updateLogo_data() {
    QTest::addColumn<bool>("updater");
    QTest::addColumn<bool>("viaUpdateIcon");
    QTest::addColumn<int>("answer");
    QTest::newRow("no updater, yes") << false << false << IDYES;
    QTest::newRow("no updater, no") << false << false << IDNO;
    QTest::newRow("no updater, yes, update icon") << false << true << IDYES;
    QTest::newRow("updater, yes") << true << false << IDYES;
    QTest::newRow("updater, no") << true << false << IDNO;
    QTest::newRow("updater, yes, update icon") << true << true << IDYES;
}

void TestMain::updateLogo() {
    QFETCH(bool, updater);
    QFETCH(bool, viaUpdateIcon);
    QFETCH(int, answer);
    TempAppDir Dir;
    if (updater)
        Dir.writeFile("Updater", "#!/bin/sh\n");
    else
        Dir.makeFolder("Updater"); // a folder is no updater
    lang_texts::SetLangMessage(508, u"Webseite öffnen?");
    lang_texts::SetLangMessage(509, u"Updater starten?");
    MainWindow W;
    MessageBoxRecorder Boxes;
    Boxes.queueAnswer(answer);
    ShellRecorder Shell;
    bool OpenAtStart = true;
    QString ClipboardAtStart;
    Shell.OnCall = [&](const platform::ShellCall &) {
        OpenAtStart = W->isVisible();
        ClipboardAtStart = QGuiApplication::clipboard()->text();
    };
    QGuiApplication::clipboard()->setText("geheim");
    Ui::THauptfenster &F = W->form();
    TImage *Icon = viaUpdateIcon ? F.IUpdateInfo : F.ILogo_NS;
    Icon->show();
    QTest::mouseClick(Icon, Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), size_t(1));
    const platform::MessageBoxCall &Box = Boxes.Calls[0];
    QCOMPARE(Box.Text, std::u16string(updater ? u"Updater starten?" : u"Webseite öffnen?"));
    QCOMPARE(Box.Caption, std::u16string(u"TERVUN Kestrum"));
    QCOMPARE(Box.Style, MB_YESNO | MB_ICONQUESTION);
    QCOMPARE(Box.Owner, W.get());

    if (answer == IDNO) {
        QVERIFY(Shell.Calls.empty());
        QVERIFY(W->isVisible());
        return;
    }
    QCOMPARE(Shell.Calls.size(), size_t(1));
    if (updater) {
        QCOMPARE(Shell.Calls[0].Action, platform::ShellAction::StartProgram);
        QCOMPARE(Shell.Calls[0].Target, Dir.path() + "Updater");
        // The window had closed, and emptied the clipboard, before the updater started.
        QVERIFY(!OpenAtStart);
        QCOMPARE(ClipboardAtStart, QString());
    } else {
        QCOMPARE(Shell.Calls[0].Action, platform::ShellAction::OpenUrl);
        QCOMPARE(Shell.Calls[0].Target, std::string("http://tervun.example/?page_id=2#update"));
        QVERIFY(OpenAtStart);
    }
}

// An updater of the user's own (so that where it lies alone decides) in a folder of downloads
// the program was started from, or in the launcher's folder of links: after Yes it has not run,
// and the question was the web page's. In the program's folder one runs, unless others may
// write it.
void TestMain::updaterFromTheProgramFolderOnly_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("runs");
    QTest::newRow("working folder") << "work" << false;
    QTest::newRow("launcher's folder") << "launcher" << false;
    QTest::newRow("program folder, writable by others") << "writable" << false;
    QTest::newRow("program folder") << "program" << true;
}

void TestMain::updaterFromTheProgramFolderOnly() {
    QFETCH(QString, where);
    QFETCH(bool, runs);
    TempAppDir Work;
    ProgramFolder Program;
    const std::string German = Program.installModule(LanguageModulePath("german"), "lng.german.so");
    const bool InWork = where == "work" || where == "launcher";
    if (where == "launcher")
        QCOMPARE(::symlink(German.c_str(), (Work.path() + "lng.german.so").c_str()), 0);
    const std::string Updater = (InWork ? Work.path() : Program.path()) + "Updater";
    const std::string Marker = Updater + ".ran";
    std::ofstream(Updater) << "#!/bin/sh\necho ran >\"$0.ran\"\n";
    QCOMPARE(::chmod(Updater.c_str(), where == "writable" ? 0777 : 0755), 0);

    MainWindow W;
    MessageBoxRecorder Boxes;
    Boxes.queueAnswer(IDYES);
    ShellRecorder Shell;
    // A program the window starts runs to its end here, so that its marker is there at once.
    Shell.OnCall = [](const platform::ShellCall &Call) {
        if (Call.Action == platform::ShellAction::StartProgram)
            QProcess::execute(QString::fromStdString(Call.Target), {});
    };
    QTest::mouseClick(W->form().ILogo_NS, Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), size_t(1));
    QCOMPARE(QString::fromStdU16String(Boxes.Calls[0].Text),
             ModuleText(LanguageModulePath("german"), runs ? 509 : 508));
    QCOMPARE(Shell.Calls.size(), size_t(1));
    QCOMPARE(Shell.Calls[0].Action,
             runs ? platform::ShellAction::StartProgram : platform::ShellAction::OpenUrl);
    QCOMPARE(std::filesystem::exists(Marker), runs);
    QCOMPARE(W->isVisible(), !runs);
}

void TestMain::updateCheckAtStart_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("shown");
    QTest::newRow("newer") << QByteArray("[UPDATEFILES]\r\nUpdater;1.0\r\n") << true;
    QTest::newRow("not newer") << QByteArray("[UPDATEFILES]\r\nUpdater;0.0\r\n") << false;
    QTest::newRow("no list") << QByteArray("Not Found") << false;
}

void TestMain::updateCheckAtStart() {
    QFETCH(QByteArray, list);
    QFETCH(bool, shown);
    LoopbackHttpServer Server;
    Server.serve(list.toStdString());
    const UpdateServerScope Scope(Server.url());
    TempAppDir Dir;
    lang_texts::SetLangMessage(508, u"Webseite öffnen?");
    MainWindow W;
    Ui::THauptfenster &F = W->form();
    QCOMPARE(Server.requests().size(), size_t(1));
    QCOMPARE(F.IUpdateInfo->isVisible(), shown);
    if (!shown)
        return;

    // The icon offers what the update logo offers.
    MessageBoxRecorder Boxes;
    ShellRecorder Shell;
    QTest::mouseClick(F.IUpdateInfo, Qt::LeftButton);
    QCOMPARE(Boxes.Calls.size(), size_t(1));
    QCOMPARE(Boxes.Calls[0].Text, std::u16string(u"Webseite öffnen?"));
    QCOMPARE(Boxes.Calls[0].Style, MB_YESNO | MB_ICONQUESTION);
    QVERIFY(Shell.Calls.empty());
}

// The versions compared are those of the program's folder: a newer engine lying in the working
// folder neither hides the update icon nor shows it.
void TestMain::updateCheckReadsTheProgramFolder_data() {
    QTest::addColumn<bool>("engine"); // the program's folder holds the engine
    QTest::addColumn<QByteArray>("listed");
    QTest::addColumn<bool>("shown");
    const auto Version = [](int Build) {
        return QByteArray::number(TERVUN_VERSION_MAJOR) + '.' +
               QByteArray::number(TERVUN_VERSION_MINOR) + '.' +
               QByteArray::number(TERVUN_VERSION_RELEASE) + '.' + QByteArray::number(Build);
    };
    QTest::newRow("listed newer than the program's")
        << true << Version(TERVUN_VERSION_BUILD + 1) << true;
    QTest::newRow("listed as the program's") << true << Version(TERVUN_VERSION_BUILD) << false;
    QTest::newRow("none in the program's folder") << false << Version(TERVUN_VERSION_BUILD) << true;
}

void TestMain::updateCheckReadsTheProgramFolder() {
    QFETCH(bool, engine);
    QFETCH(QByteArray, listed);
    QFETCH(bool, shown);
    LoopbackHttpServer Server;
    Server.serve("[UPDATEFILES]\r\ntervun.so;" + listed.toStdString() + "\r\n");
    const UpdateServerScope Scope(Server.url());
    TempAppDir Work;
    const std::string Newer = Work.path() + "tervun.so";
    WriteNewerCopy(TERVUN_ENGINE_MODULE, Newer);
    QCOMPARE(update_check::GetFileVersion(Newer).Major, uint32_t(TERVUN_VERSION_MAJOR + 1));
    ProgramFolder Program;
    if (engine)
        Program.installModule(TERVUN_ENGINE_MODULE, "tervun.so");
    // Not shown, so the engine is not loaded.
    MainWindow W(false);
    QCOMPARE(Server.requests().size(), size_t(1));
    QCOMPARE(!W->form().IUpdateInfo->isHidden(), shown);
}

void TestMain::closingEmptiesTheClipboard() {
    TempAppDir Dir;
    MainWindow W;
    QClipboard *Clipboard = QGuiApplication::clipboard();
    Clipboard->setText("Passwort");
    // The selection too, where the platform has one (X11; not the offscreen platform).
    const bool Selection = Clipboard->supportsSelection();
    if (Selection) {
        Clipboard->setText("Klartext", QClipboard::Selection);
        QTRY_VERIFY(Clipboard->ownsSelection());
    }
    QVERIFY(W->close());
    QCOMPARE(Clipboard->text(), QString());
    if (Selection)
        QTRY_COMPARE(Clipboard->text(QClipboard::Selection), QString());
    // Also when the program never put anything there.
    QVERIFY(W->close());
    QCOMPARE(Clipboard->text(), QString());
}

void TestMain::unreadableStartDirectory() {
    MessageBoxRecorder Boxes;
    QVERIFY(StartDirectoryUsable());
    QVERIFY(Boxes.Calls.empty());

    // Started in a folder that was deleted meanwhile; before any module the system's language
    // decides, German for German, English for any other.
    const QLocale Before;
    for (QLocale::Language Language : {QLocale::German, QLocale::English, QLocale::French}) {
        QLocale::setDefault(QLocale(Language));
        QTemporaryDir Parent;
        const std::string Gone = Parent.path().toStdString() + "/gone";
        QVERIFY(::mkdir(Gone.c_str(), 0700) == 0);
        WorkingDirectory Inside(Gone.c_str());
        QVERIFY(::rmdir(Gone.c_str()) == 0);
        QVERIFY(!StartDirectoryUsable());
    }
    QLocale::setDefault(Before);
    QCOMPARE(Boxes.Calls.size(), 3u);
    for (const platform::MessageBoxCall &Call : Boxes.Calls) {
        QVERIFY(Call.Owner == nullptr);
        QCOMPARE(Call.Style, MB_OK | MB_ICONERROR);
        QCOMPARE(Call.Caption, std::u16string(u"TERVUN Kestrum"));
    }
    QVERIFY(QString::fromStdU16String(Boxes.Calls[0].Text).startsWith("Der aktuelle Ordner"));
    for (std::size_t I : {1u, 2u})
        QVERIFY(QString::fromStdU16String(Boxes.Calls[I].Text)
                    .startsWith("The current folder cannot be read"));
}

QTEST_MAIN(TestMain)
#include "tst_hauptfenster.moc"
