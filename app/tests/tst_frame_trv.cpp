// The file frame: the target proposal, the file dialogs, encrypting and decrypting through the
// real crypt engine, progress, abort, the result messages, the control states, the settings
// dialog and the layout.
#include "frames/frame_trv.h"

#include "frames/frame_trvmsg.h"
#include "logic/lang_texts.h"
#include "modules/tervun_dll.h"
#include "tests/support/test_support.h"
#include "ui_frame_trv.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <iterator>
#include <stdexcept>

using namespace testsupport;
using platform::MB_ICONERROR;
using platform::MB_ICONINFORMATION;
using platform::MB_OK;

namespace {

// Converts the UTF-16 texts of message boxes and engine records, so QCOMPARE can check them
// against QString literals.
QString Q(const std::u16string &Text) {
    return QString::fromStdU16String(Text);
}

// Returns an empty string when the file cannot be opened. A missing target therefore compares as
// empty rather than failing here.
std::string ReadFile(const std::string &Path) {
    QFile File(QString::fromStdString(Path));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return File.readAll().toStdString();
}

// Produces repeatable content of the given size that is not a run of one value. Each byte is the
// top 8 bits of the next step of a 32-bit linear congruential sequence.
std::string Pattern(std::size_t Size) {
    std::string Bytes(Size, '\0');
    uint32_t X = 0x12345678u;
    for (char &Byte : Bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the step has no overflow.
        X = X * 1664525u + 1013904223u;
        Byte = char(X >> 24);
    }
    return Bytes;
}

// Lists the sorted file names, hidden files included. Any file an aborted run leaves behind
// therefore changes the list.
QStringList FilesIn(const TempAppDir &Dir) {
    return QDir(QString::fromStdString(Dir.path()))
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The enabled state of the frame's controls and the side menu, in a fixed order.
struct ControlStates {
    // The abort button is kept apart from the rest because it is the one control enabled only
    // while working.
    bool Abort;
    QList<bool> Frame; // the five buttons and the two edits
    // The seven side entries, in the order StatesOf reads them.
    QList<bool> SideMenu;
    // The defaulted comparison checks Abort and then both lists element by element, so a mismatch
    // anywhere fails QCOMPARE.
    bool operator==(const ControlStates &) const = default;
};

// Reads the seven frame controls and the seven side entries in a fixed order, so two snapshots
// compare as wholes.
ControlStates StatesOf(const MainWindow &W) {
    const Ui::TFrame_Tervun &F = W->form().Frame_Tervun1->form();
    const Ui::THauptfenster &M = W->form();
    ControlStates S;
    S.Abort = F.B_Abbruch->isEnabled();
    for (QWidget *Control : std::initializer_list<QWidget *>{
             F.B_Quelldatei, F.B_Zieldatei, F.B_Kodieren, F.B_Dekodieren, F.B_Einstellungen,
             F.E_Quelldatei, F.E_Zieldatei})
        S.Frame << Control->isEnabled();
    for (QWidget *Control :
         std::initializer_list<QWidget *>{M.LB_Einstellungen, M.LB_Tervun, M.LB_TervunMSG,
                                          M.LB_Wipe, M.LB_PGen, M.ILogo_NS, M.IInfo})
        S.SideMenu << Control->isEnabled();
    return S;
}

// Idle enables everything except the abort button; Working is its exact inverse.
const ControlStates Idle{false, QList<bool>(7, true), QList<bool>(7, true)};
const ControlStates Working{true, QList<bool>(7, false), QList<bool>(7, false)};

// Copies the module built for the tests into the temporary folder under the engine's file name.
// QFile::copy returns false when it cannot copy, including when the target already exists.
bool InstallRealEngine(const TempAppDir &Dir) {
    const QString Target = QString::fromStdString(Dir.path() + tervun_dll::EngineFileName());
    return QFile::copy(QStringLiteral(TERVUN_ENGINE_MODULE), Target);
}

// The frame's record with passphrases and the fast key derivation, as the settings dialog
// would leave it.
void SetPassphrases(TFrame_Tervun &Frame, const std::string &First, const std::string &Second) {
    Frame.EngineDataPAS.Passphrase1 = First;
    Frame.EngineDataPAS.Passphrase2 = Second;
    Frame.EngineDataPAS.EngineParam2 = 1;
}

// Sets the chunk size of the loaded tests' build of the engine for the scope's length.
struct SmallChunks {
    using SetChunk = void (*)(uint32_t);
    void *Handle = nullptr;
    SetChunk Set = nullptr;
    // RTLD_NOLOAD returns a handle only for a module that is already loaded. This must therefore
    // run after the main window has loaded the engine; otherwise Set stays null.
    SmallChunks(const TempAppDir &Dir, uint32_t Bytes) {
        const std::string Path = Dir.path() + tervun_dll::EngineFileName();
        // The handle adds a reference, which the destructor's dlclose drops again.
        Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (Handle != nullptr)
            Set = reinterpret_cast<SetChunk>(dlsym(Handle, "TervunTestSetChunkBytes"));
        if (Set != nullptr)
            Set(Bytes);
    }
    // Passes 0 to the same entry before the reference is dropped.
    ~SmallChunks() {
        if (Set != nullptr)
            Set(0);
        if (Handle != nullptr)
            dlclose(Handle);
    }
};

} // namespace

// Fails the test at once if the engine module cannot be copied in, so nothing later runs without
// it.
#define REQUIRE_REAL_ENGINE(Dir) QVERIFY(InstallRealEngine(Dir))

class TestFrameTervun : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so language messages set by one test, such as 500 or 510, do
    // not reach the next.
    void init() { lang_texts::ClearLangMessages(); }

