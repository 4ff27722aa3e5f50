// The erase frame: pass counts, layout, file selection, erase runs over real files with their
// fills, failures, and the abort request honoured between files.
#include "frame_wipe.h"

#include "lang_texts.h"
#include "hauptfenster.h"
#include "platform/message_queue.h"
#include "removable_fs.h"
#include "test_support.h"
#include "ui_frame_wipe.h"
#include "ui_hauptfenster.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONERROR;
using platform::MB_ICONQUESTION;
using platform::MB_OK;
using platform::MB_YESNO;

namespace {

// Files to erase live on a memory file system where there is one.
QString EraseRoot() {
    // Falls back to the system temp folder when /dev/shm is absent, so the erase tests still run,
    // only on a disk-backed folder.
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                     : QDir::tempPath();
}

// Tells whether some other open file description holds a flock on Path. flock locks belong to open
// file descriptions, so a lock the eraser holds through its own descriptor in this same process
// still counts. A path that cannot be opened counts as not locked.
bool LockedByAnother(const QString &Path) {
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    // Only a refusal with EWOULDBLOCK counts as locked. Any other error gives false, and so does
    // success; in that case the lock taken here goes away with the close.
    const bool Locked = ::flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(Fd);
    return Locked;
}

// Records every width an image takes while it is shown.
class WidthRecorder : public QObject {
public:
    // Watches only the one widget it is given. The recorder is not that widget's parent and does
    // not own it.
    explicit WidthRecorder(QWidget *Image) { Image->installEventFilter(this); }
    QList<int> Widths;

protected:
    // A QResizeEvent arrives after the widget's geometry has changed, so width() already holds the
    // new width when it is recorded.
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() == QEvent::Resize)
            Widths << static_cast<QWidget *>(Watched)->width();
        // Returning false lets the resize go on to the image, so recording does not change the
        // layout it observes.
        return false;
    }
};

// The main window with its erase frame shown, the pause and box seams, the texts the frame
// reads set to recognisable values, and a folder for the files to erase.
struct WipeWindow {
    // QTemporaryDir replaces the XXXXXX in the template with a unique suffix. The constructor body
    // runs after every member is built, so the window and its frame already exist when the texts
    // are set.
    WipeWindow() : Files(EraseRoot() + QStringLiteral("/tervun-wipe-XXXXXX")) {
        Frame = W->form().Frame_Wipe1;
        Frame->show();
        // Each message the frame may show gets a short tag. The tests can then tell from a box's
        // text which message was used.
        lang_texts::SetLangMessage(503, u"Q503");
        lang_texts::SetLangMessage(504, u"E504");
        lang_texts::SetLangMessage(505, u"Q505");
        lang_texts::SetLangMessage(506, u"E506");
        lang_texts::SetLangMessage(513, u"E513");
        // The narrow variant holds a %s, which the frame fills with the pass count. With 7 passes,
        // for example, the label reads "7 Durchgänge".
        lang_texts::SetLangMessageA(403, "%s Durchgänge");
        lang_texts::SetLangMessageA(404, "Datei:");
    }

    // Shortcut to the generated form of the embedded frame, which holds every control the tests
    // press or read.
    Ui::TFrame_Wipe &form() const { return Frame->form(); }

    // File::resize gives a file of exactly Size bytes without writing its content. qFatal ends the
    // whole test process, because no later check means anything without the file.
    QString makeFile(const QString &Name, qint64 Size) const {
        const QString Path = Files.filePath(Name);
        QFile File(Path);
        if (!File.open(QIODevice::WriteOnly) || !File.resize(Size))
            qFatal("cannot make a test file");
        return Path;
    }

    // Names the files file0.dat, file1.dat and so on, with sizes of 1000, 2000 and more bytes, in
    // that order.
    QStringList makeFiles(int Count) const {
        QStringList Paths;
        for (int I = 0; I < Count; ++I)
            Paths << makeFile(QStringLiteral("file%1.dat").arg(I), 1000 * (I + 1));
        return Paths;
    }

    // Chooses Paths through the dialog; none cancels it.
    void choose(const QStringList &Paths) {
        // The answer is queued before the click, because the frame opens its dialog during the
        // click. An empty list stands for Cancel.
        Dialogs.answer(Paths);
        form().B_SelDateien->click();
    }

