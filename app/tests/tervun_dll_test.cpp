// The crypt engine binding (states, entry points, unloading) and the engine record's copy
// rules, against the fixture engines.
#include "modules/tervun_dll.h"

#include "platform/file_query.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace tervun_dll;
using testsupport::FixturePath;
using testsupport::IsModuleLoaded;

// Each test loads engines through the binding's shared state, so TearDown unloads and then forces
// TRVDllState back to 0. The reset is needed because an unload after a failed load keeps state 1
// (see UnloadWithoutAModuleKeepsTheState).
class Binding : public ::testing::Test {
protected:
    void TearDown() override {
        UnloadTRVDll();
        TRVDllState = 0;
    }
};

// Copies the current value of each binding slot into one static array of eight. Every call
// overwrites that array, so the pointer always shows the binding as it is at the latest call.
void *const *EntryPoints() {
    static void *Slots[8];
    for (size_t i = 0; i < TRVEntryPoints.size(); ++i)
        Slots[i] = TRVEntryPoints[i].Value();
    return Slots;
}

// Counts the non-null slots among the eight. For example, engine_no_abort gives 7, because only
// TervunAbort stays unresolved.
int ResolvedCount() {
    int Count = 0;
    for (int i = 0; i < 8; ++i)
        Count += EntryPoints()[i] != nullptr;
    return Count;
}

// The states checked are 3 with all eight exports resolved, 2 with seven, and 1 when the file is
// no library or is missing, with nothing resolved. TervunAbort is expected to be null exactly when
// fewer than eight are resolved.
TEST_F(Binding, StatesOfTheFixtures) {
    struct Case {
        const char *Fixture;
        uint8_t State;
        int Resolved;
    };
    const Case Cases[] = {
        {"engine_complete", 3, 8},
        {"engine_650", 3, 8}, // the version is tested by the main
                              // window, not here
        {"engine_no_abort", 2, 7},
        {"not_a_library", 1, 0},
        {"no_such_file", 1, 0},
    };
    // The fixtures are loaded one after another without unloading in between; each load frees the
    // engine loaded before it (see LoadingAgainFreesTheFirstEngine).
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Fixture);
        EXPECT_EQ(LoadTRVDll(FixturePath(C.Fixture).c_str()), C.State);
        EXPECT_EQ(TRVDllState, C.State);
        EXPECT_EQ(ResolvedCount(), C.Resolved);
        EXPECT_EQ(TervunAbort == nullptr, C.Resolved < 8);
    }
}

// A missing export does not stop the resolving of later ones. The module also stays loaded at
// state 2, so its observations can still be read.
TEST_F(Binding, NoAbortLeavesTheOtherSevenResolved) {
    LoadTRVDll(FixturePath("engine_no_abort").c_str());
    EXPECT_EQ(TRVDllState, 2);
    EXPECT_EQ(TervunAbort, nullptr);
    EXPECT_NE(TervunPrefDialog, nullptr); // resolved after the miss
    EXPECT_TRUE(IsModuleLoaded(FixturePath("engine_no_abort")));
}

// A full unload closes the handle, removes the module from the process, nulls every slot and
// returns the state to 0.
TEST_F(Binding, UnloadFreesTheModuleAndClearsEverything) {
    const std::string Path = FixturePath("engine_complete");
    LoadTRVDll(Path.c_str());
    ASSERT_TRUE(IsModuleLoaded(Path));
    UnloadTRVDll();
    EXPECT_FALSE(IsModuleLoaded(Path));
    EXPECT_EQ(TRVDllState, 0);
    EXPECT_EQ(ResolvedCount(), 0);
    EXPECT_FALSE(TRVDllHandle.isOpen());
}

// Here no module was ever opened, so the unload leaves the failed state 1 as it was.
TEST_F(Binding, UnloadWithoutAModuleKeepsTheState) {
    LoadTRVDll(FixturePath("not_a_library").c_str());
    ASSERT_EQ(TRVDllState, 1);
    UnloadTRVDll();
    EXPECT_EQ(TRVDllState, 1);
}

// A failing second load still frees the first engine, and the state then reports only the second
// attempt.
TEST_F(Binding, LoadingAgainFreesTheFirstEngine) {
    const std::string First = FixturePath("engine_complete");
    LoadTRVDll(First.c_str());
    LoadTRVDll(FixturePath("not_a_library").c_str());
    EXPECT_FALSE(IsModuleLoaded(First));
    EXPECT_EQ(TRVDllState, 1);
}