    void proposeTargetName_data();
    void proposeTargetName();
    void dialogsAsDesigned();
    void realFileDialogs();
    void sourceAndTargetChoice();
    void exceptionInAFileChoice_data();
    void exceptionInAFileChoice();
    void frameResize_data();
    void frameResize();
    void engineNotReady_data();
    void engineNotReady();
    void progressFill();
    void namesRefusedBeforeTheEngine_data();
    void namesRefusedBeforeTheEngine();
    void encryptThenDecrypt();
    void engineErrorShowsTheEngineText();
    void abortDuringALargeFile();
    void settingsDialogCopyBack();
    void settingsDialogWithTheMainWindowDisabled();
};

// A case-insensitive ".trv" at the end is removed; any other name gets ".trv" appended.
void TestFrameTervun::proposeTargetName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("lower case") << "/daten/a.trv"
                                << "/daten/a";
    QTest::newRow("capitals") << "/daten/Bericht.TRV"
                              << "/daten/Bericht";
    QTest::newRow("mixed case") << "/daten/a.TrV"
                                << "/daten/a";
    QTest::newRow("other extension") << "/daten/a.txt"
                                     << "/daten/a.txt.trv";
    // Only the last suffix is removed, so "a.trv.trv" gives "a.trv".
    QTest::newRow("twice") << "/daten/a.trv.trv"
                           << "/daten/a.trv";
    // The dot is part of the suffix, so "atrv" does not match and gets ".trv" appended.
    QTest::newRow("no dot") << "/daten/atrv"
                            << "/daten/atrv.trv";
    QTest::newRow("trv inside") << "/daten/a.trvx"
                                << "/daten/a.trvx.trv";
    // The name is exactly the four-character suffix, so removing it leaves nothing.
    QTest::newRow("only the extension") << ".trv"
                                        << "";
    QTest::newRow("shorter than four") << "trv"
                                       << "trv.trv";
    QTest::newRow("empty") << ""
                           << ".trv";
    // Multi-byte UTF-8 characters before the suffix do not disturb its match.
    QTest::newRow("non-ASCII name") << "/daten/Größe.TRV"
                                    << "/daten/Größe";
    QTest::newRow("non-ASCII before .txt") << "/daten/Übersicht.txt"
                                           << "/daten/Übersicht.txt.trv";
}

void TestFrameTervun::proposeTargetName() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    // The function takes a std::string, so the name passes as UTF-8 in both directions.
    QCOMPARE(QString::fromStdString(frame_trv::ProposeTargetName(source.toStdString())), target);
}

void TestFrameTervun::dialogsAsDesigned() {
    // A frame without a main window is enough to read the dialog settings and the form.
    TFrame_Tervun Frame;
    QCOMPARE(Frame.OpenFile.mode(), platform::FileDialog::Mode::Open);
    QCOMPARE(Frame.OpenFile.Title, "TERVUN - Quelldatei angeben");
    QCOMPARE(Frame.OpenFile.Filter,
             QStringList({"Alle (*)", "Anwendung (.exe) (*.exe)", "Bibliothek (.dll) (*.dll)",
                          "Tervun (.trv) (*.trv)"}));
    QCOMPARE(Frame.OpenFile.InitialDir, "/");
    QCOMPARE(Frame.OpenFile.DefaultExt, "");
    QCOMPARE(Frame.SaveFile.mode(), platform::FileDialog::Mode::Save);
    QCOMPARE(Frame.SaveFile.Title, "TERVUN - Zieldatei angeben");
    QCOMPARE(Frame.SaveFile.Filter, QStringList({"Alle (*)", "Tervun (.trv) (*.trv)"}));
    QCOMPARE(Frame.SaveFile.InitialDir, "/");
    QCOMPARE(Frame.SaveFile.DefaultExt, ".trv");

    const Ui::TFrame_Tervun &F = Frame.form();
    QCOMPARE(F.B_Quelldatei->text(), "&Quelldatei");
    QCOMPARE(F.B_Zieldatei->text(), "&Zieldatei");
    QCOMPARE(F.B_Kodieren->text(), "&Kodieren");
    QCOMPARE(F.B_Dekodieren->text(), "&Dekodieren");
    QCOMPARE(F.B_Einstellungen->text(), "&Einstellungen");
    QCOMPARE(F.B_Abbruch->text(), "&Abbruch");
    QCOMPARE(F.E_Quelldatei->x(), 145);
    QCOMPARE(F.E_Zieldatei->x(), 144);
    QCOMPARE(F.IProgressbar->size(), QSize(500, 16));
    // The fill sits at the bar's position with a width of 0.
    QCOMPARE(F.IProgress->geometry(), QRect(F.IProgressbar->pos(), QSize(0, 16)));
    QCOMPARE(F.B_Abbruch->width(), 130);
    QVERIFY(!F.B_Abbruch->isEnabled());
    QVERIFY(F.L_Time->isHidden());
    // The one-second timer exists but does not run while the frame is idle.
    QVERIFY(!Frame.CryptTimer->isActive());
    QCOMPARE(Frame.CryptTimer->interval(), 1000);

    // The tab order of the form.
    const QList<QWidget *> Order = {F.B_Quelldatei,    F.E_Quelldatei, F.B_Zieldatei,
                                    F.E_Zieldatei,     F.B_Kodieren,   F.B_Dekodieren,
                                    F.B_Einstellungen, F.B_Abbruch};
    // Walks the focus chain from each control, skipping every widget without Qt::TabFocus, and
    // expects the next listed control.
    for (qsizetype i = 0; i + 1 < Order.size(); ++i) {
        QWidget *Next = Order[i]->nextInFocusChain();
        while (!(Next->focusPolicy() & Qt::TabFocus))
            Next = Next->nextInFocusChain();
        QCOMPARE(Next, Order[i + 1]);
    }
}

