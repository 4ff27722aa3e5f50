// The frames reach the main window only through their window link: built without a window,
// with a link that records, each frame asks for what the window is to do, in order.
#include "frames/crypt_frame.h"
#include "frames/frame_einstellungen.h"
#include "frames/frame_passgen.h"
#include "frames/window_link.h"
#include "modules/tervun_dll.h"
#include "tests/support/test_support.h"
#include "ui_frame_einstellungen.h"
#include "ui_frame_passgen.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// Writes each call as one line, e.g. "Fehler 1" or "EnableButtons 0".
class TRecordingLink final : public window_link::TWindowLink {
public:
    TRecordingLink() : Hook(this) {}

    // std::to_string widens the uint8_t to a number, so code 1 is recorded as "Fehler 1", not as a
    // raw character.
    void Fehler(uint8_t Code) override { Calls.push_back("Fehler " + std::to_string(Code)); }
    // A bool goes through std::to_string as 0 or 1, so disabling is recorded as "EnableButtons 0".
    void EnableButtons(bool Enable) override {
        Calls.push_back("EnableButtons " + std::to_string(Enable));
    }
    void EnableWindow(bool Enable) override {
        Calls.push_back("EnableWindow " + std::to_string(Enable));
    }
    void LoadLanguage(const std::string &FileName) override {
        Calls.push_back("LoadLanguage " + FileName);
    }
    void WriteINI() override { Calls.push_back("WriteINI"); }

    // Entries are kept in arrival order, and every test compares the whole vector, so both the
    // order and the count of calls are checked.
    std::vector<std::string> Calls;

private:
    // The scope over window_link::SetLink is given this recorder, so the frames built during a
    // test send their requests here.
    testsupport::HookScope<&window_link::SetLink> Hook;
};

using Calls = std::vector<std::string>;

} // namespace

class TestWindowLink : public QObject {
    Q_OBJECT

private slots:
    void engineNotReadyReportsErrorOneAndOpensNoDialog();
    void passwordGeneratorLocksTheSideMenuWhileItWorks();
    void settingsFrameWritesTheSettingsEvenWithoutALanguage();
};

void TestWindowLink::engineNotReadyReportsErrorOneAndOpensNoDialog() {
    TRecordingLink Link;
    // A state of 0 leaves the engine not ready; the next line checks that before the click.
    tervun_dll::TRVDllState = 0;
    QVERIFY(!crypt_frame::EngineReady());
    QWidget Frame;
    TTervunData Data{};
    tervun_dll::TTervunDataPAS DataPAS{};
    crypt_frame::EngineSettingsClick(&Frame, Data, DataPAS);
    // The single click is expected to report error 1 twice and to request nothing else.
    QCOMPARE(Link.Calls, (Calls{"Fehler 1", "Fehler 1"}));
}

void TestWindowLink::passwordGeneratorLocksTheSideMenuWhileItWorks() {
    testsupport::TempAppDir Dir;
    TRecordingLink Link;
    TFrame_PGen Frame;
    Frame.form().SE_Count->setValue(12);
    Frame.form().B_Generate->click();
    QCOMPARE(Frame.form().M_Passwort->toPlainText().size(), 12);
    // The buttons are disabled before the password is generated and enabled again after it.
    QCOMPARE(Link.Calls, (Calls{"EnableButtons 0", "EnableButtons 1"}));
}

void TestWindowLink::settingsFrameWritesTheSettingsEvenWithoutALanguage() {
    testsupport::TempAppDir Dir;
    TRecordingLink Link;
    TFrame_Einstellungen Frame;
    Frame.InitializeLanguage();
    // The temporary app folder gives the combo box no languages, so it stays empty.
    QCOMPARE(Frame.form().CB_Sprache->count(), 0);
    Frame.CB_SpracheChange(Frame.form().CB_Sprache);
    // With nothing selected, no LoadLanguage is requested, but the settings are still written.
    QCOMPARE(Link.Calls, (Calls{"WriteINI"}));
}

QTEST_MAIN(TestWindowLink)
#include "tst_window_link.moc"