// With a null name the working directory is ignored. The planted module there is never opened, as
// the absence of its marker shows. An empty program folder gives 1, and the same folder with an
// engine in it gives 3.
TEST_F(Binding, NullNameLoadsTheEngineOfTheProgramFolder) {
    testsupport::TempAppDir Work;
    const std::string Planted = Work.installModule(FixturePath("planted"), EngineFileName());
    testsupport::ProgramFolder Program;
    EXPECT_EQ(LoadTRVDll(nullptr), 1);
    const std::string Own = Program.installModule(FixturePath("engine_complete"), EngineFileName());
    EXPECT_EQ(LoadTRVDll(nullptr), 3);
    EXPECT_TRUE(IsModuleLoaded(Own));
    EXPECT_FALSE(IsModuleLoaded(Planted));
    EXPECT_FALSE(platform::FileExists(testsupport::PlantedMarker(Planted)));
}

// A bare name or a relative path gives state 1 whether or not such a file exists in the working
// directory or is already mapped into the process.
TEST_F(Binding, NamesWithoutAFullPathAreNeverSearched) {
    // Even a module the process has loaded already is not reached by its bare name.
    testsupport::TempAppDir Dir;
    Dir.installEngine("engine_complete");
    EXPECT_EQ(LoadTRVDll(EngineFileName().c_str()), 1);
    EXPECT_EQ(LoadTRVDll(("./" + EngineFileName()).c_str()), 1);
    EXPECT_EQ(LoadTRVDll("libc.so.6"), 1);
}

