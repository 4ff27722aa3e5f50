// Applying a language module: every target and kept text in the order asked, the missing and
// the unusable module, the real German and English modules with the layout that follows them,
// the frames' message boxes in both languages, and Qt's own translations.
#include "window/lang_load.h"

#include "frames/frame_einstellungen.h"
#include "frames/frame_passgen.h"
#include "frames/frame_trv.h"
#include "frames/frame_trvmsg.h"
#include "frames/frame_version.h"
#include "frames/frame_wipe.h"
#include "logic/constants.h"
#include "logic/lang_texts.h"
#include "modules/lng_dll.h"
#include "modules/tervun_dll.h"
#include "platform/message_queue.h"
#include "tests/support/test_support.h"
#include "ui_frame_einstellungen.h"
#include "ui_frame_passgen.h"
#include "ui_frame_trv.h"
#include "ui_frame_trvmsg.h"
#include "ui_frame_version.h"
#include "ui_frame_wipe.h"
#include "ui_hauptfenster.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONERROR;
using platform::MB_ICONWARNING;

namespace {

// One target of a text id: what it shows now, and whether it is a kept text (no built-in).
struct Target {
    // The id the module is asked for. Several targets may share one: 404 appears twice, once for
    // the erase frame's caption and once for the kept current-file prefix.
    int32_t Id;
    // A snapshot taken when Targets ran. A later LoadLanguage does not change it, so two calls to
    // Targets around a load can be compared.
    QString Text;
    // True for texts that lang_texts keeps, not a widget. For those, Text is read through Kept8 or
    // Kept16 instead of from a control.
    bool Kept;
};

// Reads a kept text through the narrow accessor LangMessageA. QString::fromStdString decodes the
// bytes as UTF-8.
QString Kept8(int32_t Id) {
    return QString::fromStdString(lang_texts::LangMessageA(Id));
}
// Reads a kept text through LangMessage, which returns UTF-16. Used for the box messages 500 to
// 513 and for 1525.
QString Kept16(int32_t Id) {
    return QString::fromStdU16String(lang_texts::LangMessage(Id));
}

// Every target, in the order the module is asked for the texts (404 twice: caption, then the
// kept prefix).
std::vector<Target> Targets(THauptfenster &W) {
    // The form references are taken on each call, so every call reads the widgets as they stand
    // after the latest load.
    Ui::THauptfenster &M = W.form();
    TFrame_Tervun &T = *M.Frame_Tervun1;
    const Ui::TFrame_Tervun &Trv = T.form();
    const Ui::TFrame_TervunMSG &Msg = M.Frame_TervunMSG1->form();
    const Ui::TFrame_Wipe &Wipe = M.Frame_Wipe1->form();
    const Ui::TFrame_PGen &PGen = M.Frame_PGen1->form();
    // The order of this list is the order in which the loader asks the module. everyTargetInOrder
    // compares the ids position by position, so a new target must go exactly where the loader asks
    // for it.
    std::vector<Target> Result = {
        {101, M.LB_Tervun->text(), false},
        {102, M.LB_TervunMSG->text(), false},
        {103, M.LB_Wipe->text(), false},
        {104, M.LB_Einstellungen->text(), false},
        {105, M.ILogo_NS->toolTip(), false},
        {106, M.IUpdateInfo->toolTip(), false},
        {107, M.IInfo->toolTip(), false},
        {108, M.LB_PGen->text(), false},
        {200, Trv.B_Quelldatei->text(), false},
        {201, Trv.B_Zieldatei->text(), false},
        {202, Trv.B_Kodieren->text(), false},
        {203, Trv.B_Dekodieren->text(), false},
        {204, Trv.B_Einstellungen->text(), false},
        {205, Trv.B_Abbruch->text(), false},
        {206, T.OpenFile.Title, false},
        {207, T.SaveFile.Title, false},
        {300, Msg.B_Clear->text(), false},
        {301, Msg.B_Encode->text(), false},
        {302, Msg.B_Decode->text(), false},
        {303, Msg.B_Einstellungen->text(), false},
        {400, Wipe.B_SelDateien->text(), false},
        {401, Wipe.B_WipeFile->text(), false},
        {403, Kept8(403), true},
        {404, Wipe.L_Aktuelle_Datei->text(), false},
        {404, Kept8(404), true},
        {405, Wipe.B_Abbruch->text(), false},
        {406, M.Frame_Wipe1->OD_Dateien.Title, false},
    };
    // Ids 500 to 513 inclusive: fourteen kept box messages, each read as UTF-16.
    for (int32_t Id = 500; Id <= 513; ++Id)
        Result.push_back({Id, Kept16(Id), true});
    // 1525 stands after 513 and before 600 because that is where the loader asks for it. Numeric
    // order does not hold here.
    Result.push_back({1525, Kept16(1525), true});
    Result.push_back({600, M.Frame_Einstellungen1->form().L_Sprache->text(), false});
    Result.push_back({700, PGen.CB_Similar->text(), false});
    Result.push_back({701, PGen.L_Count->text(), false});
    Result.push_back({702, PGen.B_Generate->text(), false});
    // 27 entries from the initializer, 14 from the loop and 5 appended make 46 targets.
    return Result;
}

// Drops the ids and flags, so two whole snapshots compare as one QStringList and a mismatch names
// the differing element.
QStringList Texts(const std::vector<Target> &List) {
    QStringList Result;
    for (const Target &T : List)
        Result << T.Text;
    return Result;
}

// The recording fixture answers each id with LANG_FIXTURE_PREFIX followed by the id in decimal.
// For 403 that is the prefix, then "403".
QString FixtureText(int32_t Id) {
    return QString::fromUtf16(LANG_FIXTURE_PREFIX) + QString::number(Id);
}

// The language box stands 10 pixels right of its label.
void VerifyLanguageBoxFollowsLabel(THauptfenster &W) {
    const Ui::TFrame_Einstellungen &F = W.form().Frame_Einstellungen1->form();
    // For example, a label at x 20 and 60 wide puts the box at x 90. The check holds whatever
    // width the loaded text gives the label.
    QCOMPARE(F.CB_Sprache->x(), F.L_Sprache->x() + F.L_Sprache->width() + 10);
}

// A main window, with the built-in texts, whose AppDir then gets the real modules as
// lng.german.so and lng.english.so.
struct LanguageWindow {
    // Members are built in declaration order, so the window W exists before German and English are
    // copied in. The window therefore starts with the built-in texts, and a test chooses a module
    // by loading it.
    LanguageWindow()
        : German(Dir.installModule(LanguageModulePath("german"), "lng.german.so")),
          English(Dir.installModule(LanguageModulePath("english"), "lng.english.so")) {}

