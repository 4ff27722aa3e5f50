// The settings file and the settings frame: what a start applies, what is written and when,
// the listing of the language modules, and starts in folders that refuse the file.
#include "frames/frame_einstellungen.h"
#include "frames/frame_trv.h"
#include "logic/lang_texts.h"
#include "modules/lng_dll.h"
#include "platform/file_query.h"
#include "tests/support/test_support.h"
#include "ui_frame_einstellungen.h"
#include "ui_frame_trv.h"
#include "ui_hauptfenster.h"
#include "window/hauptfenster.h"
#include "window/settings_ini.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace testsupport;
using Settings = MainWindow::Settings;
namespace fs = std::filesystem;

namespace {

// The file names of the two real language modules inside AppDir. The listing, the CLIENTLANGUAGE
// value written to the settings file and IndexOf all compare against these exact strings.
const std::string German = "lng.german.so";
const std::string English = "lng.english.so";

// A real language module from the build's bin folder, or a fixture, copied into AppDir.
void InstallModule(const TempAppDir &Dir, const std::string &Source, const std::string &Name) {
    // Dir.path() already ends in a separator, as the later substr that drops its last character
    // shows, so plain concatenation lands inside AppDir. Name may hold a subfolder such as "sub/",
    // which must exist beforehand.
    const fs::path Target = Dir.path() + Name;
    // overwrite_existing lets a second install under the same name replace the file instead of
    // throwing filesystem_error.
    fs::copy_file(Source, Target, fs::copy_options::overwrite_existing);
    // Gives mode 0755 (rwx for the owner, r-x for group and others), so the copy stays readable
    // and executable for the loader whatever mode the source had.
    fs::permissions(Target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// Most cases call this before building the window, because the start lists AppDir for modules and
// applies one.
void InstallBothModules(const TempAppDir &Dir) {
    InstallModule(Dir, LanguageModulePath("german"), German);
    InstallModule(Dir, LanguageModulePath("english"), English);
}

// Binary mode keeps the \r\n line ends the writer puts out, which the comparisons with SixLines
// depend on. A missing file leaves the stream failed, and an empty string comes back.
std::string ReadFile(const std::string &Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// Writes the settings file from the window as it is now and reads it back; empty when the
// write failed.
std::string WriteAndRead(const TempAppDir &Dir) {
    // The file is read only after WriteINI returned true, so a failed write never hands back the
    // text of an earlier write.
    return settings_ini::WriteINI() ? ReadFile(Dir.path() + "tervun.ini") : std::string();
}

// Builds the exact text the writer produces: six keys in this fixed order, each line ended by
// \r\n. Note the argument order, height before width. For example, SixLines(600, 900, 10, 20, 0,
// German) starts with "CLIENTHEIGHT=600\r\nCLIENTWIDTH=900\r\n".
std::string SixLines(int H, int W, int X, int Y, int State, const std::string &Language) {
    return "CLIENTHEIGHT=" + std::to_string(H) + "\r\nCLIENTWIDTH=" + std::to_string(W) +
           "\r\nCLIENTXPOS=" + std::to_string(X) + "\r\nCLIENTYPOS=" + std::to_string(Y) +
           "\r\nCLIENTSTATE=" + std::to_string(State) + "\r\nCLIENTLANGUAGE=" + Language + "\r\n";
}

// The top-left corner that centres a W×H window on the primary screen, rounded down. On a
// 1920×1080 screen, Centred(900, 600) gives (floor(960 − 450), floor(540 − 300)) = (510, 240). A
// half pixel, as in 510.5, rounds down to 510.
QPoint Centred(int W, int H) {
    const QRect Area = QGuiApplication::primaryScreen()->geometry();
    return {int(std::floor(Area.width() * 0.5 - W * 0.5)),
            int(std::floor(Area.height() * 0.5 - H * 0.5))};
}

// Shorthand for the settings frame in the main window's form; Box, Items and IndexOf all go
// through it.
TFrame_Einstellungen &Pref(const MainWindow &W) {
    return *W->form().Frame_Einstellungen1;
}
// The language combo box of the settings frame, the control that Choose drives.
QComboBox &Box(const MainWindow &W) {
    return *Pref(W).form().CB_Sprache;
}

// The display names of the box, in order.
QStringList Items(const MainWindow &W) {
    // The box is read afresh on each call, so the list reflects any re-listing done since the last
    // call.
    QStringList Names;
    for (int i = 0; i < Box(W).count(); ++i)
        Names << Box(W).itemText(i);
    return Names;
}

// The user picks entry Index, as a click in the open list does.
void Choose(const MainWindow &W, int Index) {
    // setCurrentIndex emits nothing when the index does not change, so activated is emitted by
    // hand. choosingALanguageAppliesAndWrites picks the active entry again and still expects a
    // reload and a write.
    Box(W).setCurrentIndex(Index);
    emit Box(W).activated(Index);
}

// The settings file's error boxes as each real module words them: a heading with the file's
// path (%1), then the cause.
const QString GermanNotWritten =
    QStringLiteral("Die Einstellungsdatei konnte nicht geschrieben werden:\n%1\n\n");
// The expected texts are compared whole after arg() fills %1 with the file's path. The cause
// follows directly after the blank line.
const QString EnglishNotWritten = QStringLiteral("The settings file could not be written:\n%1\n\n");
const QString GermanNotRead =
    QStringLiteral("Die Einstellungsdatei konnte nicht gelesen werden:\n%1\n\n");
// The causes match strerror's wording for EACCES in each language. A German system whose C library
// answers in English makes fileErrorsSpeakTheChosenLanguage skip.
const QString GermanDenied = QStringLiteral("Keine Berechtigung");
const QString EnglishDenied = QStringLiteral("Permission denied");
// Expected for a FIFO at read and for a folder at write. The English wording of this cause appears
// inline in the last row of fileErrorsSpeakTheChosenLanguage_data.
const QString GermanNotRegular =
    QStringLiteral("Keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine andere Sonderdatei)");

// Collects the text of every recorded box in call order, so whole lists can be compared; Style is
// left out.
QStringList BoxTexts(const MessageBoxRecorder &Boxes) {
    QStringList Texts;
    for (const platform::MessageBoxCall &Call : Boxes.Calls)
        Texts << QString::fromStdU16String(Call.Text);
    return Texts;
}

// The position of File in the frame's LangFiles, which runs parallel to the combo box entries.
// Returns -1 when the file is not listed.
int IndexOf(const MainWindow &W, const std::string &File) {
    const auto &Files = Pref(W).LangFiles;
    for (std::size_t i = 0; i < Files.size(); ++i)
        if (Files[i] == File)
            return int(i);
    return -1;
}

} // namespace

class TestSettingsIni : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, so a module loaded by one case never
    // carries into the next case's LngDllState or IsModuleLoaded checks.
    void cleanup() { lng_dll::UnloadLngDll(); }

    // With no settings file in AppDir, the constructor writes one at once with the defaults:
    // 900×600 centred, state 0 and the German module, all without a box.
    void firstStartWritesTheFileAndLoadsGerman() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        MessageBoxRecorder Boxes;
        MainWindow W(false, Settings::AsFound);
        const QPoint Pos = Centred(900, 600);
        QCOMPARE(ReadFile(Dir.path() + "tervun.ini"),
                 SixLines(600, 900, Pos.x(), Pos.y(), 0, German));
        QCOMPARE(W->size(), QSize(900, 600));
        QCOMPARE(W->pos(), Pos);
        // 3 is the LngDllState value that every start here expects once a module has been applied.
        // The starts that apply none expect a different value.
        QCOMPARE(int(lng_dll::LngDllState), 3);
        QCOMPARE(Box(W).currentIndex(), IndexOf(W, German));
        QCOMPARE(Box(W).currentText(), QStringLiteral("Deutsch"));
        QVERIFY(Boxes.Calls.empty());
    }

    // Each row gives a file body, the window bounds it must produce, the state number (2 when
    // maximized, else 0) and the combo box text it must select.
    void fileTakesEffect_data() {
        QTest::addColumn<QString>("File");
        QTest::addColumn<QRect>("Bounds");
        QTest::addColumn<int>("State");
        QTest::addColumn<QString>("Selected");
        const QPoint C = Centred(900, 600);
        const QRect Standard(C, QSize(900, 600));
        // All six keys, exactly as the writer puts them out; every value takes effect.
        QTest::newRow("all six")
            << "CLIENTHEIGHT=700\r\nCLIENTWIDTH=1000\r\nCLIENTXPOS=10\r\n"
               "CLIENTYPOS=20\r\nCLIENTSTATE=0\r\nCLIENTLANGUAGE=lng.english.so\r\n"
            << QRect(10, 20, 1000, 700) << 0 << "English";
        // Without a language line the default one is applied and selected.
        const QString De = "Deutsch";
        // Keys match in any letter case, spaces around key and value are dropped, and a lone \n
        // ends a line as well as \r\n does.
        QTest::newRow("lower case, spaces") << "  clientwidth = 1000 \n"
                                            << QRect(C, QSize(1000, 600)) << 0 << De;
        // A word, an empty value and a number with trailing letters are all ignored, so the
        // 900×600 default stays.
        QTest::newRow("words, empty, letters")
            << "CLIENTWIDTH=wide\nCLIENTHEIGHT=\nCLIENTWIDTH=950px" << QRect(C, QSize(900, 600))
            << 0 << De;
        // A negative position is kept as given rather than replaced by the centred one.
        QTest::newRow("minus eight")
            << "CLIENTXPOS=-8\r\nCLIENTYPOS=3" << QRect(-8, 3, 900, 600) << 0 << De;
        // No installed module has this name. fileTakesEffect expects exactly one box for this row,
        // and German still applied.
        QTest::newRow("quoted equals") << "CLIENTLANGUAGE=\"lng.a=b.so\"" << Standard << 0 << De;
        // Lines beginning with // are skipped, with or without a space after the slashes.
        QTest::newRow("comment lines")
            << "//\n// CLIENTWIDTH=1000\n//CLIENTWIDTH=1000" << Standard << 0 << De;
        // When a key repeats, the later value wins: 650, not 700.
        QTest::newRow("twice a key")
            << "CLIENTHEIGHT=700\nCLIENTHEIGHT=650" << QRect(C, QSize(900, 650)) << 0 << De;
        // Both sizes fall below the minimum and are dropped, leaving the defaults.
        QTest::newRow("below the minimum")
            << "CLIENTHEIGHT=10\nCLIENTWIDTH=-5" << Standard << 0 << De;
        // CLIENTSTATE=2 maximizes the window. An unknown number such as 9 gives the normal state
        // 0.
        QTest::newRow("state 2") << "CLIENTSTATE=2" << Standard << 2 << De;
        QTest::newRow("state 9") << "CLIENTSTATE=9" << Standard << 0 << De;
        // The module name is matched without regard to letter case.
        QTest::newRow("language in other case")
            << "CLIENTLANGUAGE=LNG.English.SO" << Standard << 0 << "English";
        // The order of the lines does not matter; the width after the language line still applies.
        QTest::newRow("language first") << "CLIENTLANGUAGE=lng.german.so\nCLIENTWIDTH=1100"
                                        << QRect(C, QSize(1100, 600)) << 0 << "Deutsch";
        // A position this far off the screen is dropped, and the window is centred for the size
        // read from the file: Centred(1000, 600), not Centred(900, 600).
        QTest::newRow("far off screen") << "CLIENTXPOS=20000\nCLIENTYPOS=-20000\nCLIENTWIDTH=1000"
                                        << QRect(Centred(1000, 600), QSize(1000, 600)) << 0 << De;
        // An empty file gives every default, German included, and no box.
        QTest::newRow("empty file") << "" << Standard << 0 << De;
    }

    void fileTakesEffect() {
        QFETCH(QString, File);
        QFETCH(QRect, Bounds);
        QFETCH(int, State);
        QFETCH(QString, Selected);
        TempAppDir Dir;
        InstallBothModules(Dir);
        // The file must exist before the window is built, since Settings::AsFound makes the
        // constructor read it.
        Dir.writeFile("tervun.ini", File.toStdString());
        MessageBoxRecorder Boxes;
        MainWindow W(false, Settings::AsFound);
        QCOMPARE(QRect(W->pos(), W->size()), Bounds);
        // Only the maximized flag maps to 2, matching the numbers CLIENTSTATE uses.
        const int StateNumber = W->windowState() & Qt::WindowMaximized ? 2 : 0;
        QCOMPARE(StateNumber, State);
        // With no entry selected, the comparison is made against an empty text.
        QCOMPARE(Box(W).currentIndex() >= 0 ? Box(W).currentText() : QString(), Selected);
        // A language no file has is still asked for and reported as missing.
        const bool Unknown = File.contains("lng.a=b.so");
        // Only the "quoted equals" row names a module that is not installed; every other row must
        // start without a box.
        QCOMPARE(Boxes.Calls.size(), std::size_t(Unknown ? 1 : 0));
        QCOMPARE(int(lng_dll::LngDllState), 3);
    }

    // Files that are not what the program writes, each with the window it gives and what the
    // next write leaves (Written empty: the write fails and the thing under the name stays).
    void hostileFiles_data() {
        // Kind picks what is put under the name tervun.ini. StartBoxes counts the boxes shown by
        // the constructor.
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<int>("StartBoxes");
        QTest::addColumn<QSize>("Size");
        QTest::addColumn<QString>("Selected");
        QTest::addColumn<QByteArray>("Written");
        const QPoint C = Centred(900, 600);
        // The expected size for the "huge" row: the available virtual desktop, but never smaller
        // than 900×600. The oversized values in the file end up as this size.
        const QSize Desktop =
            QGuiApplication::primaryScreen()->availableVirtualSize().expandedTo({900, 600});
        const auto Bytes = [](const std::string &Text) { return QByteArray::fromStdString(Text); };
        // A FIFO cannot be read: one box at the start, then defaults. The later write fails, and
        // the FIFO stays in place.
        QTest::newRow("FIFO") << "fifo" << 1 << QSize(900, 600) << "Deutsch" << QByteArray();
        QTest::newRow("link to /dev/zero")
            << "zero" << 1 << QSize(900, 600) << "Deutsch" << QByteArray();
        QTest::newRow("a folder") << "folder" << 1 << QSize(900, 600) << "Deutsch" << QByteArray();
        // Width and language come before the 1 MiB mark and take effect. The height line lies past
        // it and is never seen, so the height stays 600.
        QTest::newRow("2 MiB, its first MiB read")
            << "big" << 0 << QSize(1000, 600) << "English"
            << Bytes(SixLines(600, 1000, C.x(), C.y(), 0, English));
        QTest::newRow("huge sizes")
            << "huge" << 0 << Desktop << "Deutsch"
            << Bytes(SixLines(Desktop.height(), Desktop.width(), C.x(), C.y(), 0, German));
        // The settings come through both links from real/tervun.ini, and the write goes back
        // through them to that file.
        QTest::newRow("links to a file elsewhere")
            << "linked" << 0 << QSize(1000, 700) << "English"
            << Bytes(SixLines(700, 1000, 10, 20, 0, English));
        // The name in other letter case is accepted and written back exactly as listed,
        // lng.english.so.
        QTest::newRow("other letter case") << "case" << 0 << QSize(900, 600) << "English"
                                           << Bytes(SixLines(600, 900, C.x(), C.y(), 0, English));
        // A name with a folder part is refused with one box, even though sub/lng.english.so
        // exists. The write then stores the German default.
        QTest::newRow("a name with a folder") << "folder name" << 1 << QSize(900, 600) << "Deutsch"
                                              << Bytes(SixLines(600, 900, C.x(), C.y(), 0, German));
    }

    void hostileFiles() {
        QFETCH(QString, Kind);
        QFETCH(int, StartBoxes);
        QFETCH(QSize, Size);
        QFETCH(QString, Selected);
        QFETCH(QByteArray, Written);
        TempAppDir Dir;
        InstallBothModules(Dir);
        const std::string Ini = Dir.path() + "tervun.ini";
        const std::string Real = Dir.path() + "real/tervun.ini";
        if (Kind == "fifo") {
            // mkfifo returns 0 on success. Mode 0600 gives read and write to the owner only.
            QCOMPARE(::mkfifo(Ini.c_str(), 0600), 0);
        } else if (Kind == "zero") {
            QCOMPARE(::symlink("/dev/zero", Ini.c_str()), 0);
        } else if (Kind == "folder") {
            Dir.makeFolder("tervun.ini");
        } else if (Kind == "big") {
            std::string Text = "CLIENTWIDTH=1000\r\nCLIENTLANGUAGE=lng.english.so\r\n";
            // Pads with newlines to exactly 1 << 20 = 1,048,576 bytes, so the height line starts
            // just past the first MiB. The second resize pads the file to 2 MiB.
            Text.resize(std::size_t(1) << 20, '\n');
            Text += "CLIENTHEIGHT=700\r\n";
            Text.resize(std::size_t(2) << 20, '\n');
            Dir.writeFile("tervun.ini", Text);
        } else if (Kind == "huge") {
            // 99999999999 exceeds a 32-bit int, and 2147483647 is INT_MAX. The row expects both to
            // end up as the Desktop size rather than wrap around.
            Dir.writeFile("tervun.ini", "CLIENTWIDTH=99999999999\r\nCLIENTHEIGHT=2147483647\r\n");
        } else if (Kind == "linked") {
            // A chain of relative links, the way dotfiles are often kept.
            Dir.makeFolder("real");
            Dir.makeFolder("dotfiles");
            Dir.writeFile("real/tervun.ini", SixLines(700, 1000, 10, 20, 0, English));
            // 0600 lets the check after the write show that the file written in place of the
            // target kept the target's mode.
            QCOMPARE(::chmod(Real.c_str(), 0600), 0);
            // A relative link target resolves from the link's own folder. dotfiles/link points up
            // to real/tervun.ini, and tervun.ini points to dotfiles/link: two hops.
            QCOMPARE(::symlink("../real/tervun.ini", (Dir.path() + "dotfiles/link").c_str()), 0);
            QCOMPARE(::symlink("dotfiles/link", Ini.c_str()), 0);
        } else if (Kind == "case") {
            Dir.writeFile("tervun.ini", "CLIENTLANGUAGE=LNG.English.SO\r\n");
        } else if (Kind == "folder name") {
            Dir.makeFolder("sub");
            InstallModule(Dir, LanguageModulePath("english"), "sub/" + English);
            Dir.writeFile("tervun.ini", "CLIENTLANGUAGE=sub/" + English + "\r\n");
        }

        MessageBoxRecorder Boxes;
        MainWindow W(false, Settings::AsFound);
        QCOMPARE(int(Boxes.Calls.size()), StartBoxes);
        // Every box shown at the start must carry text.
        for (const platform::MessageBoxCall &Call : Boxes.Calls)
            QVERIFY(!Call.Text.empty());
        QCOMPARE(W->size(), Size);
        QCOMPARE(Box(W).currentIndex() >= 0 ? Box(W).currentText() : QString(), Selected);
        // The selected language is the one applied; none is loaded from outside AppDir.
        QCOMPARE(int(lng_dll::LngDllState), 3);
        QCOMPARE(W->form().LB_Einstellungen->text(), Selected == "English"
                                                         ? QStringLiteral("Settings")
                                                         : QStringLiteral("Einstellungen"));
        // The module under sub/ is never loaded, although the file named it.
        QVERIFY(!IsModuleLoaded(Dir.path() + "sub/" + English));

        // WriteINI's result must match whether Written is set. For the failing kinds only the
        // thing left under the name is checked.
        QCOMPARE(settings_ini::WriteINI(), !Written.isEmpty());
        if (!Written.isEmpty())
            QCOMPARE(QByteArray::fromStdString(ReadFile(Ini)), Written);
        struct stat Info {};
        // lstat, not stat, so the check looks at the name itself and not at what a link points to.
        QCOMPARE(::lstat(Ini.c_str(), &Info), 0);
        if (Kind == "fifo")
            QVERIFY(S_ISFIFO(Info.st_mode));
        if (Kind == "folder")
            QVERIFY(S_ISDIR(Info.st_mode));
        if (Kind == "zero" || Kind == "linked") {
            QVERIFY(S_ISLNK(Info.st_mode));
            // Each link keeps its exact target, so the write did not replace the link with a
            // regular file.
            QCOMPARE(fs::read_symlink(Ini).string(),
                     Kind == "zero" ? "/dev/zero" : "dotfiles/link");
        }
        if (Kind == "linked") {
            QVERIFY(fs::is_symlink(Dir.path() + "dotfiles/link"));
            // stat follows the links to the real file. The mask 07777 keeps only the permission
            // bits, which must still be 0600.
            QCOMPARE(::stat(Real.c_str(), &Info), 0);
            QCOMPARE(Info.st_mode & 07777, mode_t(0600));
            // Nothing left beside the target: the temporary file became it.
            std::vector<std::string> Names;
            // Only one name is expected, so the order of the directory listing does not matter.
            for (const fs::directory_entry &Entry : fs::directory_iterator(Dir.path() + "real"))
                Names.push_back(Entry.path().filename().string());
            QCOMPARE(Names, std::vector<std::string>{"tervun.ini"});
        }
    }

    void writesWhatTheWindowShows() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        // lng.none.so is not installed, so the start shows one box, and the default module is
        // applied instead.
        Dir.writeFile("tervun.ini", "CLIENTXPOS=40\nCLIENTYPOS=50\nCLIENTLANGUAGE=lng.none.so");
        MessageBoxRecorder Boxes;
        MainWindow W(false, Settings::AsFound);
        QCOMPARE(Boxes.Calls.size(), std::size_t(1));
        // The box was shown before any module was applied, so its text comes from the module for
        // the system's language.
        QCOMPARE(QString::fromStdU16String(Boxes.Calls[0].Text),
                 ModuleText(SystemLanguageModulePath(), lang_texts::LanguageFileMissing));
        // The write uses the live size, 1000×700, not the size the file gave.
        W->resize(1000, 700);
        // The missing module gave way to the default one.
        QCOMPARE(WriteAndRead(Dir), SixLines(700, 1000, 40, 50, 0, German));

        W->setWindowState(Qt::WindowMaximized);
        // Each state change is followed by a fresh write. The expected lines take x and y from the
        // window as it is at that moment.
        QCOMPARE(WriteAndRead(Dir), SixLines(600, 900, W->x(), W->y(), 0, German));

        W->setWindowState(Qt::WindowMinimized);
        QCOMPARE(WriteAndRead(Dir), SixLines(W->height(), W->width(), W->x(), W->y(), 0, German));

        W->setWindowState(Qt::WindowFullScreen);
        // Full screen is checked only by its state line, which must read 3.
        QVERIFY(WriteAndRead(Dir).find("CLIENTSTATE=3\r\n") != std::string::npos);
    }