    // Starts a run, answering Yes to the first question.
    void run() {
        // The frame asks its first question inside the click, so the Yes must be queued first. The
        // click returns only when the run has ended.
        Boxes.queueAnswer(IDYES);
        form().B_WipeFile->click();
    }

    QStringList memoLines() const {
        const QString Text = form().M_DateiListe->toPlainText();
        // QString::split on an empty text gives one empty string. The check here makes an empty
        // memo give an empty list instead.
        return Text.isEmpty() ? QStringList() : Text.split(QLatin1Char('\n'));
    }

    // Members are built in declaration order. The app folder and the sleep and box recorders
    // therefore exist before the main window is built, and the window goes before them on
    // destruction. Files and Dialogs are destroyed first, so the erase folder is removed while the
    // window still exists.
    TempAppDir Dir;
    SleepRecorder Sleeps;
    MessageBoxRecorder Boxes;
    MainWindow W;
    // Points into W's form. The window owns the frame, and the pointer is set in the constructor
    // body.
    TFrame_Wipe *Frame = nullptr;
    QTemporaryDir Files;
    FileDialogAnswers Dialogs;
};

// Presses the abort button once, from the event processing inside the eraser while it holds
// Path open.
struct AbortPress {
    // With an interval of 0 the timer fires on every pass of event processing, and that includes
    // the passes the eraser makes while it works. The lambda captures this, so the object must
    // stay where it was built. T is captured by reference and Path by value.
    AbortPress(const WipeWindow &T, const QString &Path) {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this, &T, Path] {
            // The press waits until Path is locked, which means the eraser is working on that
            // file. The Pressed flag keeps it to a single click, however often the timer fires
            // afterwards.
            if (Pressed || !LockedByAnother(Path))
                return;
            Pressed = true;
            // A failing QVERIFY here only returns from the lambda, but the failure is still
            // recorded against the running test.
            QVERIFY(T.form().B_Abbruch->isEnabled());
            T.form().B_Abbruch->click();
        });
        Timer.start();
    }

    QTimer Timer;
    bool Pressed = false;
};

// Keeps the order of Paths, so a comparison with a slice of the original list works.
QStringList Existing(const QStringList &Paths) {
    QStringList Result;
    for (const QString &Path : Paths)
        if (QFile::exists(Path))
            Result << Path;
    return Result;
}

} // namespace

class TestFrameWipe : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test slot.
    void initTestCase() { platform::InstallTrvcoreMessageHandler(); }

    void firstLayoutAndIdleState();
    void passCounts_data();
    void passCounts();
    void frameResize_data();
    void frameResize();
    void fileSelection();
    void realFileDialog();
    void memoShowsOneLinePerPath_data();
    void memoShowsOneLinePerPath();
    void undecodableNameBesideItsLookAlike();
    void eraseRun();
    void noOnFirstQuestion();
    void failures_data();
    void failures();
    void keptCopies();
    void abortDuringFile_data();
    void abortDuringFile();
    void abortDuringLastFile();
    void perFileFill();
};