    // Declared first, so the temporary application folder exists before the recorders, the window
    // and the installed modules.
    TempAppDir Dir;
    // Records each message box in Calls (owner, text, style) instead of showing it. Answers queued
    // with queueAnswer are returned in turn.
    MessageBoxRecorder Boxes;
    ShellRecorder Shell;
    MainWindow W;
    // Installed paths, as installModule returns them, for IsModuleLoaded and ModuleText.
    std::string German;
    std::string English;
};

// The widgets a person reads or uses, as they stand in their frame: not the pictures.
QList<QWidget *> Controls(QWidget *Parent) {
    QList<QWidget *> Result;
    // Direct children only, so each frame or panel is checked against its own siblings.
    // captionsFit visits the nested panels with their own calls.
    for (QWidget *Child : Parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Hidden widgets and TImage pictures are left out, so only visible text-bearing controls
        // are checked for size and overlap.
        if (Child->isHidden() || qobject_cast<TImage *>(Child) != nullptr)
            continue;
        // Only these six kinds count. Any other widget, such as a plain container, is neither
        // checked nor used in the overlap test.
        if (qobject_cast<QAbstractButton *>(Child) || qobject_cast<QLabel *>(Child) ||
            qobject_cast<QComboBox *>(Child) || qobject_cast<QAbstractSpinBox *>(Child) ||
            qobject_cast<QLineEdit *>(Child) || qobject_cast<QPlainTextEdit *>(Child))
            Result << Child;
    }
    return Result;
}

// The caption of Widget is shown whole: it fits its widget, which lies inside its parent and
// clear of its neighbours.
void VerifyLaidOut(QWidget *Parent) {
    const QList<QWidget *> List = Controls(Parent);
    for (QWidget *Widget : List) {
        const QString Name = Widget->objectName();
        // The child's geometry is in parent coordinates, so it must lie entirely inside the
        // parent's own rectangle.
        QVERIFY2(Parent->rect().contains(Widget->geometry()), qPrintable(Name));
        const auto *Label = qobject_cast<QLabel *>(Widget);
        // A wrapped label's size hint assumes a single line. Its height is therefore checked as
        // the height needed at its current width.
        if (Label != nullptr && Label->wordWrap()) {
            QVERIFY2(Label->heightForWidth(Label->width()) <= Label->height(), qPrintable(Name));
        } else if (Label != nullptr || qobject_cast<QAbstractButton *>(Widget) != nullptr) {
            // Labels and buttons must give their whole size hint. Combo boxes, spin boxes and
            // edits only get the containment and overlap checks.
            QVERIFY2(Widget->sizeHint().width() <= Widget->width(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(Name)
                                    .arg(Widget->sizeHint().width())
                                    .arg(Widget->width())));
            QVERIFY2(Widget->sizeHint().height() <= Widget->height(), qPrintable(Name));
        }
        // Every pair is compared, once from each side. The first overlapping pair fails the test
        // and names both widgets.
        for (QWidget *Other : List)
            if (Other != Widget)
                QVERIFY2(!Widget->geometry().intersects(Other->geometry()),
                         qPrintable(Name + QStringLiteral(" overlaps ") + Other->objectName()));
    }
}

} // namespace

class TestLangLoad : public QObject {
    Q_OBJECT

private slots:
    // Installed once, before any test slot runs.
    void initTestCase() { platform::InstallTrvcoreMessageHandler(); }

    void everyTargetInOrder();
    void missingFile_data();
    void missingFile();
    void unusableModule_data();
    void unusableModule();
    void nullAndEmptyTexts();
    void germanEqualsTheBuiltInTexts();
    void englishRelabelsAndTheLayoutFollows();
    void captionsFit_data();
    void captionsFit();
    void frameMessages_data();
    void frameMessages();
    void fileFrameSuccess_data();
    void fileFrameSuccess();
    void germanModuleAtStartUp();
    void qtTranslations();
    void fileDialogFollowsTheLanguage_data();
    void fileDialogFollowsTheLanguage();
    void programTexts_data();
    void programTexts();
    void programTextsShowInTheWindow();
    void moduleWithoutProgramTexts();
    void updateLogo_data();
    void updateLogo();
};