void TestFrameTervun::realFileDialogs() {
    // Without the seam the frame's settings reach a real Qt dialog.
    TempAppDir Dir;
    Dir.writeFile("Brief.TXT", "x");
    const QString Source = QString::fromStdString(Dir.path() + "Brief.TXT");
    TFrame_Tervun Frame;
    Frame.show();
    // Waits until the frame is on screen before dialogs are opened from its buttons.
    QVERIFY(QTest::qWaitForWindowExposed(&Frame));

    struct Seen {
        QString Title;
        QStringList Filters;
        QString Folder;
        QStringList Selected;
        QString Suffix;
        QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
        bool Overwrite = true;
    } Open, Save;
    // Queues a zero-delay single shot before the click. It runs inside the modal dialog's own
    // event loop, records what the dialog shows, and then selects and accepts Choice, or rejects
    // the dialog when Choice is empty. Into is captured by reference; Open and Save live to the
    // end of the test.
    auto Answer = [](Seen &Into, const QString &Choice) {
        QTimer::singleShot(0, [&Into, Choice] {
            auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(Dialog != nullptr);
            Into = {Dialog->windowTitle(),
                    Dialog->nameFilters(),
                    Dialog->directory().path(),
                    Dialog->selectedFiles(),
                    Dialog->defaultSuffix(),
                    Dialog->acceptMode(),
                    !Dialog->testOption(QFileDialog::DontConfirmOverwrite)};
            if (Choice.isEmpty()) {
                Dialog->reject();
            } else {
                Dialog->selectFile(Choice);
                static_cast<QDialog *>(Dialog)->accept();
            }
        });
    };

    Answer(Open, Source);
    QTest::mouseClick(Frame.form().B_Quelldatei, Qt::LeftButton);
    QCOMPARE(Open.Title, "TERVUN - Quelldatei angeben");
    QCOMPARE(Open.Filters, Frame.OpenFile.Filter);
    QCOMPARE(Open.Folder, "/");
    QCOMPARE(Open.Mode, QFileDialog::AcceptOpen);
    QCOMPARE(Frame.form().E_Quelldatei->text(), Source);
    // A ".TXT" source does not match ".trv", so the proposal appends the suffix.
    QCOMPARE(Frame.form().E_Zieldatei->text(), Source + ".trv");

    // The target dialog opens on the proposal, in its folder; cancelled, nothing changes.
    Answer(Save, QString());
    QTest::mouseClick(Frame.form().B_Zieldatei, Qt::LeftButton);
    QCOMPARE(Save.Title, "TERVUN - Zieldatei angeben");
    QCOMPARE(Save.Filters, Frame.SaveFile.Filter);
    // directory().path() has no trailing separator, while Dir.path() ends with one.
    QCOMPARE(Save.Folder + "/", QString::fromStdString(Dir.path()));
    QCOMPARE(Save.Selected.value(0), Source + ".trv");
    QCOMPARE(Save.Suffix, "trv");
    QCOMPARE(Save.Mode, QFileDialog::AcceptSave);
    // The dialog itself does not ask before overwriting.
    QVERIFY(!Save.Overwrite);
    QCOMPARE(Frame.form().E_Zieldatei->text(), Source + ".trv");
}

void TestFrameTervun::sourceAndTargetChoice() {
    TFrame_Tervun Frame;
    Ui::TFrame_Tervun &F = Frame.form();
    F.E_Quelldatei->setText("vorher.txt");
    F.E_Zieldatei->setText("vorher.ziel");
    // A distinct value shows whether choosing a source sets the save dialog's starting name.
    Frame.SaveFile.FileName = "vorher.dialog";
    // Answers are consumed in order, one per dialog, and Seen records every call.
    FileDialogAnswers Dialogs;

    // Cancelled: nothing changes.
    Dialogs.answer("");
    QTest::mouseClick(F.B_Quelldatei, Qt::LeftButton);
    QCOMPARE(Dialogs.Seen.size(), 1u);
    QCOMPARE(Dialogs.Seen[0].Mode, platform::FileDialog::Mode::Open);
    QCOMPARE(Dialogs.Seen[0].Owner, &Frame);
    QCOMPARE(F.E_Quelldatei->text(), "vorher.txt");
    QCOMPARE(F.E_Zieldatei->text(), "vorher.ziel");
    QCOMPARE(Frame.SaveFile.FileName, "vorher.dialog");

    // Chosen: the target is proposed and the target dialog will open on it.
    Dialogs.answer("/daten/Bericht.TRV");
    QTest::mouseClick(F.B_Quelldatei, Qt::LeftButton);
    QCOMPARE(F.E_Quelldatei->text(), "/daten/Bericht.TRV");
    QCOMPARE(F.E_Zieldatei->text(), "/daten/Bericht");
    // The proposal also becomes the save dialog's starting name, as Seen[2] confirms below.
    QCOMPARE(Frame.SaveFile.FileName, "/daten/Bericht");

    // The target dialog: confirming replaces only the target edit; cancelling changes nothing.
    Dialogs.answer("/daten/anders.bin");
    Dialogs.answer("");
    QTest::mouseClick(F.B_Zieldatei, Qt::LeftButton);
    QCOMPARE(Dialogs.Seen[2].Mode, platform::FileDialog::Mode::Save);
    QCOMPARE(Dialogs.Seen[2].FileName, "/daten/Bericht");
    QCOMPARE(F.E_Zieldatei->text(), "/daten/anders.bin");
    QCOMPARE(F.E_Quelldatei->text(), "/daten/Bericht.TRV");
    QTest::mouseClick(F.B_Zieldatei, Qt::LeftButton);
    // Four dialogs were opened in all, two for the source and two for the target.
    QCOMPARE(Dialogs.Seen.size(), 4u);
    QCOMPARE(F.E_Zieldatei->text(), "/daten/anders.bin");
}

