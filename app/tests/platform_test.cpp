// The program's platform layer: file queries and run-time modules.
#include "platform/dynamic_library.h"
#include "platform/file_query.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(FileQuery, AFolderIsNoFile) {
    testsupport::TempAppDir Dir;
    Dir.writeFile("datei.txt", "x");
    Dir.writeFile("leer", "");
    Dir.makeFolder("ordner");
    EXPECT_TRUE(platform::FileExists(Dir.path() + "datei.txt"));
    EXPECT_TRUE(platform::FileExists(Dir.path() + "leer"));
    EXPECT_FALSE(platform::FileExists(Dir.path() + "ordner"));
    EXPECT_FALSE(platform::FileExists(Dir.path() + "fehlt"));
    EXPECT_FALSE(platform::FileExists(""));
}

TEST(FileQuery, CurrentDirectoryIsTheWorkingDirectory) {
    testsupport::TempAppDir Dir;
    EXPECT_EQ(platform::CurrentDirectory() + "/", Dir.path());
}

TEST(DynamicLibrary, OpensByFullPathOnly) {
    platform::DynamicLibrary Library;
    EXPECT_FALSE(Library.open("libc.so.6"));
    EXPECT_FALSE(Library.open(""));
    EXPECT_FALSE(Library.isOpen());
    EXPECT_EQ(Library.symbol("TervunEncode"), nullptr);

    const std::string Path = testsupport::FixturePath("engine_complete");
    ASSERT_TRUE(Library.open(Path));
    EXPECT_NE(Library.symbol("TervunEncode"), nullptr);
    EXPECT_EQ(Library.symbol("NoSuchExport"), nullptr);
    Library.close();
    EXPECT_FALSE(Library.isOpen());
    EXPECT_FALSE(testsupport::IsModuleLoaded(Path));
}

TEST(DynamicLibrary, ClosesWhenDestroyedAndRefusesNonLibraries) {
    const std::string Path = testsupport::FixturePath("engine_640");
    {
        platform::DynamicLibrary Library;
        ASSERT_TRUE(Library.open(Path));
        EXPECT_FALSE(Library.open(testsupport::FixturePath("not_a_library")));
        EXPECT_FALSE(testsupport::IsModuleLoaded(Path)); // the first was freed before
        ASSERT_TRUE(Library.open(Path));
    }
    EXPECT_FALSE(testsupport::IsModuleLoaded(Path));
}

} // namespace