void TestLangLoad::everyTargetInOrder() {
    TempAppDir Dir;
    // Installed before the window is built, under the bare name that LoadLanguage is then given.
    const std::string Path = Dir.installModule(FixturePath("lang_recording"), "lng.rec.so");
    MessageBoxRecorder Boxes;
    MainWindow W;
    lang_texts::LoadLanguage("lng.rec.so");

    // A usable module raises no box.
    QVERIFY(Boxes.Calls.empty());
    // 3 is the state every successful load in this file expects.
    QCOMPARE(lng_dll::LngDllState, uint8_t(3));
    // The counters the fixture kept, looked up by the installed path. They stay readable after the
    // load.
    const LangFixtureSeen *Seen = LangFixtureObservationsOf(Path);
    QVERIFY(Seen != nullptr);
    // The module is told its own name exactly once, as the bare name without the folder.
    QCOMPARE(Seen->SetModuleCalls, 1);
    QCOMPARE(QByteArray(Seen->SetModuleName), QByteArray("lng.rec.so"));
    // The loader never calls the entry point this counter tracks.
    QCOMPARE(Seen->LangIDACalls, 0);

    // Each target holds the text of its own id, and the ids were asked in the targets' order.
    const std::vector<Target> After = Targets(*W);
    QList<int32_t> Expected;
    for (const Target &T : After) {
        Expected << T.Id;
        QCOMPARE(T.Text, FixtureText(T.Id));
    }
    // The program's own texts last, kept as the module gives them.
    for (lang_texts::TextId Id : lang_texts::ProgramTextIds) {
        Expected << Id;
        QCOMPARE(QString::fromStdU16String(lang_texts::ProgramTextW(Id)), FixtureText(Id));
    }
    // Asked records the ids in the order they were requested. Comparing the whole list catches any
    // missing, extra, repeated or reordered request, including the second 404.
    QCOMPARE(QList<int32_t>(Seen->Asked, Seen->Asked + Seen->AskedCount), Expected);

    // Then the layout: the pass-count text comes from the new pattern.
    QCOMPARE(W->form().Frame_Wipe1->form().L_WipeInfo->text(), FixtureText(403));
    // The settings frame is relaid after the texts change.
    VerifyLanguageBoxFollowsLabel(*W);
}

void TestLangLoad::missingFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no such file") << "lng.fehlt.so";
    QTest::newRow("empty name") << "";
    QTest::newRow("a folder") << "lng.ordner.so";
    // No bare file name, though the system would find a module under it.
    QTest::newRow("zero bytes") << QString::fromLatin1("lng.english.so\0\0junk", 22);
    // missingFile installs a real module under this exact name, so the refusal can only come from
    // the control character.
    QTest::newRow("a control character") << "lng.x\x01.so";
    // The file exists. Only the folder part of the name makes it unusable.
    QTest::newRow("a folder in the name") << "./lng.english.so";
}

void TestLangLoad::missingFile() {
    QFETCH(QString, name);
    LanguageWindow L;
    // Gives the "a folder" row a real folder under a module's name.
    L.Dir.makeFolder("lng.ordner.so");
    const std::string Odd = L.Dir.installModule(LanguageModulePath("english"), "lng.x\x01.so");
    // The German module is applied first, so each row can check that a failed load leaves the
    // previous module in place.
    lang_texts::LoadLanguage("lng.german.so");
    const QStringList Before = Texts(Targets(*L.W));

    // Each row expects exactly one box, owned by the main window, with the error style.
    lang_texts::LoadLanguage(name.toStdString());
    QCOMPARE(L.Boxes.Calls.size(), std::size_t(1));
    const platform::MessageBoxCall &Box = L.Boxes.Calls.front();
    QCOMPARE(Box.Owner, static_cast<QWidget *>(L.W.get()));
    // The box text is the constant _0998, decoded as UTF-8.
    QCOMPARE(QString::fromStdU16String(Box.Text), QString::fromUtf8(constants::_0998.data()));
    QCOMPARE(Box.Style, unsigned(platform::MB_OK | MB_ICONERROR));
    // The module applied before stays, with all its texts.
    QCOMPARE(Texts(Targets(*L.W)), Before);
    // The state stays at 3, left by the German load.
    QCOMPARE(lng_dll::LngDllState, uint8_t(3));
    QVERIFY(IsModuleLoaded(L.German));
    // No row loaded the English module or the oddly named one, not even under the NUL or "./"
    // names.
    QVERIFY(!IsModuleLoaded(L.English));
    QVERIFY(!IsModuleLoaded(Odd));
}

void TestLangLoad::unusableModule_data() {
    // An empty fixture means the real German module is copied in. The permission rows then differ
    // only in mode or owner.
    QTest::addColumn<QString>("fixture"); // empty: the German module
    QTest::addColumn<int>("mode");        // 0: as built
    QTest::addColumn<bool>("foreign");    // given to another user
    // The LngDllState expected after the failed load.
    QTest::addColumn<int>("state");
    // A file that is no library gives 1. A library lacking TRVLangIDA gives 2 and stays loaded.
    QTest::newRow("no library") << "not_a_library" << 0 << false << 1;
    QTest::newRow("no TRVLangIDA") << "lang_no_ida" << 0 << false << 2;
    // 0666 and 0775 both give the group write access, and 0666 also gives it to others. Both are
    // refused with state 1, though the module itself is good.
    QTest::newRow("writable by others") << "" << 0666 << false << 1;
    QTest::newRow("writable by the group") << "" << 0775 << false << 1;
    QTest::newRow("owned by another user") << "" << 0 << true << 1;
}