void TestFrameTervun::exceptionInAFileChoice_data() {
    QTest::addColumn<bool>("source");
    QTest::newRow("source") << true;
    QTest::newRow("target") << false;
}

void TestFrameTervun::exceptionInAFileChoice() {
    QFETCH(bool, source);
    TFrame_Tervun Frame;
    Ui::TFrame_Tervun &F = Frame.form();
    F.E_Quelldatei->setText("q");
    F.E_Zieldatei->setText("z");
    FileDialogAnswers Dialogs;
    // Every dialog throws a std::runtime_error.
    Dialogs.OnDialog = [](const FileDialogAnswers::Call &) {
        throw std::runtime_error("Laufwerk nicht bereit");
    };
    MessageBoxRecorder Boxes;

    QTest::mouseClick(source ? F.B_Quelldatei : F.B_Zieldatei, Qt::LeftButton);

    // The frame catches the exception and shows one ownerless box that names the exception class
    // and the message on two lines joined by CR LF.
    QCOMPARE(Boxes.Calls.size(), 1u);
    QCOMPARE(Boxes.Calls[0].Owner, nullptr);
    QCOMPARE(Q(Boxes.Calls[0].Caption), "TERVUN Exception");
    QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
    QCOMPARE(Q(Boxes.Calls[0].Text),
             "Klasse: std::runtime_error\r\nExceptionmessage: Laufwerk nicht bereit");
    // Neither edit changes.
    QCOMPARE(F.E_Quelldatei->text(), "q");
    QCOMPARE(F.E_Zieldatei->text(), "z");
}

void TestFrameTervun::frameResize_data() {
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("targetWidth");
    QTest::addColumn<int>("barLeft");
    QTest::addColumn<int>("abortLeft");
    // Both edits end 5 pixels before the right edge: 145 + 524 = 144 + 525 = 669 = 674 - 5. The
    // 500-wide bar and the 130-wide abort button are centred: (674 - 500) / 2 = 87 and (674 - 130)
    // / 2 = 272.
    QTest::newRow("674") << 674 << 524 << 525 << 87 << 272;
    QTest::newRow("700") << 700 << 550 << 551 << 100 << 285;
    // Halves go to the even neighbour: 106.5 and 291.5.
    QTest::newRow("713") << 713 << 563 << 564 << 106 << 292;
}

void TestFrameTervun::frameResize() {
    QFETCH(int, clientWidth);
    QFETCH(int, sourceWidth);
    QFETCH(int, targetWidth);
    QFETCH(int, barLeft);
    QFETCH(int, abortLeft);
    TFrame_Tervun Frame;
    // With the frame's own handler unbound, the layout comes from the explicit FrameResize call
    // below.
    Frame.setOnResizeBound(false);
    const Ui::TFrame_Tervun &F = Frame.form();
    // The tops are recorded before the resize, because the layout may only move controls sideways.
    const int Tops[] = {F.E_Quelldatei->y(), F.E_Zieldatei->y(), F.IProgressbar->y(),
                        F.B_Abbruch->y()};
    Frame.resize(clientWidth, 500);
    Frame.FrameResize(&Frame);
    QCOMPARE(F.E_Quelldatei->geometry().left(), 145);
    QCOMPARE(F.E_Quelldatei->width(), sourceWidth);
    QCOMPARE(F.E_Zieldatei->geometry().left(), 144);
    QCOMPARE(F.E_Zieldatei->width(), targetWidth);
    QCOMPARE(F.IProgressbar->x(), barLeft);
    QCOMPARE(F.IProgress->x(), barLeft);
    QCOMPARE(F.B_Abbruch->x(), abortLeft);
    const int After[] = {F.E_Quelldatei->y(), F.E_Zieldatei->y(), F.IProgressbar->y(),
                         F.B_Abbruch->y()};
    QVERIFY(std::equal(std::begin(Tops), std::end(Tops), std::begin(After)));
}

void TestFrameTervun::engineNotReady_data() {
    QTest::addColumn<QString>("fixture"); // empty: no engine file
    QTest::addColumn<QString>("button");
    // Each of the three engine buttons is tried with no engine file and with a fixture that the
    // row names as lacking an entry point.
    for (const char *Button : {"B_Kodieren", "B_Dekodieren", "B_Einstellungen"}) {
        QTest::addRow("no engine, %s", Button) << "" << Button;
        QTest::addRow("entry point missing, %s", Button) << "engine_no_abort" << Button;
    }
}

