// The program's platform layer: file queries and run-time modules.
#include "platform/dynamic_library.h"
#include "platform/file_query.h"

#include "removable_fs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FileExists holds for regular files, the empty one included, and fails for a folder, a name that
// does not exist and the empty path.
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

// Where letter case makes two files, two spellings are two files.
TEST(FileQuery, SameFileByIdentity) {
    testsupport::TempAppDir Dir;
    Dir.writeFile("a.trv", "x");
    Dir.writeFile("A.trv", "y");
    Dir.makeFolder("sub");
    // The link target is relative, so it resolves beside the link to a.trv; SameFile has to follow
    // it to the file it names.
    ASSERT_EQ(::symlink("a.trv", (Dir.path() + "link").c_str()), 0);
    // "sub/../a.trv" is another spelling of the same path, so identity and not the text of the
    // path decides.
    EXPECT_TRUE(platform::SameFile(Dir.path() + "a.trv", Dir.path() + "sub/../a.trv"));
    EXPECT_TRUE(platform::SameFile(Dir.path() + "a.trv", Dir.path() + "link"));
    // Here a.trv and A.trv were both written as separate files, so the two spellings must not
    // count as one.
    EXPECT_FALSE(platform::SameFile(Dir.path() + "a.trv", Dir.path() + "A.trv"));
    EXPECT_FALSE(platform::SameFile(Dir.path() + "a.trv", Dir.path() + "A.TRV")); // missing
}

// FAT and exFAT take spellings that differ in letter case for one name, although through FUSE
// each spelling has an inode of its own.
class FileQueryOn : public ::testing::TestWithParam<tervun_testing::RemovableFs> {
protected:
    // Mounting the image can fail on a machine without the means to do it; the test is then
    // skipped with the mount's own reason instead of failing.
    void SetUp() override {
        if (!Fs.mounted())
            GTEST_SKIP() << Fs.skip_reason();
    }
    std::string path(const std::string &Name) const { return Fs.path() + "/" + Name; }
    // Fs is built from the test parameter as a member, before SetUp runs, so SetUp only has to ask
    // whether the mount succeeded.
    tervun_testing::MountedImage Fs{GetParam()};
};

// Files are made in lower case, then looked up with the case changed in the file name, the folder
// name, or both.
TEST_P(FileQueryOn, CaseVariantsAreOneFile) {
    std::filesystem::create_directory(path("sub"));
    for (const char *Name : {"src.bin", "other.bin", "sub/in.trv"})
        std::ofstream(path(Name)) << "x";
    EXPECT_TRUE(platform::SameFile(path("src.bin"), path("SRC.BIN")));
    EXPECT_TRUE(platform::SameFile(path("sub/in.trv"), path("SUB/In.Trv")));
    EXPECT_TRUE(platform::SameFile(path("sub/in.trv"), path("Sub/in.trv")));
    EXPECT_FALSE(platform::SameFile(path("src.bin"), path("other.bin")));
    // SRC.BIN exists only at the top, so a case variant placed inside sub names a different,
    // missing file.
    EXPECT_FALSE(platform::SameFile(path("src.bin"), path("sub/SRC.BIN")));
}

// Each spelling of a folder has an inode of its own there too, and a second mount point of the
// folder shares none of them.
TEST_P(FileQueryOn, CaseVariantsThroughAnotherMountPointAreOneFile) {
    // The bind mount shows the same image at a second path; where it cannot be made the test is
    // skipped.
    tervun_testing::BindMount Bind(Fs.path(), Fs.path() + "/../bind");
    if (!Bind.made())
        GTEST_SKIP() << Bind.skip_reason();
    const std::string Other = Fs.path() + "/../bind/";
    std::filesystem::create_directory(path("dir"));
    for (const char *Name : {"dir/x", "dir/y"})
        std::ofstream(path(Name)) << "x";
    // Each check mixes both mount points with different spellings, and the first two swap the
    // arguments, so the answer must not depend on their order.
    EXPECT_TRUE(platform::SameFile(path("DIR/x"), Other + "dir/X"));
    EXPECT_TRUE(platform::SameFile(Other + "dir/X", path("DIR/x")));
    EXPECT_TRUE(platform::SameFile(Other + "Dir/x", path("dir/X")));
    EXPECT_FALSE(platform::SameFile(path("DIR/x"), Other + "dir/Y"));
}