void TestLangLoad::unusableModule() {
    QFETCH(QString, fixture);
    QFETCH(int, mode);
    QFETCH(bool, foreign);
    QFETCH(int, state);
    // chown to another user needs root, so the foreign row is skipped otherwise.
    if (foreign && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    LanguageWindow L;
    const std::string Bad = L.Dir.installModule(
        fixture.isEmpty() ? LanguageModulePath("german") : FixturePath(fixture.toStdString()),
        "lng.bad.so");
    // A mode of 0 keeps the mode the file was installed with.
    if (mode != 0)
        QCOMPARE(::chmod(Bad.c_str(), mode_t(mode)), 0);
    if (foreign)
        QCOMPARE(::chown(Bad.c_str(), 65534, 65534), 0);
    // English is applied first, so Before must hold its texts, checked through its encrypt button.
    lang_texts::LoadLanguage("lng.english.so");
    const QStringList Before = Texts(Targets(*L.W));
    QVERIFY(Before.contains("&Encrypt"));

    lang_texts::LoadLanguage("lng.bad.so");
    // An unusable module raises no box, unlike a missing one.
    QVERIFY(L.Boxes.Calls.empty());
    QCOMPARE(int(lng_dll::LngDllState), state);
    QCOMPARE(Texts(Targets(*L.W)), Before);
    // The module before was freed all the same; a refused file never ran.
    QVERIFY(!IsModuleLoaded(L.English));
    // Only state 2 leaves the bad module loaded.
    QCOMPARE(IsModuleLoaded(Bad), state == 2);
    // The module was loaded but was neither told its name nor asked for any text.
    if (state == 2) {
        const LangFixtureSeen *Seen = LangFixtureObservationsOf(Bad);
        QCOMPARE(Seen->SetModuleCalls, 0);
        QCOMPARE(Seen->AskedCount, 0);
    }
}

void TestLangLoad::nullAndEmptyTexts() {
    TempAppDir Dir;
    Dir.installModule(FixturePath("lang_null_empty"), "lng.ne.so");
    MainWindow W;
    lang_texts::LoadLanguage("lng.ne.so");
    // A module answering with null or empty texts leaves every target empty, the kept texts
    // included.
    for (const Target &T : Targets(*W))
        QVERIFY2(T.Text.isEmpty(), qPrintable(QString::number(T.Id)));
    const Ui::TFrame_Wipe &Wipe = W->form().Frame_Wipe1->form();
    // The pass-count text built from an empty pattern is empty too.
    QCOMPARE(Wipe.L_WipeInfo->text(), QString());
    // The box still sits 10 pixels right of the label, even when the label is empty.
    VerifyLanguageBoxFollowsLabel(*W);
}

void TestLangLoad::germanEqualsTheBuiltInTexts() {
    LanguageWindow L;
    // The snapshot before any load holds the built-in texts.
    const std::vector<Target> BuiltIn = Targets(*L.W);
    lang_texts::LoadLanguage("lng.german.so");
    const std::vector<Target> After = Targets(*L.W);
    QCOMPARE(After.size(), BuiltIn.size());
    // The messages of the boxes are built in in the system's language; the two texts of the
    // erase frame come with a module only.
    const std::string System = SystemLanguageModulePath();
    for (std::size_t I = 0; I < After.size(); ++I) {
        const QString Id = QString::number(After[I].Id);
        // Before the load, kept ids below 500 (403 and 404) are empty, and ids from 500 on hold
        // the system-language module's texts.
        if (After[I].Kept) {
            QCOMPARE(BuiltIn[I].Text,
                     After[I].Id < 500 ? QString() : ModuleText(System, After[I].Id));
            QCOMPARE(After[I].Text, ModuleText(L.German, After[I].Id));
        } else {
            // For shown texts, the German module must reproduce the built-in German exactly.
            QCOMPARE(After[I].Text, BuiltIn[I].Text);
        }
        QVERIFY2(!After[I].Text.isEmpty(), qPrintable(Id));
    }
    // The erase frame starts at 5 passes, so %s in the 403 pattern becomes 5.
    QCOMPARE(L.W->form().Frame_Wipe1->form().L_WipeInfo->text(),
             ModuleText(L.German, 403).replace("%s", "5"));
}

void TestLangLoad::englishRelabelsAndTheLayoutFollows() {
    LanguageWindow L;
    const Ui::TFrame_Einstellungen &Pref = L.W->form().Frame_Einstellungen1->form();
    const Ui::TFrame_PGen &PGen = L.W->form().Frame_PGen1->form();
    lang_texts::LoadLanguage("lng.german.so");
    const std::vector<Target> German = Targets(*L.W);
    // The German box position, for the round trip at the end.
    const int GermanBox = Pref.CB_Sprache->x();

    lang_texts::LoadLanguage("lng.english.so");
    // Applying English frees the German module.
    QVERIFY(!IsModuleLoaded(L.German));
    const std::vector<Target> English = Targets(*L.W);
    for (std::size_t I = 0; I < English.size(); ++I) {
        QCOMPARE(English[I].Text, ModuleText(L.English, English[I].Id));
        // The product names stay.
        if (English[I].Id != 101 && English[I].Id != 102)
            QVERIFY2(English[I].Text != German[I].Text, qPrintable(English[I].Text));
    }
    // "Language:" is longer than "Sprache:": the box moves right with the label's edge, and
    // back again with the German label.
    VerifyLanguageBoxFollowsLabel(*L.W);
    QVERIFY(Pref.CB_Sprache->x() > GermanBox);
    // The same follow-the-edge rule holds in the password frame: 10 pixels after the count label
    // and 20 after the generate button.
    QCOMPARE(PGen.SE_Count->x(), PGen.L_Count->x() + PGen.L_Count->width() + 10);
    QCOMPARE(PGen.SB_Clipboard->x(), PGen.B_Generate->x() + PGen.B_Generate->width() + 20);
    lang_texts::LoadLanguage("lng.german.so");
    // Back in German the box returns to its exact position. The layout is computed from the label
    // each time, not shifted step by step.
    QCOMPARE(Pref.CB_Sprache->x(), GermanBox);
}

void TestLangLoad::captionsFit_data() {
    QTest::addColumn<QString>("module");
    // Both rows use 6.
    QTest::addColumn<int>("passes"); // the slider's position, for the longest pass-count text
    QTest::newRow("German") << "lng.german.so" << 6;
    QTest::newRow("English") << "lng.english.so" << 6;
}

void TestLangLoad::captionsFit() {
    QFETCH(QString, module);
    QFETCH(int, passes);
    LanguageWindow L;
    lang_texts::LoadLanguage(module.toStdString());
    Ui::THauptfenster &M = L.W->form();
    // The slider is set before checking, so the pass-count label carries the text the data column
    // names as the longest.
    M.Frame_Wipe1->form().TrackBar->setValue(passes);
    // The window's own direct controls first, then each frame's, then each panel inside a frame.
    VerifyLaidOut(L.W.get());
    for (TFrame *Frame :
         std::initializer_list<TFrame *>{M.Frame_Tervun1, M.Frame_TervunMSG1, M.Frame_Wipe1,
                                         M.Frame_PGen1, M.Frame_Einstellungen1, M.Frame_Version1}) {
        VerifyLaidOut(Frame);
        for (QFrame *Panel : Frame->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QLabel *>(Panel) == nullptr && !Panel->inherits("QAbstractScrollArea"))
                VerifyLaidOut(Panel);
    }
}

void TestLangLoad::frameMessages_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "german";
    QTest::newRow("English") << "english";
}