void TestFrameTervun::engineNotReady() {
    QFETCH(QString, fixture);
    QFETCH(QString, button);
    TempAppDir Dir;
    if (!fixture.isEmpty())
        Dir.installEngine(fixture.toStdString());
    MessageBoxRecorder Boxes;
    MainWindow W;
    // 3 is the state the real engine reaches in encryptThenDecrypt; here the state must be any
    // other value.
    QVERIFY(tervun_dll::TRVDllState != 3);
    // Set after the window is built, so the box shows this text.
    lang_texts::SetLangMessage(500, u"Die Engine fehlt.");
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    F.E_Quelldatei->setText("/daten/a.txt");
    F.E_Zieldatei->setText("/daten/a.txt.trv");
    // A nonzero fill shows whether the click touched the progress.
    F.IProgress->resize(40, 16);
    // Copied so the checks below can show the click leaves the passphrase as it was.
    const tervun_dll::TTervunDataPAS Before = Frame->EngineDataPAS;

    QTest::mouseClick(Frame->findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), 1u);
    // This box belongs to the main window, unlike the frame's refusals and result boxes.
    QCOMPARE(Boxes.Calls[0].Owner, W.get());
    QCOMPARE(Q(Boxes.Calls[0].Text), "Die Engine fehlt.");
    QCOMPARE(Q(Boxes.Calls[0].Caption), "TERVUN Kestrum");
    QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
    QCOMPARE(StatesOf(W), Idle);
    QVERIFY(W->isEnabled());
    QCOMPARE(F.IProgress->width(), 40);
    // The names never reach either record, and the pointer form keeps a null source.
    QVERIFY(Frame->EngineDataPAS.SourceFile.empty());
    QVERIFY(Frame->EngineDataPAS.TargetFile.empty());
    QCOMPARE(Frame->EngineDataPAS.Passphrase1, Before.Passphrase1);
    QVERIFY(Frame->EngineData.SourceFile == nullptr);
    // A fixture engine records its calls; neither encode nor the settings dialog may have been
    // called.
    if (!fixture.isEmpty()) {
        const FixtureSeen *Seen = FixtureObservationsOf(Dir.path() + tervun_dll::EngineFileName());
        QVERIFY(Seen != nullptr);
        QCOMPARE(Seen->EncodeCalls, 0);
        QCOMPARE(Seen->PrefDialogCalls, 0);
    }
}

void TestFrameTervun::progressFill() {
    // The fixture engine reports 37 % all the time.
    TempAppDir Dir;
    Dir.installEngine("engine_complete");
    MessageBoxRecorder Boxes;
    MainWindow W;
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    QCOMPARE(F.IProgressbar->width(), 500);

    // Calls the timer slot directly, without starting the timer.
    Frame->CryptTimerTimer(Frame->CryptTimer);
    // 37 % of 500 is 185.
    QCOMPARE(F.IProgress->width(), 185);
    QCOMPARE(F.IProgress->pos(), F.IProgressbar->pos());

    // Before and after an engine call the fill is empty again.
    QTest::mouseClick(F.B_Kodieren, Qt::LeftButton);
    QCOMPARE(F.IProgress->width(), 0);
    // The fixture engine's encode ends in one result box.
    QCOMPARE(Boxes.Calls.size(), 1u);

    // Values outside 0 to 100 keep the fill inside its bar.
    FixtureSeen *Seen = FixtureObservationsOf(Dir.path() + tervun_dll::EngineFileName());
    QVERIFY(Seen != nullptr);
    // ProgressSet makes the fixture report Progress instead of 37.
    Seen->ProgressSet = true;
    // Values are kept within 0 to 100 before scaling to 500: 150 gives 500, -20 gives 0 and 1
    // gives 5. The 32-bit extremes must still land on 500 and 0.
    const std::pair<int32_t, int> Cases[] = {{150, 500},     {-20, 0},   {INT32_MAX, 500},
                                             {INT32_MIN, 0}, {100, 500}, {1, 5}};
    for (const auto &[Progress, Width] : Cases) {
        Seen->Progress = Progress;
        Frame->CryptTimerTimer(Frame->CryptTimer);
        QCOMPARE(F.IProgress->width(), Width);
    }
}

void TestFrameTervun::namesRefusedBeforeTheEngine_data() {
    QTest::addColumn<QString>("source"); // relative to the folder
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("undecodable"); // otherwise: the target is the source
    QTest::addColumn<QString>("button");
    // "a\xff" on disk reaches the frame as "a" U+FFFD, the name of its neighbour.
    const QString Undecodable = QStringLiteral("a") + QChar(0xFFFD);
    QTest::addRow("undecodable source") << Undecodable << "neu.trv" << true << "B_Kodieren";
    QTest::addRow("undecodable target") << "README.trv" << Undecodable << true << "B_Dekodieren";
    QTest::addRow("same name") << "README.trv"
                               << "README.trv" << false << "B_Dekodieren";
    QTest::addRow("same file, other spelling") << "README.trv"
                                               << "sub/../README.trv" << false << "B_Kodieren";
    // These names differ from the source but reach the same file through a link, so a plain string
    // comparison would let them through.
    QTest::addRow("hard link") << "README.trv"
                               << "hardlink" << false << "B_Dekodieren";
    QTest::addRow("symbolic link") << "README.trv"
                                   << "symlink" << false << "B_Kodieren";
}