void TestFrameWipe::firstLayoutAndIdleState() {
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    // The first layout, before any module: five passes and an empty pass-count text.
    QCOMPARE(T.Frame->PassCount, 5);
    QCOMPARE(F.L_WipeInfo->text(), QString());
    QCOMPARE(F.L_Aktuelle_Datei->text(), QString("Aktuelle Datei:"));
    QCOMPARE(F.B_SelDateien->text(), QString("&Datei(en) auswählen"));
    QCOMPARE(F.B_WipeFile->text(), QString("Datei(en) löschen"));
    QCOMPARE(F.B_Abbruch->text(), QString("&Abbruch"));

    QVERIFY(F.B_SelDateien->isEnabled());
    QVERIFY(F.TrackBar->isEnabled());
    QVERIFY(!F.B_WipeFile->isEnabled());
    QVERIFY(!F.B_Abbruch->isEnabled());
    QVERIFY(!T.Frame->WipeTimer.isActive());
    // The timer is idle, but its 1000 ms interval is already set.
    QCOMPARE(T.Frame->WipeTimer.interval(), 1000);
    QVERIFY(F.M_DateiListe->isReadOnly());
    QCOMPARE(F.M_DateiListe->pos(), QPoint(5, 42));

    QCOMPARE(F.TrackBar->minimum(), 0);
    // Seven positions, 0 to 6, one step per page.
    QCOMPARE(F.TrackBar->maximum(), 6);
    QCOMPARE(F.TrackBar->pageStep(), 1);
    QCOMPARE(F.TrackBar->value(), 0);
    QCOMPARE(F.TrackBar->width(), 500);
    QCOMPARE(F.B_Abbruch->width(), 150);
    QCOMPARE(F.B_Abbruch->y(), 144);
    for (TImage *Bar : {F.I_ProgressBar_File, F.I_ProgressBar_All})
        QCOMPARE(Bar->size(), QSize(500, 16));
    for (TImage *Fill : {F.I_Progress_File, F.I_Progress_All})
        QCOMPARE(Fill->size(), QSize(1, 16));
    QCOMPARE(F.I_Progress_File->y(), 92);
    QCOMPARE(F.I_Progress_All->y(), 117);

    QCOMPARE(T.Frame->OD_Dateien.Title, QString("Datei(en) zum Löschen auswählen"));
    QCOMPARE(T.Frame->OD_Dateien.InitialDir, QString("/"));
    QCOMPARE(T.Frame->OD_Dateien.DefaultExt, QString(".*"));
}

void TestFrameWipe::passCounts_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("passes");
    // The pass count expected for each slider position, indexed by position.
    const int Passes[] = {5, 7, 10, 15, 20, 25, 35};
    for (int Position = 0; Position < 7; ++Position)
        QTest::addRow("position %d", Position) << Position << Passes[Position];
}

void TestFrameWipe::passCounts() {
    QFETCH(int, position);
    QFETCH(int, passes);
    WipeWindow T;
    // Away and back, so that every position raises a change.
    T.form().TrackBar->setValue(position == 6 ? 0 : 6);
    T.form().TrackBar->setValue(position);
    QCOMPARE(T.Frame->PassCount, passes);
    QCOMPARE(T.form().L_WipeInfo->text(), QString("%1 Durchgänge").arg(passes));
}

void TestFrameWipe::frameResize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("sliderLeft");
    QTest::addColumn<int>("abortLeft");
    // Halves go to the even neighbour.
    QTest::newRow("embedded") << QSize(674, 464) << 87 << 262;
    QTest::newRow("odd, half up") << QSize(675, 500) << 88 << 262;
    QTest::newRow("odd, half down") << QSize(673, 400) << 86 << 262;
    QTest::newRow("abort half up") << QSize(677, 464) << 88 << 264;
    QTest::newRow("wide") << QSize(1100, 700) << 300 << 475;
}

void TestFrameWipe::frameResize() {
    QFETCH(QSize, size);
    QFETCH(int, sliderLeft);
    QFETCH(int, abortLeft);
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    T.Frame->resize(size);
    // The layout method is called directly, so the check does not depend on a resize event being
    // delivered.
    T.Frame->FrameResize(T.Frame);

    // The memo keeps a 5 px margin at left, right and top from 42 down. The panel below it is 188
    // px tall and spans the full width.
    QCOMPARE(F.M_DateiListe->geometry(), QRect(5, 42, size.width() - 10, size.height() - 230));
    QCOMPARE(F.Panel->width(), size.width());
    QCOMPARE(F.Panel->y(), size.height() - 188);
    QCOMPARE(F.TrackBar->x(), sliderLeft);
    // Every label and bar in the panel shares the slider's left edge.
    for (QWidget *Widget : std::initializer_list<QWidget *>{
             F.L_WipeInfo, F.L_Aktuelle_Datei, F.I_ProgressBar_All, F.I_Progress_All,
             F.I_ProgressBar_File, F.I_Progress_File})
        QCOMPARE(Widget->x(), sliderLeft);
    QCOMPARE(F.B_Abbruch->x(), abortLeft);
    // The layout refreshes the pass-count text from the current pattern.
    QCOMPARE(F.L_WipeInfo->text(), QString("5 Durchgänge"));
}