void TestLangLoad::frameMessages() {
    QFETCH(QString, language);
    LanguageWindow L;
    // The installed path of the chosen language, for ModuleText.
    const std::string Module = language == "german" ? L.German : L.English;
    lang_texts::LoadLanguage("lng." + language.toStdString() + ".so");
    Ui::THauptfenster &M = L.W->form();
    // Reads the latest recorded box. It is only called after a click has recorded one.
    const auto LastBox = [&L] { return QString::fromStdU16String(L.Boxes.Calls.back().Text); };

    // The file frame without an engine.
    M.Frame_Tervun1->form().B_Kodieren->click();
    QCOMPARE(LastBox(), ModuleText(Module, 500));
    QCOMPARE(L.Boxes.Calls.back().Style, unsigned(platform::MB_OK | MB_ICONERROR));

    // The message frame with an empty memo.
    M.Frame_TervunMSG1->form().B_Encode->click();
    QCOMPARE(LastBox(), ModuleText(Module, 501));
    QCOMPARE(L.Boxes.Calls.back().Style, unsigned(platform::MB_OK | MB_ICONWARNING));

    // The engine's version, and the update logo without an updater.
    L.W->Fehler(7);
    QCOMPARE(LastBox(), ModuleText(Module, 507).replace("%s", TERVUN_VERSION_SHORT));
    // The queued IDNO answers the box that the logo click raises.
    L.Boxes.queueAnswer(IDNO);
    L.W->ILogo_NSClick(M.ILogo_NS);
    QCOMPARE(LastBox(), ModuleText(Module, 508));

    // The erase frame: the question before, the pass-count text, the current-file prefix.
    TFrame_Wipe &Wipe = *M.Frame_Wipe1;
    QCOMPARE(Wipe.form().L_WipeInfo->text(), ModuleText(Module, 403).replace("%s", "5"));
    // A real file to be erased, in the temporary folder.
    L.Dir.writeFile("weg.txt", "geheim");
    const QString File = QString::fromStdString(L.Dir.path() + "weg.txt");
    FileDialogAnswers Dialogs;
    // The file dialog is answered with this one path instead of being shown.
    Dialogs.answer(QStringList{File});
    SleepRecorder Pauses;
    Wipe.form().B_SelDateien->click();
    // IDYES answers the 503 question, so the erase goes ahead and removes the file.
    L.Boxes.queueAnswer(IDYES);
    const std::size_t Before = L.Boxes.Calls.size();
    Wipe.form().B_WipeFile->click();
    // The question is the only new box: a successful erase raises nothing more.
    QCOMPARE(L.Boxes.Calls.size(), Before + 1);
    QCOMPARE(LastBox(), ModuleText(Module, 503));
    QVERIFY(!QFile::exists(File));
    // The current-file label shows the 404 prefix, one space, then the full path.
    QCOMPARE(Wipe.form().L_Aktuelle_Datei->text(), ModuleText(Module, 404) + " " + File);
}

void TestLangLoad::fileFrameSuccess_data() {
    // The same two language rows.
    frameMessages_data();
}