void TestFrameTervun::namesRefusedBeforeTheEngine() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, undecodable);
    QFETCH(QString, button);
    TempAppDir Dir;
    Dir.installEngine("engine_complete");
    const QByteArray Folder = QByteArray::fromStdString(Dir.path());
    // Created from raw bytes. One name contains the byte 0xff, which is invalid as UTF-8. Its
    // neighbour's bytes are the UTF-8 encoding of U+FFFD.
    const RawNamedFile Chosen(Folder + "a\xff", "chosen");
    const RawNamedFile LookAlike(Folder + "a\xEF\xBF\xBD", "look-alike");
    Dir.writeFile("README.trv", "encrypted");
    Dir.makeFolder("sub");
    const QByteArray Original = Folder + "README.trv";
    // Both links to README.trv must succeed and return 0.
    QCOMPARE(::link(Original.constData(), (Folder + "hardlink").constData()), 0);
    QCOMPARE(::symlink(Original.constData(), (Folder + "symlink").constData()), 0);
    MessageBoxRecorder Boxes;
    MainWindow W;
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    const QString Here = QString::fromStdString(Dir.path());
    F.E_Quelldatei->setText(Here + source);
    F.E_Zieldatei->setText(Here + target);
    F.IProgress->resize(40, 16);

    QTest::mouseClick(Frame->findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), 1u);
    // Name refusals belong to the frame.
    QCOMPARE(Boxes.Calls[0].Owner, Frame);
    QCOMPARE(Q(Boxes.Calls[0].Caption), "TERVUN Kestrum");
    QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
    // For undecodable names, the text lists the name as the frame decoded it. A shared file gives
    // the built-in text for the same source and target.
    if (undecodable)
        QCOMPARE(Boxes.Calls[0].Text,
                 UndecodableNamesMessage({Here + QStringLiteral("a") + QChar(0xFFFD)}));
    else
        QCOMPARE(Boxes.Calls[0].Text,
                 lang_texts::BuiltInProgramText(lang_texts::SameSourceAndTarget));
    FixtureSeen *Seen = FixtureObservationsOf(Dir.path() + tervun_dll::EngineFileName());
    QVERIFY(Seen != nullptr);
    // The engine received no call.
    QCOMPARE(Seen->EncodeCalls + Seen->DecodeCalls, 0);
    QCOMPARE(StatesOf(W), Idle);
    QCOMPARE(F.IProgress->width(), 40);
    // Neither raw-named file nor README.trv changed.
    QCOMPARE(LookAlike.contents(), std::string("look-alike"));
    QCOMPARE(Chosen.contents(), std::string("chosen"));
    QCOMPARE(ReadFile(Dir.path() + "README.trv"), std::string("encrypted"));

    // A target of its own reaches the engine.
    if (!undecodable) {
        F.E_Zieldatei->setText(Here + "README");
        QTest::mouseClick(Frame->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(Seen->EncodeCalls + Seen->DecodeCalls, 1);
    }
}

void TestFrameTervun::encryptThenDecrypt() {
    TempAppDir Dir;
    REQUIRE_REAL_ENGINE(Dir);
    // More than two of the engine's chunks, the last one short.
    const std::string Plain = Pattern(2 * 1024 * 1024 + 12345);
    Dir.writeFile("Klartext.bin", Plain);
    const std::string Source = Dir.path() + "Klartext.bin";
    MessageBoxRecorder Boxes;
    MainWindow W;
    // The state is 3 once the window has loaded the copied engine.
    QCOMPARE(tervun_dll::TRVDllState, 3);
    // The result texts put the file name in place of %s, as the comparisons below show.
    lang_texts::SetLangMessage(510, u"Verschlüsselt: %s");
    lang_texts::SetLangMessage(511, u"Entschlüsselt: %s");
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    SetPassphrases(*Frame, "Kennwort eins", "Kennwort zwei");
    QCOMPARE(StatesOf(W), Idle);

    // At the result box the frame still works, the timer has stopped and the fill is empty.
    std::vector<ControlStates> AtBox;
    Boxes.OnBox = [&](const platform::MessageBoxCall &) {
        AtBox.push_back(StatesOf(W));
        QVERIFY(!Frame->CryptTimer->isActive());
        QCOMPARE(F.IProgress->width(), 0);
    };

    FileDialogAnswers Dialogs;
    Dialogs.answer(QString::fromStdString(Source));
    QTest::mouseClick(F.B_Quelldatei, Qt::LeftButton);
    // "Klartext.bin" does not end in ".trv", so the proposal appends the suffix.
    QCOMPARE(F.E_Zieldatei->text().toStdString(), Source + ".trv");
    QTest::mouseClick(F.B_Kodieren, Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), 1u);
    QCOMPARE(Boxes.Calls[0].Owner, Frame);
    QCOMPARE(Q(Boxes.Calls[0].Caption), "TERVUN Kestrum");
    QCOMPARE(Boxes.Calls[0].Style, MB_OK | MB_ICONINFORMATION);
    QCOMPARE(Q(Boxes.Calls[0].Text), "Verschlüsselt: " + QString::fromStdString(Source));
    QCOMPARE(StatesOf(W), Idle);
    QCOMPARE(F.L_Time->text().size(), 8); // hh:mm:ss
    const std::string Encrypted = ReadFile(Source + ".trv");
    // The encrypted file is larger than the plain one and nowhere holds its first 64 plain bytes.
    QVERIFY(Encrypted.size() > Plain.size());
    QVERIFY(Encrypted.find(Plain.substr(0, 64)) == std::string::npos);

    // Back: the proposal drops ".trv"; the target dialog picks another name beside it.
    const std::string Back = Dir.path() + "Zurück.bin";
    // The first answer serves the source dialog and the second serves the target dialog.
    Dialogs.answer(QString::fromStdString(Source + ".trv"));
    Dialogs.answer(QString::fromStdString(Back));
    QTest::mouseClick(F.B_Quelldatei, Qt::LeftButton);
    // The proposal for "Klartext.bin.trv" is the original plain name.
    QCOMPARE(F.E_Zieldatei->text().toStdString(), Source);
    QTest::mouseClick(F.B_Zieldatei, Qt::LeftButton);
    QTest::mouseClick(F.B_Dekodieren, Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), 2u);
    QCOMPARE(Boxes.Calls[1].Style, MB_OK | MB_ICONINFORMATION);
    QCOMPARE(Q(Boxes.Calls[1].Text), "Entschlüsselt: " + QString::fromStdString(Source + ".trv"));
    // The decrypted file matches the plain text, and the original plain file is still in place
    // beside it.
    QVERIFY(ReadFile(Back) == Plain);
    QVERIFY(ReadFile(Source) == Plain);
    QCOMPARE(AtBox.size(), 2u);
    // At each box the controls were still locked; they became idle only after the box closed.
    QCOMPARE(AtBox[0], Working);
    QCOMPARE(AtBox[1], Working);
    QCOMPARE(StatesOf(W), Idle);

    // What the engine was given: both names, and an empty text as an empty string.
    QCOMPARE(Q(Frame->EngineDataPAS.SourceFile), QString::fromStdString(Source + ".trv"));
    QCOMPARE(Q(Frame->EngineDataPAS.TargetFile), QString::fromStdString(Back));
    // The pointer form points into the record's own string buffer, so it stays valid only while
    // that string is unchanged.
    QVERIFY(Frame->EngineData.SourceFile == Frame->EngineDataPAS.SourceFile.c_str());
    // The pointer form carries the EngineParam2 of 1 that SetPassphrases set.
    QCOMPARE(Frame->EngineData.EngineParam2, 1);
}