void TestFrameWipe::fileSelection() {
    WipeWindow T;
    const QStringList First = T.makeFiles(2);
    T.choose(First);
    // Seen holds one entry per dialog opening, with the settings the frame passed in.
    QCOMPARE(T.Dialogs.Seen.size(), std::size_t(1));
    QCOMPARE(T.Dialogs.Seen[0].Mode, platform::FileDialog::Mode::OpenFiles);
    QCOMPARE(T.Dialogs.Seen[0].Title, QString("Datei(en) zum Löschen auswählen"));
    QCOMPARE(T.Dialogs.Seen[0].InitialDir, QString("/"));
    QCOMPARE(T.Dialogs.Seen[0].Owner, T.Frame);
    // Only the start of the first filter is checked.
    QVERIFY(T.Dialogs.Seen[0].Filter.value(0).startsWith("Alle ("));
    QCOMPARE(T.memoLines(), First);
    QVERIFY(T.form().B_WipeFile->isEnabled());

    // Choosing again replaces the whole list; a line break in a name stays inside its line.
    const QString Odd = T.makeFile(QStringLiteral("two\nlines"), 10);
    const QStringList Second{Odd, T.makeFile(QStringLiteral("third.dat"), 10)};
    T.choose(Second);
    // The list keeps the real name, with its line break. The memo, read below, shows that
    // character as U+FFFD, so it still has exactly two lines.
    QCOMPARE(T.Frame->FileList(), Second);
    QCOMPARE(T.memoLines().size(), 2);
    QCOMPARE(T.memoLines()[0], T.Files.filePath(QString("two") + QChar(0xFFFD) + "lines"));

    // Cancel changes nothing.
    T.choose({});
    // The Cancel still opened a dialog and counts as the third entry. The list and the button stay
    // as they were.
    QCOMPARE(T.Dialogs.Seen.size(), std::size_t(3));
    QCOMPARE(T.Frame->FileList(), Second);
    QVERIFY(T.form().B_WipeFile->isEnabled());
}

void TestFrameWipe::realFileDialog() {
    // Without the seam the frame's settings reach a real Qt dialog for existing files.
    QTemporaryDir Folder;
    const QString Path = Folder.filePath(QStringLiteral("weg.dat"));
    QFile File(Path);
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.close();
    TFrame_Wipe Frame;
    Frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Frame));

    QString Title;
    QStringList Filters;
    QString StartFolder;
    // The starting values differ from the expected ones, so the checks fail if the lambda never
    // ran.
    QFileDialog::FileMode Mode = QFileDialog::AnyFile;
    QFileDialog::ViewMode View = QFileDialog::List;
    // The click blocks in the dialog's modal loop. A zero-delay single shot runs inside that loop,
    // where the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog != nullptr);
        Title = Dialog->windowTitle();
        Filters = Dialog->nameFilters();
        StartFolder = Dialog->directory().path();
        Mode = Dialog->fileMode();
        View = Dialog->viewMode();
        Dialog->selectFile(Path);
        // Accepting ends the modal loop, so the click returns with the selected file.
        static_cast<QDialog *>(Dialog)->accept();
    });
    Frame.form().B_SelDateien->click();

    QCOMPARE(Title, QString("Datei(en) zum Löschen auswählen"));
    QCOMPARE(Filters, QStringList{"Alle (*)"});
    QCOMPARE(StartFolder, QString("/"));
    QCOMPARE(Mode, QFileDialog::ExistingFiles);
    QCOMPARE(View, QFileDialog::Detail);
    QCOMPARE(Frame.FileList(), QStringList{Path});
}