void TestLangLoad::fileFrameSuccess() {
    QFETCH(QString, language);
    TempAppDir Dir;
    // The engine is installed under the file name the window looks for, so the window loads it
    // when built (state 3 below).
    Dir.installModule(TERVUN_ENGINE_MODULE, tervun_dll::EngineFileName());
    const std::string Module =
        Dir.installModule(LanguageModulePath(language.toStdString()), "lng.sprache.so");
    Dir.writeFile("Brief.txt", "Sehr geehrte Damen und Herren");
    MessageBoxRecorder Boxes;
    MainWindow W;
    QCOMPARE(tervun_dll::TRVDllState, uint8_t(3));
    lang_texts::LoadLanguage("lng.sprache.so");
    TFrame_Tervun &Frame = *W->form().Frame_Tervun1;
    Ui::TFrame_Tervun &F = Frame.form();
    // The passphrase and key parameter are set directly on the frame's data, so no dialog is
    // needed.
    Frame.EngineDataPAS.Passphrase1 = "Kennwort";
    Frame.EngineDataPAS.EngineParam2 = 1; // the fast key derivation
    const QString Source = QString::fromStdString(Dir.path() + "Brief.txt");
    F.E_Quelldatei->setText(Source);
    F.E_Zieldatei->setText(Source + ".trv");
    F.B_Kodieren->click();
    // A successful encryption raises one box: message 510 with the source path in place of %s.
    QCOMPARE(Boxes.Calls.size(), std::size_t(1));
    QCOMPARE(QString::fromStdU16String(Boxes.Calls[0].Text),
             ModuleText(Module, 510).replace("%s", Source));

    // Decrypts the file just written. The second box is 511 with the .trv path.
    F.E_Quelldatei->setText(Source + ".trv");
    F.E_Zieldatei->setText(Source + ".neu");
    F.B_Dekodieren->click();
    QCOMPARE(Boxes.Calls.size(), std::size_t(2));
    QCOMPARE(QString::fromStdU16String(Boxes.Calls[1].Text),
             ModuleText(Module, 511).replace("%s", Source + ".trv"));
}

// Until the settings file chooses the module at start-up, the German one is applied when it is
// there; when it is not, one box says so and the built-in texts stay.
void TestLangLoad::germanModuleAtStartUp() {
    // A first start (no settings file) asks for the German module.
    {
        // Scoped so this window and folder are gone before the second case builds its own.
        TempAppDir Dir;
        const std::string German = Dir.installModule(LanguageModulePath("german"), "lng.german.so");
        MessageBoxRecorder Boxes;
        // AsFound uses the folder's settings as they are. Here there are none, so this is a first
        // start.
        MainWindow W(true, MainWindow::Settings::AsFound);
        QVERIFY(Boxes.Calls.empty());
        QCOMPARE(lng_dll::LngDllState, uint8_t(3));
        QVERIFY(IsModuleLoaded(German));
        // The kept box messages now come from the German module.
        QCOMPARE(Kept16(500), ModuleText(German, 500));
    }
    TempAppDir Dir;
    // Only English is present, so the German module asked for at start-up is missing.
    Dir.installModule(LanguageModulePath("english"), "lng.english.so");
    MessageBoxRecorder Boxes;
    MainWindow W(true, MainWindow::Settings::AsFound);
    QCOMPARE(Boxes.Calls.size(), std::size_t(1));
    // The single box reads LanguageFileMissing in the system's language.
    QCOMPARE(QString::fromStdU16String(Boxes.Calls[0].Text),
             ModuleText(SystemLanguageModulePath(), lang_texts::LanguageFileMissing));
    // The state is 0 and the kept texts stay those of the system-language module.
    QCOMPARE(lng_dll::LngDllState, uint8_t(0));
    QCOMPARE(Kept16(500), ModuleText(SystemLanguageModulePath(), 500));
    // The shown captions keep their built-in German.
    QCOMPARE(W->form().LB_Wipe->text(), QString("Dateien sicher löschen"));
}

void TestLangLoad::qtTranslations() {
    QTranslator Translator;
    // On failure the message names Qt's translations folder, where the files were looked for.
    QVERIFY2(lang_texts::LoadQtTranslations(Translator, QLocale(QLocale::German, QLocale::Germany)),
             qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Installed only around the two lookups and removed before the comparisons, so a failing
    // QCOMPARE, which returns at once, never leaves the translator installed.
    QCoreApplication::installTranslator(&Translator);
    const QString Yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    const QString Cancel = QCoreApplication::translate("QFileDialog", "&Open");
    QCoreApplication::removeTranslator(&Translator);
    QCOMPARE(Yes, QString("&Ja"));
    QCOMPARE(Cancel, QString("&Öffnen"));
}

void TestLangLoad::fileDialogFollowsTheLanguage_data() {
    frameMessages_data();
}

// Qt's own file dialog writes sizes and dates as the chosen language does, not as the system's.
void TestLangLoad::fileDialogFollowsTheLanguage() {
    QFETCH(QString, language);
    LanguageWindow L;
    lang_texts::LoadLanguage("lng." + language.toStdString() + ".so");
    // The module's LanguageTag text names a locale, and loading must make it the default QLocale.
    const QLocale Chosen(
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::LanguageTag)));
    QCOMPARE(QLocale(), Chosen);
    L.Dir.makeFolder("shown");
    // At 1536 bytes the size is shown above one KiB with a fraction, so the unit and the decimal
    // separator both depend on the locale.
    L.Dir.writeFile("shown/Brief.txt", std::string(1536, 'x'));
    const QFileInfo File(QString::fromStdString(L.Dir.path() + "shown/Brief.txt"));

    QStringList Row;
    // A zero-delay timer runs inside the modal dialog's own event loop, after the click below has
    // opened it.
    QTimer::singleShot(0, [&] {
        auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog != nullptr);
        // The folder holds only Brief.txt, so row 0 is that file.
        Dialog->setDirectory(File.path());
        auto *View = Dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(View != nullptr);
        const QAbstractItemModel &Model = *View->model();
        // The file system model fills in the background, so the row count and the date column are
        // awaited.
        QTRY_COMPARE(Model.rowCount(View->rootIndex()), 1);
        const QModelIndex Name = Model.index(0, 0, View->rootIndex());
        QTRY_VERIFY(!Name.siblingAtColumn(3).data().toString().isEmpty());
        for (int Column = 0; Column < 4; ++Column)
            Row << Name.siblingAtColumn(Column).data().toString();
        // Rejecting ends the modal loop, so the click returns and the row can be compared.
        Dialog->reject();
    });
    L.W->form().Frame_Wipe1->form().B_SelDateien->click();
    // Name, size and date columns are checked. Column 2 is read but not compared.
    QCOMPARE(Row.value(0), File.fileName());
    QCOMPARE(Row.value(1), Chosen.formattedDataSize(File.size()));
    QCOMPARE(Row.value(3), Chosen.toString(File.lastModified(), QLocale::ShortFormat));
}