// Mode 0777 lets group and others write the file, so the load refuses it and does not map it. Mode
// 0755 is accepted. A file owned by user and group 65534 is refused too, which only root can set
// up.
TEST_F(Binding, EngineFilesOthersCouldHaveWrittenAreRefused) {
    testsupport::TempAppDir Dir;
    Dir.installEngine("engine_complete");
    const std::string Path = Dir.path() + EngineFileName();
    ASSERT_EQ(::chmod(Path.c_str(), 0777), 0);
    EXPECT_EQ(LoadTRVDll(Path.c_str()), 1);
    EXPECT_FALSE(IsModuleLoaded(Path));
    ASSERT_EQ(::chmod(Path.c_str(), 0755), 0);
    EXPECT_EQ(LoadTRVDll(Path.c_str()), 3);
    if (::geteuid() != 0)
        return; // only root can give a file to another user
    UnloadTRVDll();
    ASSERT_EQ(::chown(Path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(LoadTRVDll(Path.c_str()), 1);
}

// A record whose every field differs from the defaults and from the fixture's dialog.
TTervunDataPAS FilledRecord() {
    // Matrix bytes wrap through uint8_t: index 255 holds 255, and index 300 holds 44.
    TTervunDataPAS R;
    R.SourceFile = u"/quelle/ä.txt";
    R.TargetFile = u"/ziel/ä.txt.trv";
    R.Passphrase1 = "eins";
    R.Passphrase2 = "zwei";
    R.MatrixName = u"Meine Matrix";
    R.CipherRounds = 3;
    R.MatrixSize = 256;
    R.EngineParam1 = 11;
    R.UseMMX = 0;
    R.EngineParam2 = 5;
    for (int i = 0; i < 1024; ++i)
        R.Matrix[i] = uint8_t(i);
    return R;
}

// The engine record receives the addresses of the record's own strings, not copies, so it stays
// valid only while R lives and its texts are unchanged. The Reserved bytes are preset to 0xAB to
// show that the refresh never writes them.
TEST(EngineRecord, FullRefreshPointsIntoTheRecordAndKeepsTheReservedBytes) {
    const TTervunDataPAS R = FilledRecord();
    TTervunData D{};
    std::memset(D.Reserved, 0xAB, sizeof D.Reserved);
    RefreshEngineData(D, R);
    EXPECT_EQ(D.SourceFile, R.SourceFile.c_str());
    EXPECT_EQ(D.TargetFile, R.TargetFile.c_str());
    EXPECT_EQ(D.Passphrase1, R.Passphrase1.c_str());
    EXPECT_EQ(D.Passphrase2, R.Passphrase2.c_str());
    EXPECT_EQ(D.MatrixName, R.MatrixName.c_str());
    EXPECT_EQ(D.CipherRounds, 3);
    EXPECT_EQ(D.MatrixSize, 256);
    EXPECT_EQ(D.EngineParam1, 11);
    EXPECT_EQ(D.UseMMX, 0);
    EXPECT_EQ(D.EngineParam2, 5);
    EXPECT_EQ(std::memcmp(D.Matrix, R.Matrix.data(), 1024), 0);
    for (uint8_t Byte : D.Reserved)
        EXPECT_EQ(Byte, 0xAB);
}

// Empty texts are passed as pointers to a terminating zero, so the engine never has to handle a
// null address.
TEST(EngineRecord, EmptyTextsReachTheEngineAsEmptyStringsNeverNull) {
    const TTervunDataPAS Empty;
    TTervunData D{};
    RefreshEngineData(D, Empty);
    for (const char16_t *Text : {D.SourceFile, D.TargetFile, D.MatrixName}) {
        ASSERT_NE(Text, nullptr);
        EXPECT_EQ(Text[0], u'\0');
    }
    for (const char *Text : {D.Passphrase1, D.Passphrase2}) {
        ASSERT_NE(Text, nullptr);
        EXPECT_EQ(Text[0], '\0');
    }
}

// On a zeroed engine record the settings refresh copies the passphrases, the matrix name, the
// numbers and the matrix. It leaves the source, the target and EngineParam1 at null and 0. After a
// full refresh, setting EngineParam1 to 99 and CipherRounds to 4 changes only the rounds; the
// source pointer and the 11 remain.
TEST(EngineRecord, SettingsRefreshLeavesSourceTargetAndParam1Alone) {
    TTervunDataPAS R = FilledRecord();
    TTervunData D{};
    RefreshEngineSettings(D, R);
    // Never fully refreshed: as the message frame hands it on.
    EXPECT_EQ(D.SourceFile, nullptr);
    EXPECT_EQ(D.TargetFile, nullptr);
    EXPECT_EQ(D.EngineParam1, 0);
    EXPECT_EQ(D.Passphrase1, R.Passphrase1.c_str());
    EXPECT_EQ(D.MatrixName, R.MatrixName.c_str());
    EXPECT_EQ(D.CipherRounds, 3);
    EXPECT_EQ(D.MatrixSize, 256);
    EXPECT_EQ(D.EngineParam2, 5);
    EXPECT_EQ(D.Matrix[255], 255);

    // After a full refresh the settings refresh keeps what that one put there.
    RefreshEngineData(D, R);
    const char16_t *Source = D.SourceFile;
    R.EngineParam1 = 99;
    R.CipherRounds = 4;
    RefreshEngineSettings(D, R);
    EXPECT_EQ(D.SourceFile, Source);
    EXPECT_EQ(D.EngineParam1, 11);
    EXPECT_EQ(D.CipherRounds, 4);
}

// Same load-and-reset fixture as Binding, under its own suite name for the dialog tests.
class SettingsDialog : public Binding {};

// The fixture dialog records its window argument and sees null files and a zero EngineParam1.
// Copy-back then takes the dialog's values into strings the record owns, turns a null Passphrase2
// into an empty text and keeps the source, the target and EngineParam1.
TEST_F(SettingsDialog, CopyBackTakesExactlyWhatTheDialogLeft) {
    const std::string Path = FixturePath("engine_complete");
    ASSERT_EQ(LoadTRVDll(Path.c_str()), 3);
    TTervunDataPAS R = FilledRecord();
    TTervunData D{};
    RefreshEngineSettings(D, R);
    int Window = 0;
    TervunPrefDialog(&Window, &D);

    const FixtureSeen *Seen = testsupport::FixtureObservationsOf(Path);
    ASSERT_NE(Seen, nullptr);
    EXPECT_EQ(Seen->PrefWindow, &Window);
    EXPECT_TRUE(Seen->PrefSourceNull);
    EXPECT_TRUE(Seen->PrefTargetNull);
    EXPECT_EQ(Seen->PrefEngineParam1, 0);

    CopyBackEngineSettings(R, D);
    EXPECT_EQ(R.Passphrase1, "vom Dialog");
    EXPECT_EQ(R.Passphrase2, ""); // the dialog left a null address
    EXPECT_EQ(R.MatrixName, u"Fixture Matrix");
    EXPECT_EQ(R.CipherRounds, 5);
    EXPECT_EQ(R.MatrixSize, 512);
    EXPECT_EQ(R.UseMMX, 1);
    EXPECT_EQ(R.EngineParam2, 9);
    EXPECT_EQ(R.Matrix[0], 255);
    EXPECT_EQ(R.Matrix[1023], 0);
    // Not the dialog's to change.
    EXPECT_EQ(R.SourceFile, u"/quelle/ä.txt");
    EXPECT_EQ(R.TargetFile, u"/ziel/ä.txt.trv");
    EXPECT_EQ(R.EngineParam1, 11);
    // The copies are the record's own: they outlive the engine.
    UnloadTRVDll();
    EXPECT_EQ(R.Passphrase1, "vom Dialog");
}

// Copy-back reads each text up to its first zero. From the buffer a, b, 0, c, 0, Passphrase1 gets
// "ab", and Passphrase2, starting at offset 3, gets "c".
TEST(EngineRecord, CopyBackStopsAtTheFirstZero) {
    TTervunDataPAS R;
    TTervunData D{};
    const char Pass[] = {'a', 'b', '\0', 'c', '\0'};
    const char16_t Name[] = {u'M', u'\0', u'X', u'\0'};
    D.Passphrase1 = Pass;
    D.Passphrase2 = Pass + 3;
    D.MatrixName = Name;
    CopyBackEngineSettings(R, D);
    EXPECT_EQ(R.Passphrase1, "ab");
    EXPECT_EQ(R.Passphrase2, "c");
    EXPECT_EQ(R.MatrixName, u"M");
}

// The engine record points into R's own strings while copy-back assigns to those same strings. The
// long passphrase makes sure this also holds for text kept outside a short-string buffer.
TEST(EngineRecord, CopyBackOfTheRecordsOwnTextsKeepsThem) {
    // A dialog that changes nothing hands back the addresses the refresh gave it.
    TTervunDataPAS R = FilledRecord();
    R.Passphrase2 = "a passphrase longer than any short-string buffer";
    TTervunData D{};
    RefreshEngineSettings(D, R);
    CopyBackEngineSettings(R, D);
    EXPECT_EQ(R.Passphrase1, "eins");
    EXPECT_EQ(R.Passphrase2, "a passphrase longer than any short-string buffer");
}

// Changes made through the copy's engine record leave the original equal to FilledRecord.
// Assigning over a longer passphrase, and assigning a record to itself, both keep every field
// equal to File.
TEST(EngineRecord, CopiedRecordsAreIndependent) {
    TTervunDataPAS File = FilledRecord();
    TTervunDataPAS Message = File;
    EXPECT_TRUE(Message == File);
    TTervunData D{};
    RefreshEngineSettings(D, Message);
    D.Passphrase1 = "nur die Nachricht";
    D.Matrix[0] = 77;
    CopyBackEngineSettings(Message, D);
    EXPECT_TRUE(File == FilledRecord());
    EXPECT_EQ(Message.Passphrase1, "nur die Nachricht");
    EXPECT_EQ(Message.Matrix[0], 77);

    // An assignment takes every field, as the main window hands the file frame's record on.
    TTervunDataPAS Assigned;
    Assigned.Passphrase1 = "a passphrase longer than any short-string buffer";
    Assigned = File;
    EXPECT_TRUE(Assigned == File);
    // Onto itself it wipes nothing.
    const TTervunDataPAS &Same = Assigned;
    Assigned = Same;
    EXPECT_TRUE(Assigned == File);
}

// With a ready engine the defaults empty every text, set the fixed numbers and the name "Standard
// Matrix", and fill the matrix from the engine's matrix call, checked byte by byte against
// FixtureMatrixByte.
TEST_F(Binding, DefaultsWithAReadyEngine) {
    ASSERT_EQ(LoadTRVDll(FixturePath("engine_complete").c_str()), 3);
    TTervunDataPAS R = FilledRecord();
    SetEngineDefaults(R);
    EXPECT_EQ(R.SourceFile, u"");
    EXPECT_EQ(R.TargetFile, u"");
    EXPECT_EQ(R.Passphrase1, "");
    EXPECT_EQ(R.Passphrase2, "");
    EXPECT_EQ(R.MatrixName, u"Standard Matrix");
    EXPECT_EQ(R.CipherRounds, 1);
    EXPECT_EQ(R.MatrixSize, 128);
    EXPECT_EQ(R.EngineParam1, 0);
    EXPECT_EQ(R.UseMMX, 0);
    EXPECT_EQ(R.EngineParam2, 5);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(R.Matrix[i], FixtureMatrixByte(i)) << i;
}

// At state 2 the numeric defaults are set, but the engine is never asked for a matrix. The matrix
// name stays empty, the matrix stays all zero, and the fixture counts no matrix call.
TEST_F(Binding, DefaultsWithoutAReadyEngineCallNothing) {
    const std::string Path = FixturePath("engine_no_abort");
    LoadTRVDll(Path.c_str());
    ASSERT_EQ(TRVDllState, 2);
    TTervunDataPAS R;
    SetEngineDefaults(R);
    EXPECT_EQ(R.MatrixName, u"");
    EXPECT_EQ(R.CipherRounds, 1);
    EXPECT_EQ(R.EngineParam2, 5);
    for (uint8_t Byte : R.Matrix)
        ASSERT_EQ(Byte, 0);
    EXPECT_EQ(testsupport::FixtureObservationsOf(Path)->GetMatrixCalls, 0);
}

} // namespace