void TestFrameWipe::memoShowsOneLinePerPath_data() {
    QTest::addColumn<QString>("inside"); // the character inside the first file's name
    // Each row puts one of these code points inside the first name: line and paragraph breaking
    // controls and separators, and two Unicode noncharacters.
    for (const char16_t Code :
         {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029', u'\uFDD0', u'\uFDD1'})
        QTest::addRow("U+%04X", unsigned(Code)) << QString(QChar(Code));
}

void TestFrameWipe::memoShowsOneLinePerPath() {
    QFETCH(QString, inside);
    WipeWindow T;
    const QStringList Paths{T.makeFile("one" + inside + "name", 10), T.makeFile("second", 10)};
    T.choose(Paths);
    QCOMPARE(T.Frame->FileList(), Paths);
    const QTextDocument *Memo = T.form().M_DateiListe->document();
    // Two blocks show that the inner character did not split its line, whichever row is running.
    QCOMPARE(Memo->blockCount(), 2);
    QCOMPARE(T.memoLines(),
             (QStringList{T.Files.filePath(QString("one") + QChar(0xFFFD) + "name"), Paths[1]}));
}

void TestFrameWipe::undecodableNameBesideItsLookAlike() {
    WipeWindow T;
    // The folder as raw bytes, so that names which are not valid UTF-8 can be built from it.
    const QByteArray Folder = QFile::encodeName(T.Files.path()) + '/';
    // "a\xff" reaches the frame as "a" U+FFFD, which is the text of its neighbour's name.
    const RawNamedFile Chosen(Folder + "a\xff", "chosen");
    const RawNamedFile LookAlike(Folder + "a\xEF\xBF\xBD", "look-alike");
    // fromUtf8 turns the invalid byte into U+FFFD. The result equals the text of the look-alike's
    // name, as the next line checks.
    const QString Undecodable = QString::fromUtf8(Folder + "a\xff");
    QCOMPARE(Undecodable, T.Files.filePath(QStringLiteral("a") + QChar(0xFFFD)));
    const QString Plain = T.makeFile("plain.dat", 100);

    // Refused at the choice with a message; the other file is taken.
    T.choose({Undecodable, Plain});
    // A single error box, owned by the frame, names the refused file. Only the decodable file is
    // kept.
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(T.Boxes.Calls[0].Text, UndecodableNamesMessage({Undecodable}));
    QCOMPARE(T.Boxes.Calls[0].Style, MB_OK | MB_ICONERROR);
    QCOMPARE(T.Boxes.Calls[0].Owner, T.Frame);
    QCOMPARE(T.Frame->FileList(), QStringList{Plain});
    T.run();
    QVERIFY(!QFile::exists(Plain));
    // Neither raw file was touched. The look-alike was not erased, even though its name matches
    // the refused text.
    QCOMPARE(Chosen.contents(), std::string("chosen"));
    QCOMPARE(LookAlike.contents(), std::string("look-alike"));

    // Nothing else chosen: the list stays as it was and there is nothing to erase.
    T.choose({Undecodable});
    // Three boxes in all: the first refusal, the run's question and this second refusal.
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(3));
    QVERIFY(T.Frame->FileList().isEmpty());
    QVERIFY(!T.form().B_WipeFile->isEnabled());
    QCOMPARE(LookAlike.contents(), std::string("look-alike"));
}

void TestFrameWipe::eraseRun() {
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    Ui::THauptfenster &Main = T.W->form();
    // Sizes 0, 700 and 300000 bytes cover an empty file, a small one and a larger one.
    const QStringList Paths{T.makeFile("empty.dat", 0), T.makeFile("small.dat", 700),
                            T.makeFile("larger.dat", 300000)};
    T.choose(Paths);
    // Slider position 1 selects 7 passes.
    F.TrackBar->setValue(1);
    WidthRecorder Fills(F.I_Progress_All);

    bool PauseSeen = false;
    // Every sleep goes through this hook. Only the 500 ms pause is inspected.
    T.Sleeps.OnSleep = [&](uint32_t Milliseconds) {
        if (Milliseconds != 500)
            return;
        PauseSeen = true;
        // Full for the pause, still running.
        QCOMPARE(F.I_Progress_All->width(), 500);
        QVERIFY(T.Frame->WipeTimer.isActive());
        QVERIFY(F.B_Abbruch->isEnabled());
        QVERIFY(!F.B_SelDateien->isEnabled());
        QVERIFY(!F.TrackBar->isEnabled());
        QVERIFY(!Main.LB_Wipe->isEnabled());
    };
    T.run();

    QVERIFY(PauseSeen);
    // After each of the three files the overall fill is 500·k/3, truncated: 166, then 333, then
    // 500. It returns to 0 at the end.
    QCOMPARE(Fills.Widths, (QList<int>{166, 333, 500, 0}));
    QCOMPARE(F.I_Progress_File->width(), 0);
    QCOMPARE(Existing(Paths), QStringList());
    // The folder is empty, so the eraser left no renamed or temporary files behind.
    QCOMPARE(QDir(T.Files.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(T.memoLines(), QStringList());
    QVERIFY(T.Frame->FileList().isEmpty());

    // One question, asked by the frame itself.
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(T.Boxes.Calls[0].Text, std::u16string(u"Q503"));
    QCOMPARE(T.Boxes.Calls[0].Caption, std::u16string(u"TERVUN Kestrum"));
    QCOMPARE(T.Boxes.Calls[0].Style, MB_YESNO | MB_ICONQUESTION);
    QCOMPARE(T.Boxes.Calls[0].Owner, T.Frame);

    // Idle again; nothing left to erase.
    QVERIFY(!F.B_WipeFile->isEnabled());
    QVERIFY(!F.B_Abbruch->isEnabled());
    QVERIFY(F.B_SelDateien->isEnabled());
    QVERIFY(F.TrackBar->isEnabled());
    QVERIFY(Main.LB_Wipe->isEnabled());
    QVERIFY(!T.Frame->WipeTimer.isActive());
    // At the end the label still shows the last file erased.
    QCOMPARE(F.L_Aktuelle_Datei->text(), "Datei: " + Paths.last());
    QCOMPARE(T.Frame->FileProgress, 100);
}

void TestFrameWipe::noOnFirstQuestion() {
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    const QStringList Paths = T.makeFiles(2);
    T.choose(Paths);
    T.Boxes.queueAnswer(IDNO);
    F.B_WipeFile->click();

    QCOMPARE(T.Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(T.memoLines(), Paths);
    QCOMPARE(Existing(Paths), Paths);
    QVERIFY(F.B_WipeFile->isEnabled());
    QVERIFY(F.B_SelDateien->isEnabled());
    QVERIFY(!F.B_Abbruch->isEnabled());
    QVERIFY(!T.Frame->WipeTimer.isActive());
    // Answering No returns before any pause. The overall fill keeps its starting width of 1 px.
    QVERIFY(T.Sleeps.Sleeps.empty());
    QCOMPARE(F.I_Progress_All->width(), 1);
    QCOMPARE(F.L_Aktuelle_Datei->text(), QString("Aktuelle Datei:"));
}

void TestFrameWipe::failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // Three kinds of failure, each with its own message: a file removed before the run, one locked
    // by another descriptor, and a folder standing at its path.
    QTest::newRow("vanished: not found") << "vanished"
                                         << "E504";
    QTest::newRow("in use: denied") << "locked"
                                    << "E506";
    QTest::newRow("a folder: other failure") << "folder"
                                             << "E513";
}

void TestFrameWipe::failures() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    WipeWindow T;
    const QString Bad = T.makeFile("bad.dat", 100);
    const QStringList Paths{T.makeFile("first.dat", 100), Bad, T.makeFile("last.dat", 100)};
    T.choose(Paths);

    // Stays -1 unless the locked row runs. The descriptor is closed after the run, so the folder
    // can be removed later.
    int Lock = -1;
    if (kind == "vanished") {
        QVERIFY(QFile::remove(Bad));
    } else if (kind == "locked") {
        Lock = ::open(QFile::encodeName(Bad).constData(), O_RDONLY | O_CLOEXEC);
        // An exclusive flock on a separate descriptor, which LockedByAnother would report as held.
        QVERIFY(Lock >= 0 && ::flock(Lock, LOCK_EX) == 0);
    } else {
        QVERIFY(QFile::remove(Bad));
        QVERIFY(QDir().mkdir(Bad));
    }
    WidthRecorder Fills(T.form().I_Progress_All);
    T.run();
    if (Lock >= 0)
        ::close(Lock);

    QCOMPARE(T.Boxes.Calls.size(), std::size_t(2));
    const platform::MessageBoxCall &Error = T.Boxes.Calls[1];
    QCOMPARE(QString::fromStdU16String(Error.Text), text);
    QCOMPARE(Error.Style, MB_OK | MB_ICONERROR);
    // The error box is owned by the main window, while the question belongs to the frame.
    QCOMPARE(Error.Owner, T.W.get());
    // The failed line goes like the others, the fill advances and the run goes on.
    QCOMPARE(T.memoLines(), QStringList());
    QCOMPARE(Fills.Widths, (QList<int>{166, 333, 500, 0}));
    // QFile::exists is true for a folder as well, so the locked and folder rows both leave Bad in
    // place.
    QCOMPARE(Existing(Paths), kind == "vanished" ? QStringList() : QStringList{Bad});
}

// On btrfs the eraser refuses a file whose old blocks the file system keeps; the frame says so,
// and the file stays as it was.
void TestFrameWipe::keptCopies() {
    // Needs a mounted btrfs image. Without one the test is skipped with the image's reason.
    tervun_testing::MountedImage Image(tervun_testing::RemovableFs::btrfs);
    if (!Image.mounted())
        QSKIP(Image.skip_reason().c_str());
    WipeWindow T;
    const QString Path = QString::fromStdString(Image.path()) + QStringLiteral("/Bericht.odt");
    QFile File(Path);
    QVERIFY(File.open(QIODevice::WriteOnly) && File.write(QByteArray(5000, 'b')) == 5000);
    File.close();
    T.choose({Path});
    T.run();

    QCOMPARE(T.Boxes.Calls.size(), std::size_t(2));
    const platform::MessageBoxCall &Error = T.Boxes.Calls[1];
    // This message comes from the program text table, not from the numbered messages set above.
    QCOMPARE(Error.Text, lang_texts::ProgramTextW(lang_texts::EraseKeepsCopies));
    QCOMPARE(Error.Style, MB_OK | MB_ICONERROR);
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(), QByteArray(5000, 'b'));
}

void TestFrameWipe::abortDuringFile_data() {
    QTest::addColumn<int>("during"); // index of the file being erased when abort is pressed
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("fills");
    // With Yes the fill drops to 0 before the final full-then-empty steps. With No the sequence is
    // the same as an uninterrupted run of three.
    QTest::newRow("file 1 of 3, yes") << 0 << IDYES << QList<int>{166, 0, 500, 0};
    QTest::newRow("file 2 of 3, yes") << 1 << IDYES << QList<int>{166, 333, 0, 500, 0};
    QTest::newRow("file 1 of 3, no") << 0 << IDNO << QList<int>{166, 333, 500, 0};
}

void TestFrameWipe::abortDuringFile() {
    QFETCH(int, during);
    QFETCH(int, answer);
    QFETCH(QList<int>, fills);
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    const QStringList Paths = T.makeFiles(3);
    T.choose(Paths);

    // Built before the click, so its timer is already running when the eraser starts to process
    // events.
    AbortPress Press(T, Paths[during]);

    QString LabelAtQuestion;
    QStringList ListAtQuestion;
    // Saves the label and memo at the moment the abort question appears.
    T.Boxes.OnBox = [&](const platform::MessageBoxCall &Call) {
        if (Call.Text == u"Q505") {
            LabelAtQuestion = F.L_Aktuelle_Datei->text();
            ListAtQuestion = T.memoLines();
        }
    };
    WidthRecorder Fills(F.I_Progress_All);
    // Answers are used in queue order: Yes to the first question, then the row's answer to the
    // abort question.
    T.Boxes.queueAnswer(IDYES);
    T.Boxes.queueAnswer(answer);
    F.B_WipeFile->click();

    QVERIFY(Press.Pressed);
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(2));
    QCOMPARE(T.Boxes.Calls[1].Text, std::u16string(u"Q505"));
    QCOMPARE(T.Boxes.Calls[1].Caption, std::u16string(u"TERVUN Kestrum"));
    QCOMPARE(T.Boxes.Calls[1].Style, MB_YESNO | MB_ICONQUESTION);
    QCOMPARE(T.Boxes.Calls[1].Owner, T.Frame);
    // Asked once the next file is shown, before it is touched.
    QCOMPARE(LabelAtQuestion, "Datei: " + Paths[during + 1]);
    QCOMPARE(ListAtQuestion, Paths.mid(during + 1));
    // The request is cleared once it has been asked, whatever the answer.
    QCOMPARE(T.Frame->AbortRequest, uint8_t(0));
    QCOMPARE(Fills.Widths, fills);

    // Yes stops the run and leaves the remaining files, still listed. No goes on and erases them
    // all.
    const QStringList Left = answer == IDYES ? Paths.mid(during + 1) : QStringList();
    QCOMPARE(T.memoLines(), Left);
    QCOMPARE(Existing(Paths), Left);
    QCOMPARE(F.B_WipeFile->isEnabled(), !Left.isEmpty());
    QVERIFY(!F.B_Abbruch->isEnabled());
    QVERIFY(!T.Frame->WipeTimer.isActive());
    QVERIFY(T.W->form().LB_Wipe->isEnabled());
    // One 500 ms pause per run, whether it was aborted or not.
    QCOMPARE(std::count(T.Sleeps.Sleeps.begin(), T.Sleeps.Sleeps.end(), 500u), 1);
}