// The program's own texts by id: built in German (those of boxes in the system's language),
// then as each real module gives them.
void TestLangLoad::programTexts_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("german"); // the text, or its start for the long ones
    QTest::addColumn<QString>("english");
    // Each row is named by its id.
    const auto Row = [](int Id, const char *German, const char *English) {
        QTest::addRow("%d", Id) << Id << QString::fromUtf8(German) << QString::fromUtf8(English);
    };
    Row(801, "Auf Updates prüfen", "Check for updates");
    Row(805, "Passwort in die Zwischenablage kopieren", "Copy the password to the clipboard");
    Row(810, "Die Einstellungsdatei konnte nicht geschrieben werden:",
        "The settings file could not be written:");
    Row(811, "Die Einstellungsdatei konnte nicht gelesen werden:",
        "The settings file could not be read:");
    Row(812, "Quelldatei und Zieldatei sind dieselbe Datei.",
        "The source file and the target file are the same file.");
    Row(813, "Der Name dieser Datei(en) ist kein gültiger UTF-8-Text.",
        "The name of these file(s) is not valid UTF-8 text.");
    Row(814, "Die Datei wurde nicht gelöscht: Ihr Dateisystem bewahrt alte Kopien",
        "The file was not erased: its file system keeps old copies");
    Row(815, "undefinierter Fehler", "undefined error");
    Row(816, "Die Sprachdatei wurde nicht gefunden. Bitte installieren Sie das Programm neu.",
        "The language file was not found. Please reinstall the program.");
    Row(817, "Zum Verschlüsseln ist eine Passphrase nötig.", "Encrypting needs a passphrase.");
    Row(820, "Alle|*.*|Anwendung (.exe)|*.exe|Bibliothek (.dll)|*.dll|Tervun (.trv)|*.trv",
        "All|*.*|Application (.exe)|*.exe|Library (.dll)|*.dll|Tervun (.trv)|*.trv");
    Row(821, "Alle|*.*|Tervun (.trv)|*.trv", "All|*.*|Tervun (.trv)|*.trv");
    Row(822, "Alle|*.*", "All|*.*");
    Row(830, "Kompiliert am: 04.02.2018", "Compiled on: 2018-02-04");
    Row(831, "Copyright © 2018 die Entwickler von TERVUN Kestrum.\nAlle Rechte vorbehalten.",
        "Copyright © 2018 the developers of TERVUN Kestrum.\nAll rights reserved.");
    Row(840, "Nutzungsbedingungen für TERVUN Kestrum\n\n1. Geltungsbereich\n",
        "Terms of use for TERVUN Kestrum\n\n1. Scope\n");
}

void TestLangLoad::programTexts() {
    QFETCH(int, id);
    QFETCH(QString, german);
    QFETCH(QString, english);
    const auto Id = lang_texts::TextId(id);
    const auto Now = [Id] { return QString::fromStdU16String(lang_texts::ProgramTextW(Id)); };
    LanguageWindow L;
    // Ids 810 to 817 are box texts, built in the system's language. Before any load, those are
    // expected in English unless the system is German.
    const bool InABox = id >= 810 && id <= 817;
    const bool GermanSystem = QLocale::system().language() == QLocale::German;
    // startsWith, because the long texts are given only by their start.
    QVERIFY2(Now().startsWith(InABox && !GermanSystem ? english : german), qPrintable(Now()));
    lang_texts::LoadLanguage("lng.english.so");
    QVERIFY2(Now().startsWith(english), qPrintable(Now()));
    // After the English load the text equals the module's answer exactly.
    QCOMPARE(Now(), ModuleText(L.English, id));
    lang_texts::LoadLanguage("lng.german.so");
    // Loading German restores exactly the built-in text.
    QCOMPARE(Now(), QString::fromStdU16String(lang_texts::BuiltInProgramText(Id)));
}

// Where the program's texts show, and Qt's own buttons and the default locale with them.
void TestLangLoad::programTextsShowInTheWindow() {
    LanguageWindow L;
    Ui::THauptfenster &M = L.W->form();
    // A fresh box on each call, so its buttons show whatever Qt translation is installed at that
    // moment.
    const auto YesNo = [] {
        QMessageBox Box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No);
        return Box.button(QMessageBox::Yes)->text() + u'/' + Box.button(QMessageBox::No)->text();
    };
    struct Language {
        const char *Module;
        QLocale::Language Locale;
        QString YesNo, Caption, Filter, Version, Terms, Undefined;
    };
    // The expected version text uses \r\n line breaks, unlike the module texts 830 and 831.
    const Language Languages[] = {
        {"lng.english.so", QLocale::English, "&Yes/&No", "Check for updates", "All (*)",
         "Compiled on: 2018-02-04\r\nCopyright © 2018 the developers of TERVUN Kestrum.\r\n"
         "All rights reserved.\r\n",
         "Terms of use", "undefined error"},
        {"lng.german.so", QLocale::German, "&Ja/&Nein", "Auf Updates prüfen", "Alle (*)",
         "Kompiliert am: 04.02.2018\r\nCopyright © 2018 die Entwickler von TERVUN Kestrum.\r\n"
         "Alle Rechte vorbehalten.\r\n",
         "Nutzungsbedingungen", "undefinierter Fehler"},
    };
    for (const Language &Lang : Languages) {
        lang_texts::LoadLanguage(Lang.Module);
        // The default locale follows the loaded module.
        QCOMPARE(QLocale().language(), Lang.Locale);
        QCOMPARE(YesNo(), Lang.YesNo);
        QCOMPARE(M.ILogo_NS->caption(), Lang.Caption);
        for (const QStringList *Filter :
             {&M.Frame_Tervun1->OpenFile.Filter, &M.Frame_Tervun1->SaveFile.Filter,
              &M.Frame_Wipe1->OD_Dateien.Filter})
            QCOMPARE(Filter->value(0), Lang.Filter);
        // contains, because the version label holds more than these lines.
        QVERIFY2(M.Frame_Version1->form().L_Version->text().contains(Lang.Version),
                 qPrintable(M.Frame_Version1->form().L_Version->text()));
        QVERIFY(M.Frame_Version1->form().M_Lizenz->toPlainText().startsWith(Lang.Terms));
        L.Boxes.Calls.clear();
        // Error 0 shows the undefined-error text in the loaded language.
        L.W->Fehler(0);
        QCOMPARE(L.Boxes.Calls.size(), std::size_t(1));
        QCOMPARE(QString::fromStdU16String(L.Boxes.Calls[0].Text), Lang.Undefined);
    }
}