    void closingWritesTheFile() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        Dir.writeFile("tervun.ini", "CLIENTXPOS=40\nCLIENTYPOS=50\nCLIENTLANGUAGE=lng.english.so");
        MessageBoxRecorder Boxes;
        MainWindow W(true, Settings::AsFound);
        W->resize(1000, 650);
        W->move(60, 70);
        // close() returns true when the window accepted the close. The file then holds the size
        // set just before it, the window's position and the English module named in the file.
        QVERIFY(W->close());
        QCOMPARE(ReadFile(Dir.path() + "tervun.ini"),
                 SixLines(650, 1000, W->x(), W->y(), 0, English));
    }

    // Settings files people end up with, started in the real window: one language applied
    // (the default one where the file gives none), at most one box at the start, every box in
    // words, and the name the close writes. CTest runs this on an English and a German system.
    void startsWithOneLanguage_data() {
        // Each row gives a file body, whether the real modules are installed, the module that must
        // end up applied, the number of start boxes, the name the close must write, and the width.
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<bool>("Modules");    // both real modules in AppDir
        QTest::addColumn<QString>("Applied"); // "german", "english", or empty for none
        QTest::addColumn<int>("StartBoxes");
        QTest::addColumn<QString>("Written");
        QTest::addColumn<int>("Width");
        const QString De = QString::fromStdString(German);
        const QString En = QString::fromStdString(English);
        const QByteArray EnglishLine = "CLIENTLANGUAGE=lng.english.so\r\n";
        const QByteArray MissingLine = "CLIENTLANGUAGE=lng.none.so\r\n";
        QTest::newRow("only sizes") << QByteArray("CLIENTHEIGHT=700\r\nCLIENTWIDTH=1000\r\n")
                                    << true << "german" << 0 << De << 1000;
        // An empty file yields the default German module and width, with no box.
        QTest::newRow("empty file") << QByteArray() << true << "german" << 0 << De << 900;
        QTest::newRow("empty name")
            << QByteArray("CLIENTLANGUAGE=\r\n") << true << "german" << 1 << De << 900;
        // Names the system would read as a listed module's: no module of the program's.
        static const char ZeroBytes[] = "CLIENTLANGUAGE=lng.english.so\0\0junk\r\n";
        QTest::newRow("zero bytes in the name")
            << QByteArray(ZeroBytes, sizeof ZeroBytes - 1) << true << "german" << 1 << De << 900;
        // A "./" prefix counts as a folder part: one box, and German applied instead.
        QTest::newRow("a folder in the name") << QByteArray("CLIENTLANGUAGE=./lng.english.so\r\n")
                                              << true << "german" << 1 << De << 900;
        // The UTF-8 byte order mark before the first key is skipped, so both lines take effect.
        QTest::newRow("byte order mark") << "\357\273\277CLIENTWIDTH=1000\r\n" + EnglishLine << true
                                         << "english" << 0 << En << 1000;
        // utf16() gives 16-bit units in host order, two bytes each, which is why the byte count is
        // size() * 2. No key is recognized in such a file: width 900 and German, with no box.
        const QString Utf16Text =
            QChar(0xFEFF) + QString::fromLatin1("CLIENTWIDTH=1000\r\n" + EnglishLine);
        const QByteArray Utf16(reinterpret_cast<const char *>(Utf16Text.utf16()),
                               Utf16Text.size() * 2);
        QTest::newRow("UTF-16") << Utf16 << true << "german" << 0 << De << 900;
        // The language line starts at byte 1,048,576, just past the first MiB read, so only the
        // width takes effect.
        QByteArray Past = "CLIENTWIDTH=1000\r\n";
        Past.resize(1 << 20, '\n');
        QTest::newRow("language line past 1 MiB")
            << Past + EnglishLine << true << "german" << 0 << De << 1000;
        QByteArray Mixed;
        QByteArray Missing;
        // Even values of i add the missing name and odd values the English line, so the last of
        // the 32,768 lines (i = 32767) names English. In Missing every line fails, yet the row
        // expects a single box.
        for (int i = 0; i < 32768; ++i) {
            Mixed += i % 2 == 0 ? MissingLine : EnglishLine;
            Missing += MissingLine;
        }
        QTest::newRow("32,768 language lines, the last one there")
            << Mixed << true << "english" << 0 << En << 900;
        QTest::newRow("32,768 missing-module lines")
            << Missing << true << "german" << 1 << De << 900;
        QTest::newRow("three missing-module lines")
            << QByteArray(
                   "CLIENTLANGUAGE=lng.a.so\nCLIENTLANGUAGE=lng.b.so\nCLIENTLANGUAGE=lng.c.so")
            << true << "german" << 1 << De << 900;
        // With no module installed, nothing is applied, one box appears, and the width still comes
        // from the file. The close still writes lng.german.so.
        QTest::newRow("no modules installed")
            << QByteArray("CLIENTWIDTH=1000\r\n") << false << "" << 1 << De << 1000;
        QTest::newRow("no modules installed, one named")
            << EnglishLine << false << "" << 1 << De << 900;
    }

    void startsWithOneLanguage() {
        QFETCH(QByteArray, File);
        QFETCH(bool, Modules);
        QFETCH(QString, Applied);
        QFETCH(int, StartBoxes);
        QFETCH(QString, Written);
        QFETCH(int, Width);
        TempAppDir Dir;
        if (Modules)
            InstallBothModules(Dir);
        Dir.writeFile("tervun.ini", File.toStdString());
        MessageBoxRecorder Boxes;
        MainWindow W(true, Settings::AsFound);

        // Before a module is applied a box speaks the system's language.
        const std::string System = SystemLanguageModulePath();
        // Every start box must equal text 816 of the system-language module.
        QCOMPARE(int(Boxes.Calls.size()), StartBoxes);
        for (const platform::MessageBoxCall &Call : Boxes.Calls)
            QCOMPARE(QString::fromStdU16String(Call.Text), ModuleText(System, 816));
        const std::string Language =
            Applied.isEmpty() ? System : LanguageModulePath(Applied.toStdString());
        if (Applied.isEmpty()) {
            // When nothing could be applied, LngDllState must differ from 3 and the combo box must
            // have no selection.
            QVERIFY(lng_dll::LngDllState != 3);
            QCOMPARE(Box(W).currentIndex(), -1);
        } else {
            QCOMPARE(int(lng_dll::LngDllState), 3);
            // Texts 100 and 104 of the applied module, or of the system one when none is applied,
            // must show in the box and on the label.
            QCOMPARE(Box(W).currentText(), ModuleText(Language, 100));
            QCOMPARE(W->form().LB_Einstellungen->text(), ModuleText(Language, 104));
        }
        QCOMPARE(W->width(), Width);

        // A box after the start: the file frame without an engine.
        W->form().Frame_Tervun1->form().B_Kodieren->click();
        QCOMPARE(int(Boxes.Calls.size()), StartBoxes + 1);
        const QString Shown = QString::fromStdU16String(Boxes.Calls.back().Text);
        QVERIFY(!Shown.isEmpty());
        QCOMPARE(Shown, ModuleText(Language, 500));

        QVERIFY(W->close());
        // Closing adds no box, because the write at close succeeds.
        QCOMPARE(int(Boxes.Calls.size()), StartBoxes + 1);
        // On failure, QVERIFY2 prints the whole file read back.
        QVERIFY2(ReadFile(Dir.path() + "tervun.ini")
                     .ends_with("\r\nCLIENTLANGUAGE=" + Written.toStdString() + "\r\n"),
                 qPrintable(QString::fromStdString(ReadFile(Dir.path() + "tervun.ini"))));
    }

    void choosingALanguageAppliesAndWrites() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        Dir.writeFile("tervun.ini", "CLIENTLANGUAGE=lng.german.so");
        MessageBoxRecorder Boxes;
        MainWindow W(false, Settings::AsFound);
        Ui::THauptfenster &F = W->form();
        QCOMPARE(F.LB_Einstellungen->text(), QStringLiteral("Einstellungen"));
        const int LabelRight = Pref(W).form().L_Sprache->geometry().right();
        // The combo box sits 11 pixels right of the label's right edge. After a language change
        // the label text changes, and the box must move with it.
        QCOMPARE(Box(W).x(), LabelRight + 11);

        Choose(W, IndexOf(W, English));
        QCOMPARE(F.LB_Einstellungen->text(), QStringLiteral("Settings"));
        QCOMPARE(Box(W).x(), Pref(W).form().L_Sprache->geometry().right() + 11);
        QVERIFY(
            ReadFile(Dir.path() + "tervun.ini").ends_with("CLIENTLANGUAGE=" + English + "\r\n"));

        // The active entry again: loaded anew and written, whatever the file held meanwhile.
        Dir.writeFile("tervun.ini", "");
        // The empty file and the altered label show that choosing the active entry again reloads
        // the module, restoring "Settings", and rewrites the file.
        F.LB_Einstellungen->setText(QStringLiteral("changed"));
        Choose(W, IndexOf(W, English));
        QCOMPARE(F.LB_Einstellungen->text(), QStringLiteral("Settings"));
        QVERIFY(
            ReadFile(Dir.path() + "tervun.ini").ends_with("CLIENTLANGUAGE=" + English + "\r\n"));
        QVERIFY(Boxes.Calls.empty());
    }

    void theListingKeepsUsableModulesOnly() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        // The same display name twice: both listed, each loading its own file.
        InstallModule(Dir, LanguageModulePath("german"), "lng.deutsch.so");
        // A folder, a plain text file and a fixture module without a display name all match
        // lng.*.so, but none may be listed.
        Dir.makeFolder("lng.folder.so");
        Dir.writeFile("lng.text.so", "no library\n");
        InstallModule(Dir, FixturePath("lang_no_name"), "lng.nameless.so");
        MessageBoxRecorder Boxes;
        // No Settings argument is given, so the constructor's default applies.
        MainWindow W(false);

        std::vector<std::string> Expected;
        QStringList Names;
        // The expectation is built in ListFolder's order, keeping only the three usable modules;
        // LangFiles and the box entries must follow that same order.
        for (const std::string &Name : platform::ListFolder(Dir.path(), "lng.*.so")) {
            if (Name == German || Name == "lng.deutsch.so")
                Names << "Deutsch";
            else if (Name == English)
                Names << "English";
            else
                continue;
            Expected.push_back(Name);
        }
        QCOMPARE(Pref(W).LangFiles, Expected);
        QCOMPARE(Items(W), Names);
        QVERIFY(Box(W).isEnabled());
        // Each listed module was freed again; the start applied the default one.
        QCOMPARE(int(lng_dll::LngDllState), 3);
        // After listing, only the applied German module stays loaded; the English module and the
        // duplicate were freed.
        QVERIFY(IsModuleLoaded(Dir.path() + German));
        for (const std::string &Other : {English, std::string("lng.deutsch.so")})
            QVERIFY(!IsModuleLoaded(Dir.path() + Other));
        // The entry with the duplicate display name writes its own file name, not lng.german.so.
        Choose(W, IndexOf(W, "lng.deutsch.so"));
        QVERIFY(ReadFile(Dir.path() + "tervun.ini").ends_with("CLIENTLANGUAGE=lng.deutsch.so\r\n"));
    }

    void aReadOnlyFolderStillStartsAndCloses() {
        TempAppDir Dir;
        InstallBothModules(Dir);
        const std::string Folder = Dir.path();
        // FrozenFolder is given the folder path without its trailing separator.
        FrozenFolder Frozen(Folder.substr(0, Folder.size() - 1));
        // QSKIP ends the case as skipped when the folder cannot be made read-only.
        if (!Frozen.frozen())
            QSKIP("cannot make the folder read-only here");
        MessageBoxRecorder Boxes;
        MainWindow W(true, Settings::AsFound);
        QCOMPARE(Boxes.Calls.size(), std::size_t(1));
        // The box carries an OK button and the error icon.
        QCOMPARE(Boxes.Calls[0].Style, platform::MB_OK | platform::MB_ICONERROR);
        // Shown once the default language is applied: German throughout, whatever the system's.
        const QString Expected =
            GermanNotWritten.arg(QString::fromStdString(Folder + "tervun.ini")) + GermanDenied;
        QCOMPARE(BoxTexts(Boxes), QStringList{Expected});
        // The defaults as a written file would have given them: German, applied and selected.
        QCOMPARE(int(lng_dll::LngDllState), 3);
        QCOMPARE(Box(W).currentText(), QStringLiteral("Deutsch"));
        QCOMPARE(W->form().LB_Einstellungen->text(), QStringLiteral("Einstellungen"));
        // Laid out all the same.
        QCOMPARE(W->form().FramePanel->width(), W->width() - W->form().FramePanel->x() - 26);

        QVERIFY(W->close());
        // The close tries to write again and shows the same box a second time, yet the window
        // still closes and hides.
        QCOMPARE(BoxTexts(Boxes), (QStringList{Expected, Expected}));
        QVERIFY(!W->isVisible());
        // No settings file is left behind in the read-only folder.
        QVERIFY(!fs::exists(Folder + "tervun.ini"));
    }

    // The boxes of a settings file that cannot be read or written speak the language applied,
    // cause and all, never the system's. CTest runs this on an English and on a German system.
    void fileErrorsSpeakTheChosenLanguage_data() {
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Start");  // the module the file names
        QTest::addColumn<QString>("Chosen"); // the module then chosen in the read-only folder
        QTest::addColumn<QStringList>("Texts");
        const QString De = QString::fromStdString(German);
        const QString En = QString::fromStdString(English);
        // The full expected texts for a denied write; %1 is filled with the path only in the test
        // function.
        const QString DeWrite = GermanNotWritten + GermanDenied;
        const QString EnWrite = EnglishNotWritten + EnglishDenied;
        // Read only at start, before any choice: always in the default language.
        QTest::newRow("read, FIFO") << "fifo"
                                    << ""
                                    << "" << QStringList{GermanNotRead + GermanNotRegular};
        // A folder counts as no file: the first write fails.
        QTest::newRow("write, folder") << "folder"
                                       << ""
                                       << "" << QStringList{GermanNotWritten + GermanNotRegular};
        // The file names the starting module; an empty Chosen means the window only closes, and
        // the close's write fails.
        QTest::newRow("write, German window closes")
            << "frozen" << De << "" << QStringList{DeWrite};
        QTest::newRow("write, English window closes")
            << "frozen" << En << "" << QStringList{EnWrite};
        // Choosing a module writes once, and the close writes again; both boxes must use the newly
        // chosen module's words.
        QTest::newRow("write, English chosen")
            << "frozen" << De << En << QStringList{EnWrite, EnWrite};
        QTest::newRow("write, German chosen")
            << "frozen" << En << De << QStringList{DeWrite, DeWrite};
        QTest::newRow("write, English window, a folder meanwhile")
            << "folder later" << En << ""
            << QStringList{EnglishNotWritten +
                           "Not a regular file (a folder, a device or another special file)"};
    }

    void fileErrorsSpeakTheChosenLanguage() {
        QFETCH(QString, Kind);
        QFETCH(QString, Start);
        QFETCH(QString, Chosen);
        QFETCH(QStringList, Texts);
        // Without the C library's German messages a German system shows nothing here.
        if (QLocale::system().language() == QLocale::German &&
            std::strcmp(std::strerror(EACCES), "Permission denied") == 0)
            QSKIP("the C library has no German locale here (see LOCPATH in the test's setup)");
        TempAppDir Dir;
        InstallBothModules(Dir);
        const std::string Folder = Dir.path();
        const std::string Ini = Folder + "tervun.ini";
        if (Kind == "fifo")
            QCOMPARE(::mkfifo(Ini.c_str(), 0600), 0);
        else if (Kind == "folder")
            Dir.makeFolder("tervun.ini");
        else
            Dir.writeFile("tervun.ini", "CLIENTLANGUAGE=" + Start.toStdString() + "\r\n");
        MessageBoxRecorder Boxes;
        // The optional is filled only after the start, so the window starts in a writable folder
        // and only later writes fail.
        std::optional<FrozenFolder> Frozen;
        MainWindow W(true, Settings::AsFound);
        // For these kinds the start itself must show no box; the failures come from the choice and
        // the close.
        if (Kind == "frozen" || Kind == "folder later") {
            QVERIFY(Boxes.Calls.empty());
            if (Kind == "folder later") {
                // The file is replaced by a folder after the start, so the close's write meets a
                // non-regular file.
                fs::remove(Ini);
                Dir.makeFolder("tervun.ini");
            } else {
                Frozen.emplace(Folder.substr(0, Folder.size() - 1));
                if (!Frozen->frozen())
                    QSKIP("cannot make the folder read-only here");
            }
            if (!Chosen.isEmpty())
                Choose(W, IndexOf(W, Chosen.toStdString()));
            QVERIFY(W->close());
        }
        // arg() fills %1 in each expected text with the path of the settings file.
        for (QString &Text : Texts)
            Text = Text.arg(QString::fromStdString(Ini));
        QCOMPARE(BoxTexts(Boxes), Texts);
    }
};

QTEST_MAIN(TestSettingsIni)
#include "tst_settings_ini.moc"