void TestFrameWipe::abortDuringLastFile() {
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    const QStringList First = T.makeFiles(2);
    T.choose(First);
    AbortPress Press(T, First[1]);
    T.run();
    // Stopped so that it cannot press again during the second run.
    Press.Timer.stop();

    // Not asked in this run: it ends normally, the request kept.
    QVERIFY(Press.Pressed);
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(Existing(First), QStringList());
    // With no file after the last one, the request is never asked and stays set.
    QCOMPARE(T.Frame->AbortRequest, uint8_t(1));

    // The next run asks at its first file.
    const QStringList Second{T.makeFile("next1.dat", 10), T.makeFile("next2.dat", 10)};
    T.choose(Second);
    QString LabelAtQuestion;
    T.Boxes.OnBox = [&](const platform::MessageBoxCall &Call) {
        if (Call.Text == u"Q505")
            LabelAtQuestion = F.L_Aktuelle_Datei->text();
    };
    // Only the first question's answer is queued. All files remaining afterwards shows the run
    // stopped before its first file.
    T.Boxes.queueAnswer(IDYES);
    T.run();
    QCOMPARE(T.Boxes.Calls.size(), std::size_t(3));
    QCOMPARE(T.Boxes.Calls[2].Text, std::u16string(u"Q505"));
    QCOMPARE(LabelAtQuestion, "Datei: " + Second[0]);
    QCOMPARE(Existing(Second), Second);
    QCOMPARE(T.memoLines(), Second);
    QCOMPARE(T.Frame->AbortRequest, uint8_t(0));
}