// The name generator labels each instance with the name of its file system.
INSTANTIATE_TEST_SUITE_P(, FileQueryOn,
                         ::testing::Values(tervun_testing::RemovableFs::fat,
                                           tervun_testing::RemovableFs::exfat),
                         [](const auto &Info) { return tervun_testing::fs_name(Info.param); });

// Dir.path() ends in a slash and CurrentDirectory() does not, hence the added "/".
TEST(FileQuery, CurrentDirectoryIsTheWorkingDirectory) {
    testsupport::TempAppDir Dir;
    EXPECT_EQ(platform::CurrentDirectory() + "/", Dir.path());
}

TEST(FileQuery, ProgramFolderIsTheFolderOfTheRunningProgram) {
    // Wherever the working directory is.
    testsupport::TempAppDir Dir;
    const std::string Folder = platform::ProgramFolder();
    // The folder must be absolute and end in a slash, so that a file name can be appended to it
    // directly.
    ASSERT_TRUE(Folder.starts_with('/') && Folder.ends_with('/')) << Folder;
    EXPECT_NE(Folder, Dir.path());
    // Joined with the test binary's name it must be the file /proc/self/exe points to.
    EXPECT_TRUE(platform::SameFile(Folder + "app_platform_test", "/proc/self/exe")) << Folder;
}

TEST(DynamicLibrary, OpensByFullPathOnly) {
    platform::DynamicLibrary Library;
    // A bare name that the loader could find through its search path is refused, as is the empty
    // string.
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
    // close has to unload the module, not only forget its handle.
    EXPECT_FALSE(testsupport::IsModuleLoaded(Path));
}

// A second open on an open object releases the first module even when the new file is refused, and
// leaving the scope unloads whatever is still open.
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

TEST(DynamicLibrary, OpensOnlyFilesNoOneElseCouldHaveWritten) {
    testsupport::TempAppDir Dir;
    const std::string Source = testsupport::FixturePath("engine_complete");
    struct Case {
        mode_t Mode;
        bool Opens;
    };
    // A write bit for group or others refuses the file, while owner write or no write bit at all
    // is accepted.
    const Case Cases[] = {
        {0755, true}, {0700, true}, {0555, true}, {0775, false}, {0757, false}, {0722, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Mode);
        // Each case installs a fresh copy before its mode is set.
        const std::string Path = Dir.installModule(Source, "module.so");
        ASSERT_EQ(::chmod(Path.c_str(), C.Mode), 0);
        platform::DynamicLibrary Library;
        EXPECT_EQ(Library.open(Path), C.Opens);
        EXPECT_EQ(testsupport::IsModuleLoaded(Path), C.Opens);
        Library.close();
        ::chmod(Path.c_str(), 0700);
    }
    // No regular file: a folder, a device, a pipe.
    Dir.makeFolder("folder.so");
    // The fifo is given a library-like name, so only its file type can lead to its refusal.
    ASSERT_EQ(::mkfifo((Dir.path() + "pipe.so").c_str(), 0600), 0);
    platform::DynamicLibrary Library;
    for (const std::string &Path :
         {Dir.path() + "folder.so", std::string("/dev/null"), Dir.path() + "pipe.so"})
        EXPECT_FALSE(Library.open(Path)) << Path;
}

TEST(DynamicLibrary, OpensFilesOfTheUserOrRootOnly) {
    // A system library belongs to root and is writable by nobody else.
    Dl_info Info{};
    // dladdr on getpid gives the path of the system library that provides it.
    ASSERT_NE(::dladdr(reinterpret_cast<void *>(&::getpid), &Info), 0);
    platform::DynamicLibrary System;
    EXPECT_TRUE(System.open(Info.dli_fname)) << Info.dli_fname;
    // Only root can hand a file to another owner, so the rest is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    testsupport::TempAppDir Dir;
    const std::string Path =
        Dir.installModule(testsupport::FixturePath("engine_complete"), "foreign.so");
    // The copy is given to another user and group, so it belongs neither to the running user nor
    // to root.
    ASSERT_EQ(::chown(Path.c_str(), 65534, 65534), 0);
    platform::DynamicLibrary Library;
    EXPECT_FALSE(Library.open(Path));
    EXPECT_FALSE(testsupport::IsModuleLoaded(Path));
}

} // namespace