// A module of the first kind has none of the program's ids: the built-in texts come back, and
// the system's locale.
void TestLangLoad::moduleWithoutProgramTexts() {
    LanguageWindow L;
    L.Dir.installModule(FixturePath("lang_parts_only"), "lng.parts.so");
    lang_texts::LoadLanguage("lng.english.so");
    // English first, so the locale is known to have changed before the parts-only load.
    QCOMPARE(QLocale().language(), QLocale::English);
    lang_texts::LoadLanguage("lng.parts.so");
    // A module without the program's ids still loads fully: the part texts such as 103 are
    // applied.
    QCOMPARE(lng_dll::LngDllState, uint8_t(3));
    QCOMPARE(L.W->form().LB_Wipe->text(), FixtureText(103));
    for (lang_texts::TextId Id : lang_texts::ProgramTextIds)
        QCOMPARE(lang_texts::ProgramTextW(Id), lang_texts::BuiltInProgramText(Id));
    QCOMPARE(L.W->form().ILogo_NS->caption(), QString("Auf Updates prüfen"));
    // The default locale goes back to the system's.
    QCOMPARE(QLocale(), QLocale::system());
}

// The update logo's words are drawn by the program: in German as the picture had them, in
// English within the same space.
void TestLangLoad::updateLogo_data() {
    QTest::addColumn<QString>("module");
    QTest::newRow("German") << "lng.german.so";
    QTest::newRow("English") << "lng.english.so";
}

void TestLangLoad::updateLogo() {
    QFETCH(QString, module);
    LanguageWindow L;
    lang_texts::LoadLanguage(module.toStdString());
    TImage *Logo = L.W->form().ILogo_NS;
    // The drawn logo keeps the picture's 200 by 22 size.
    const QImage Shown = Logo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(Shown.size(), QSize(200, 22));

    // The old picture is rendered at the same size onto a transparent image, so the two compare
    // pixel by pixel.
    QImage Old(Shown.size(), QImage::Format_ARGB32);
    Old.fill(Qt::transparent);
    {
        QSvgRenderer Picture(QStringLiteral(TERVUN_APP_TEST_DATA "/update_logo_with_words.svg"));
        QVERIFY(Picture.isValid());
        QPainter Painter(&Old);
        Picture.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Old.size())));
    }
    // Differences between the old and the new picture: pixels beyond a small rendering
    // tolerance, and the columns where the words lie.
    int Different = 0;
    int Leftmost = Shown.width();
    // Leftmost starts at the width and Rightmost at -1. If no ink is found, both fail the range
    // checks below.
    int Rightmost = -1;
    for (int Y = 0; Y < Shown.height(); ++Y)
        for (int X = 0; X < Shown.width(); ++X) {
            const QColor A = Shown.pixelColor(X, Y);
            const QColor B = Old.pixelColor(X, Y);
            // The largest single-channel difference, alpha included.
            const int Delta =
                std::max({std::abs(A.red() - B.red()), std::abs(A.green() - B.green()),
                          std::abs(A.blue() - B.blue()), std::abs(A.alpha() - B.alpha())});
            // Differences up to 64 are taken as rendering noise.
            if (Delta > 64)
                ++Different;
            // Ink of the words: bright and nearly opaque.
            if (Y > 4 && Y < 18 && A.alpha() > 128 && A.lightness() > 160) {
                Leftmost = std::min(Leftmost, X);
                Rightmost = std::max(Rightmost, X);
            }
        }
    if (module == "lng.german.so") {
        // German must match the old picture within 40 pixels; English must differ in more than
        // 100.
        QVERIFY2(Different <= 40, qPrintable(QString::number(Different)));
    } else {
        QVERIFY2(Different > 100, qPrintable(QString::number(Different)));
    }
    // Left of the bar at 142, where the old words began (a letter's own margin aside).
    QVERIFY2(Leftmost >= 13 && Leftmost <= 14, qPrintable(QString::number(Leftmost)));
    QVERIFY2(Rightmost < 140, qPrintable(QString::number(Rightmost)));
}

// QTEST_MAIN creates the application and runs the slots in their declared order. The moc include
// is needed because the class with Q_OBJECT is defined in this file.
QTEST_MAIN(TestLangLoad)
#include "tst_lang_load.moc"