// The per-file fill follows the eraser's percentage while it works on a file: a file just over
// one 9 MiB block makes the eraser serve the queue once per pass, the timer runs at each.
void TestFrameWipe::perFileFill() {
    WipeWindow T;
    const Ui::TFrame_Wipe &F = T.form();
    // One byte more than 9 MiB. The eraser serves the event queue once per pass, and the timer
    // fires each time.
    const QString Large = T.makeFile("large.dat", 9 * 1024 * 1024 + 1);
    T.choose({Large});
    // An interval of 0 lets the fill update at every pass of event processing.
    T.Frame->setWipeTimerInterval(0);
    WidthRecorder Fills(F.I_Progress_File);
    T.run();

    QVERIFY(!QFile::exists(Large));
    // Empty before the first block, then five passes of 20 % each, then the closing steps.
    QList<int> Seen;
    // Consecutive equal widths are merged, because the timer can fire more than once at the same
    // percentage.
    for (int Width : Fills.Widths)
        if (Seen.isEmpty() || Seen.last() != Width)
            Seen << Width;
    QCOMPARE(Seen, (QList<int>{0, 100, 200, 300, 400, 500, 0}));

    // The formula, at a width that does not divide evenly.
    F.I_ProgressBar_File->resize(333, 16);
    for (const auto &[Percent, Width] : {std::pair{0, 0}, {37, 123}, {99, 329}, {100, 333}}) {
        T.Frame->FileProgress = Percent;
        // Calls the timer slot directly, so each percentage is applied at once.
        T.Frame->WipeTimerTimer(&T.Frame->WipeTimer);
        QCOMPARE(F.I_Progress_File->width(), Width);
    }
}

QTEST_MAIN(TestFrameWipe)
#include "tst_frame_wipe.moc"