void TestFrameTervun::engineErrorShowsTheEngineText() {
    TempAppDir Dir;
    REQUIRE_REAL_ENGINE(Dir);
    Dir.writeFile("Brief.txt", "Sehr geehrte Damen und Herren");
    MessageBoxRecorder Boxes;
    MainWindow W;
    lang_texts::SetLangMessage(511, u"Entschlüsselt: %s");
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    F.E_Quelldatei->setText(QString::fromStdString(Dir.path() + "Brief.txt"));
    F.E_Zieldatei->setText(QString::fromStdString(Dir.path() + "Brief.txt.trv"));
    // A first encrypt with "richtig" produces a real .trv file to decrypt.
    SetPassphrases(*Frame, "richtig", "");
    QTest::mouseClick(F.B_Kodieren, Qt::LeftButton);
    QCOMPARE(Boxes.Calls.size(), 1u);

    // The wrong passphrase: the engine's own text with the information icon, and no target.
    SetPassphrases(*Frame, "falsch", "");
    F.E_Quelldatei->setText(QString::fromStdString(Dir.path() + "Brief.txt.trv"));
    F.E_Zieldatei->setText(QString::fromStdString(Dir.path() + "Brief.neu"));
    QTest::mouseClick(F.B_Dekodieren, Qt::LeftButton);

    QCOMPARE(Boxes.Calls.size(), 2u);
    const platform::MessageBoxCall &Box = Boxes.Calls[1];
    QCOMPARE(Box.Owner, Frame);
    QCOMPARE(Q(Box.Caption), "TERVUN Kestrum");
    QCOMPARE(Box.Style, MB_OK | MB_ICONINFORMATION);
    QVERIFY(!Box.Text.empty());
    // The box shows exactly the engine's last error text, not the success message.
    QCOMPARE(Q(Box.Text), Q(tervun_dll::TervunLastErrorMSG()));
    QVERIFY(Box.Text.find(u"Entschlüsselt") == std::u16string::npos);
    // No target file is left behind.
    QVERIFY(!QFile::exists(QString::fromStdString(Dir.path() + "Brief.neu")));
    QCOMPARE(StatesOf(W), Idle);
}

void TestFrameTervun::abortDuringALargeFile() {
    TempAppDir Dir;
    REQUIRE_REAL_ENGINE(Dir);
    // Far more chunks than the engine keeps in flight, so that it is seen part of the way; the
    // tests' build of the engine takes small chunks for that.
    constexpr uint32_t Chunk = 64 * 1024;
    // 64 chunks of 64 KiB, 4 MiB in all.
    const std::string Plain = Pattern(64 * Chunk);
    Dir.writeFile("Gross.bin", Plain);
    MessageBoxRecorder Boxes;
    MainWindow W;
    // Built only after the main window, since SmallChunks finds the engine only when it is already
    // loaded.
    SmallChunks Small(Dir, Chunk);
    QVERIFY(Small.Set);
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame->form();
    F.E_Quelldatei->setText(QString::fromStdString(Dir.path() + "Gross.bin"));
    F.E_Zieldatei->setText(QString::fromStdString(Dir.path() + "Gross.bin.trv"));
    SetPassphrases(*Frame, "Kennwort", "");
    const QStringList FilesBefore = FilesIn(Dir);

    // From within the events the engine serves: once the first chunks are done, the user
    // presses the abort button.
    std::vector<ControlStates> During;
    bool TimerRan = false;
    int Progress = -1;
    QTimer Press;
    Press.setInterval(0);
    // Runs from the event loop the engine serves during the encode. It acts once, at the first
    // positive progress, and the Progress check stops it from acting again.
    connect(&Press, &QTimer::timeout, [&] {
        if (tervun_dll::TervunGetProgress() <= 0 || Progress >= 0)
            return;
        Progress = tervun_dll::TervunGetProgress();
        During.push_back(StatesOf(W));
        // The progress timer must be running while the engine works.
        TimerRan = Frame->CryptTimer->isActive();
        QTest::mouseClick(F.B_Abbruch, Qt::LeftButton);
    });
    Press.start();
    // Returns only once the engine has finished or aborted.
    QTest::mouseClick(F.B_Kodieren, Qt::LeftButton);
    Press.stop();

    // A progress strictly between 0 and 100 shows the abort came part of the way through.
    QVERIFY(Progress > 0 && Progress < 100);
    QCOMPARE(During.size(), 1u);
    QCOMPARE(During[0], Working);
    QVERIFY(TimerRan);
    // Result 1: no message, idle again at once, nothing left behind, the source untouched.
    QVERIFY(Boxes.Calls.empty());
    QCOMPARE(StatesOf(W), Idle);
    QVERIFY(!Frame->CryptTimer->isActive());
    QCOMPARE(F.IProgress->width(), 0);
    // The same files as before: no partial target and no other new file remains.
    QCOMPARE(FilesIn(Dir), FilesBefore);
    QVERIFY(ReadFile(Dir.path() + "Gross.bin") == Plain);
}

