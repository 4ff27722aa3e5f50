// The language-module binding (states, entry points, the name handed over, unloading, the
// file test) and the two text getters, against the fixture modules and the real ones.
#include "modules/lng_dll.h"

#include "modules/lang_module_texts.h"
#include "platform/file_query.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using namespace lng_dll;
using testsupport::FixturePath;
using testsupport::IsModuleLoaded;
using testsupport::LangFixtureObservationsOf;

// A TempAppDir that is also the program's folder; everything is unloaded after each test.
class LngBinding : public ::testing::Test {
protected:
    void TearDown() override {
        UnloadLngDll();
        LngDllState = 0;
    }

    std::string install(std::string_view Fixture, std::string_view Name) const {
        return Dir.installModule(FixturePath(Fixture), Name);
    }

    testsupport::TempAppDir Dir;
};

int ResolvedCount() {
    int Count = 0;
    for (const TEntryPoint &Entry : LngEntryPoints)
        Count += Entry.Value() != nullptr;
    return Count;
}

TEST_F(LngBinding, StateTable) {
    install("lang_recording", "lng.rec.so");
    install("lang_no_ida", "lng.noida.so");
    install("not_a_library", "lng.text.so");
    Dir.installModule(testsupport::LanguageModulePath("german"), "lng.german.so");
    Dir.installModule(testsupport::LanguageModulePath("english"), "lng.english.so");
    Dir.makeFolder("lng.folder.so");
    ::chmod(install("lang_recording", "lng.loose.so").c_str(), 0757);
    struct Case {
        const char *Name;
        uint8_t State;
        int Resolved;
    };
    const Case Cases[] = {
        {"lng.rec.so", 3, 3},
        {"lng.german.so", 3, 3},
        {"lng.english.so", 3, 3},
        {"lng.noida.so", 2, 2},
        {"lng.text.so", 1, 0},
        {"lng.folder.so", 1, 0},
        {"lng.missing.so", 1, 0},
        {"lng.loose.so", 1, 0},
        {"", 1, 0},
        // Only the program's folder is looked in, never the loader's search path.
        {"libc.so.6", 1, 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(LoadLngDll(C.Name), C.State);
        EXPECT_EQ(LngDllState, C.State);
        EXPECT_EQ(ResolvedCount(), C.Resolved);
        EXPECT_EQ(LngDllHandle.isOpen(), C.State >= 2);
    }
}

TEST_F(LngBinding, ModulesInTheWorkingDirectoryAreNeverLoaded) {
    // Dir is the working directory; the program lies elsewhere.
    std::vector<std::string> Planted;
    for (const char *Name : {"lng.german.so", "lng.english.so", "lng.planted.so"})
        Planted.push_back(install("planted", Name));
    testsupport::ProgramFolder Program;
    const std::string Own =
        Program.installModule(testsupport::LanguageModulePath("german"), "lng.german.so");
    EXPECT_EQ(LoadLngDll("lng.german.so"), 3);
    EXPECT_TRUE(IsModuleLoaded(Own));
    EXPECT_EQ(LoadLngDll(nullptr), 3);
    EXPECT_TRUE(IsModuleLoaded(Own));
    EXPECT_EQ(LoadLngDll("lng.english.so"), 1);
    EXPECT_EQ(LoadLngDll("lng.planted.so"), 1);
    // A program folder the system cannot tell loads nothing, not even by a relative path.
    SetModuleDir({});
    EXPECT_EQ(LoadLngDll("lng.german.so"), 1);
    for (const std::string &Path : Planted) {
        SCOPED_TRACE(Path);
        EXPECT_FALSE(IsModuleLoaded(Path));
        EXPECT_FALSE(platform::FileExists(testsupport::PlantedMarker(Path)));
    }

    // The marker shows when the planted module does run: from the program's folder.
    const std::string Loaded = Program.installModule(FixturePath("planted"), "lng.planted.so");
    SetModuleDir(Program.path());
    EXPECT_EQ(LoadLngDll("lng.planted.so"), 3);
    EXPECT_TRUE(platform::FileExists(testsupport::PlantedMarker(Loaded)));
}

TEST_F(LngBinding, ReadyModuleGetsItsNameOnceByTheSamePointer) {
    const std::string Path = install("lang_recording", "lng.rec.so");
    const char Name[] = "lng.rec.so";
    ASSERT_EQ(LoadLngDll(Name), 3);
    const LangFixtureSeen *Seen = LangFixtureObservationsOf(Path);
    ASSERT_NE(Seen, nullptr);
    EXPECT_EQ(Seen->SetModuleCalls, 1);
    EXPECT_EQ(Seen->SetModulePointer, Name);
    EXPECT_STREQ(Seen->SetModuleName, "lng.rec.so");
    EXPECT_EQ(Seen->AskedCount, 0);
    EXPECT_EQ(Seen->LangIDACalls, 0);
}

TEST_F(LngBinding, MissingEntryPointKeepsTheModuleButCallsNothing) {
    const std::string Path = install("lang_no_ida", "lng.noida.so");
    ASSERT_EQ(LoadLngDll("lng.noida.so"), 2);
    EXPECT_EQ(TRVLangIDA, nullptr);
    // Resolved after the miss all the same.
    EXPECT_NE(TRVLangIDW, nullptr);
    EXPECT_TRUE(IsModuleLoaded(Path));
    EXPECT_EQ(LangFixtureObservationsOf(Path)->SetModuleCalls, 0);
    EXPECT_EQ(lang_texts::GetLangTextW(101), u"");
    EXPECT_EQ(LangFixtureObservationsOf(Path)->AskedCount, 0);
}

TEST_F(LngBinding, NullNameLoadsTheGermanModule) {
    EXPECT_EQ(DefaultLngFile(), "lng.german.so");
    const std::string Path = install("lang_recording", "lng.german.so");
    ASSERT_EQ(LoadLngDll(nullptr), 3);
    const LangFixtureSeen *Seen = LangFixtureObservationsOf(Path);
    EXPECT_STREQ(Seen->SetModuleName, "lng.german.so");
    EXPECT_EQ(Seen->SetModulePointer, DefaultLngFile().c_str());
}

TEST_F(LngBinding, EachLoadFreesThePreviousModuleFirst) {
    const std::string First = install("lang_recording", "lng.first.so");
    const std::string Second = install("lang_no_name", "lng.second.so");
    ASSERT_EQ(LoadLngDll("lng.first.so"), 3);
    ASSERT_EQ(LoadLngDll("lng.second.so"), 3);
    EXPECT_FALSE(IsModuleLoaded(First));
    // A module without a display name is still ready; its other texts are there.
    EXPECT_EQ(lang_texts::GetLangTextW(100), u"");
    EXPECT_EQ(lang_texts::GetLangTextW(101), LANG_FIXTURE_PREFIX u"101");
    // Also when the next one is refused.
    EXPECT_EQ(LoadLngDll("lng.missing.so"), 1);
    EXPECT_FALSE(IsModuleLoaded(Second));
    // The same module again is loaded anew and told its name again.
    ASSERT_EQ(LoadLngDll("lng.first.so"), 3);
    ASSERT_EQ(LoadLngDll("lng.first.so"), 3);
    EXPECT_EQ(LangFixtureObservationsOf(First)->SetModuleCalls, 1); // a fresh copy each time
}

TEST_F(LngBinding, UnloadClearsEverythingButLeavesARefusalAlone) {
    const std::string Path = install("lang_recording", "lng.rec.so");
    ASSERT_EQ(LoadLngDll("lng.rec.so"), 3);
    UnloadLngDll();
    EXPECT_FALSE(IsModuleLoaded(Path));
    EXPECT_EQ(LngDllState, 0);
    EXPECT_EQ(ResolvedCount(), 0);
    EXPECT_FALSE(LngDllHandle.isOpen());

    ASSERT_EQ(LoadLngDll("lng.missing.so"), 1);
    UnloadLngDll();
    EXPECT_EQ(LngDllState, 1);
}

TEST_F(LngBinding, ModuleOfAnotherOwnerIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string Path = install("lang_recording", "lng.foreign.so");
    ASSERT_EQ(::chown(Path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(LoadLngDll("lng.foreign.so"), 1);
    EXPECT_FALSE(IsModuleLoaded(Path));
}

TEST_F(LngBinding, TextsAreCopiedUpToTheFirstZero) {
    install("lang_recording", "lng.rec.so");
    // Without a ready module there is no text and no call.
    EXPECT_EQ(lang_texts::GetLangTextW(101), u"");
    ASSERT_EQ(LoadLngDll("lng.rec.so"), 3);
    const std::u16string First = lang_texts::GetLangTextW(101);
    // The fixture answers every id in the same buffer: the copy must not follow it.
    EXPECT_EQ(lang_texts::GetLangText(7), std::string("\xc3\x84") + "7");
    EXPECT_EQ(First, LANG_FIXTURE_PREFIX u"101");
    EXPECT_EQ(lang_texts::GetLangTextW(1525), LANG_FIXTURE_PREFIX u"1525");
}

TEST_F(LngBinding, NullAndEmptyTextsAreEmpty) {
    install("lang_null_empty", "lng.ne.so");
    ASSERT_EQ(LoadLngDll("lng.ne.so"), 3);
    EXPECT_EQ(lang_texts::GetLangTextW(101), u""); // null
    EXPECT_EQ(lang_texts::GetLangTextW(102), u""); // empty
    EXPECT_EQ(lang_texts::GetLangText(101), "");
}

} // namespace