void TestFrameTervun::settingsDialogCopyBack() {
    TempAppDir Dir;
    Dir.installEngine("engine_complete");
    MessageBoxRecorder Boxes;
    MainWindow W;
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    tervun_dll::TTervunDataPAS &Record = Frame->EngineDataPAS;
    // The dialog must overwrite Passphrase2 and leave EngineParam1 as it is.
    Record.Passphrase2 = "alt";
    Record.EngineParam1 = 4;
    const std::string Path = Dir.path() + tervun_dll::EngineFileName();

    // Before any encode the dialog sees null file names and the record's EngineParam1 of 0
    // in the pointer form, which only a full refresh fills.
    QTest::mouseClick(Frame->form().B_Einstellungen, Qt::LeftButton);
    const FixtureSeen *Seen = FixtureObservationsOf(Path);
    QVERIFY(Seen != nullptr);
    QCOMPARE(Seen->PrefDialogCalls, 1);
    // The dialog's window handle is the frame itself.
    QCOMPARE(Seen->PrefWindow, static_cast<TRVWindowHandle>(Frame));
    QVERIFY(Seen->PrefSourceNull && Seen->PrefTargetNull);
    QCOMPARE(Seen->PrefEngineParam1, 0);
    QVERIFY(W->isEnabled());
    QVERIFY(Boxes.Calls.empty());

    // The eight fields as the dialog left them; the rest of the record untouched.
    QCOMPARE(Record.Passphrase1, "vom Dialog");
    QCOMPARE(Record.Passphrase2, "");
    QCOMPARE(Q(Record.MatrixName), "Fixture Matrix");
    QCOMPARE(Record.CipherRounds, 3);
    QCOMPARE(Record.MatrixSize, 512);
    QCOMPARE(Record.UseMMX, 1);
    QCOMPARE(Record.EngineParam2, 9);
    // Index 1023 is the last one checked, so the matrix holds at least 1024 entries.
    QCOMPARE(Record.Matrix[0], 255);
    QCOMPARE(Record.Matrix[1023], 0);
    QCOMPARE(Record.EngineParam1, 4);
    QVERIFY(Record.SourceFile.empty() && Record.TargetFile.empty());

    // The message frame keeps its own record.
    const tervun_dll::TTervunDataPAS &Message = W->form().Frame_TervunMSG1->EngineDataPAS;
    // The other frame's record keeps its own values, untouched by this dialog.
    QCOMPARE(Message.Passphrase1, "");
    QCOMPARE(Q(Message.MatrixName), "Standard Matrix");
    QCOMPARE(Message.EngineParam2, 5);
    QCOMPARE(Message.Matrix[1], FixtureMatrixByte(1));

    // After an encode the dialog sees what the full refresh stored.
    Frame->form().E_Quelldatei->setText("/daten/a");
    QTest::mouseClick(Frame->form().B_Kodieren, Qt::LeftButton);
    QTest::mouseClick(Frame->form().B_Einstellungen, Qt::LeftButton);
    QCOMPARE(Seen->PrefDialogCalls, 2);
    QVERIFY(!Seen->PrefSourceNull && !Seen->PrefTargetNull);
    QCOMPARE(Seen->PrefEngineParam1, 4);
}

void TestFrameTervun::settingsDialogWithTheMainWindowDisabled() {
    TempAppDir Dir;
    REQUIRE_REAL_ENGINE(Dir);
    MessageBoxRecorder Boxes;
    MainWindow W;
    TFrame_Tervun *Frame = W->form().Frame_Tervun1;
    SetPassphrases(*Frame, "bleibt", "auch");
    const tervun_dll::TTervunDataPAS Before = Frame->EngineDataPAS;

    // The engine's own modal dialog: the main window is disabled meanwhile, the dialog is not;
    // the user cancels it.
    bool WindowEnabled = true;
    bool DialogEnabled = false;
    QWidget *DialogParent = nullptr;
    QTimer Watch;
    Watch.setInterval(10);
    connect(&Watch, &QTimer::timeout, [&] {
        QWidget *Dialog = QApplication::activeModalWidget();
        if (Dialog == nullptr)
            return;
        Watch.stop();
        WindowEnabled = W->isEnabled();
        DialogEnabled = Dialog->isEnabled();
        DialogParent = Dialog->parentWidget();
        // Escape cancels the dialog.
        QTest::keyClick(Dialog, Qt::Key_Escape);
    });
    Watch.start();
    QTest::mouseClick(Frame->form().B_Einstellungen, Qt::LeftButton);
    Watch.stop();

    QVERIFY(!WindowEnabled);
    QVERIFY(DialogEnabled);
    // The dialog's parent is the frame.
    QCOMPARE(DialogParent, Frame);
    // The main window is enabled again once the dialog is gone.
    QVERIFY(W->isEnabled());
    // Cancelling left every field of the record as it was.
    const tervun_dll::TTervunDataPAS &After = Frame->EngineDataPAS;
    QCOMPARE(After.Passphrase1, Before.Passphrase1);
    QCOMPARE(After.Passphrase2, Before.Passphrase2);
    QCOMPARE(Q(After.MatrixName), Q(Before.MatrixName));
    QCOMPARE(After.CipherRounds, Before.CipherRounds);
    QCOMPARE(After.MatrixSize, Before.MatrixSize);
    QCOMPARE(After.UseMMX, Before.UseMMX);
    QCOMPARE(After.EngineParam2, Before.EngineParam2);
    QVERIFY(After.Matrix == Before.Matrix);
    QVERIFY(Boxes.Calls.empty());
}

QTEST_MAIN(TestFrameTervun)
#include "tst_frame_trv.moc"
