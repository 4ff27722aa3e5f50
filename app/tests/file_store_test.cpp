/*
 * Tests ReplaceFileContents and ReadWholeFile against real files, each test in a fresh temporary
 * folder. The replaced file keeps its mode and any links to it. A read stops at a byte limit. A
 * non-regular file is refused with NotARegularFile. A failed replacement leaves the old bytes in
 * place. Most tests also compare the folder's listing, so a leftover entry next to the target
 * fails them.
 */
#include "platform/file_store.h"

#include "removable_fs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class FileStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so Template holds the new folder's name
        // afterwards. TearDown removes that folder with everything in it.
        char Template[] = "/tmp/file_store_XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Dir = Template;
        Path = (Dir / "tervun.ini").string();
    }
    void TearDown() override { fs::remove_all(Dir); }
    void Write(const std::string &Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }
    std::string Read() const {
        std::ifstream In(Path, std::ios::binary);
        std::ostringstream Out;
        Out << In.rdbuf();
        return Out.str();
    }
    std::set<std::string> Entries() const { return EntriesOf(Dir); }
    // Lists names only, without . and .., so a set of exactly {"tervun.ini"} proves nothing else
    // was left in the folder.
    static std::set<std::string> EntriesOf(const fs::path &Folder) {
        std::set<std::string> Names;
        for (const auto &E : fs::directory_iterator(Folder))
            Names.insert(E.path().filename().string());
        return Names;
    }

    fs::path Dir;
    std::string Path;
    // The 18 bytes written before a replacement that is expected to fail, so later reads can
    // compare them byte for byte.
    const std::string Old = "CLIENTHEIGHT=700\r\n";
};

TEST_F(FileStore, ReplacesWholeAndKeepsTheMode) {
    int Error = 0;
    ASSERT_TRUE(platform::ReplaceFileContents(Path, "first\r\n", Error)) << Error;
    struct stat Info {};
    ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
    // The mask can only be read by setting it, so it is set to 0 and put straight back. A new file
    // should then have 0666 minus the mask, for example 0644 under a mask of 022.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    EXPECT_EQ(Info.st_mode & 07777, 0666 & ~Mask);

    // A mode set by hand must survive the next replacement, so the file keeps the old file's mode
    // rather than getting a default one.
    ASSERT_EQ(::chmod(Path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::ReplaceFileContents(Path, "second", Error)) << Error;
    EXPECT_EQ(Read(), "second");
    ASSERT_EQ(::stat(Path.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::set<std::string>{"tervun.ini"});

    std::string Bytes;
    ASSERT_TRUE(platform::ReadWholeFile(Path, Bytes, Error));
    EXPECT_EQ(Bytes, "second");
    // A missing file fails, and Error holds the errno value ENOENT.
    EXPECT_FALSE(platform::ReadWholeFile((Dir / "missing").string(), Bytes, Error));
    EXPECT_EQ(Error, ENOENT);
}

// A program folder on a USB stick: FAT and exFAT hold no mode, and the write still works.
TEST_F(FileStore, ReplacesOnFileSystemsWithoutModes) {
    // GTEST_SKIP inside the loop skips the whole test at the first kind that cannot be mounted.
    for (const auto Kind : {tervun_testing::RemovableFs::fat, tervun_testing::RemovableFs::exfat}) {
        SCOPED_TRACE(tervun_testing::fs_name(Kind));
        tervun_testing::MountedImage Image(Kind);
        if (!Image.mounted())
            GTEST_SKIP() << Image.skip_reason();
        const std::string Target = Image.path() + "/tervun.ini";
        int Error = 0;
        ASSERT_TRUE(platform::ReplaceFileContents(Target, "first\r\n", Error)) << Error;
        ASSERT_TRUE(platform::ReplaceFileContents(Target, "second\r\n", Error)) << Error;
        std::string Bytes;
        // The fourth argument is the most bytes read, far above the eight written here.
        ASSERT_TRUE(platform::ReadWholeFile(Target, Bytes, Error, 1024)) << Error;
        EXPECT_EQ(Bytes, "second\r\n");
        EXPECT_EQ(EntriesOf(Image.path()), std::set<std::string>{"tervun.ini"});
    }
}

TEST_F(FileStore, ReadsNoMoreThanTheLimit) {
    std::string Long(3000, 'a');
    // The b at index 999 is the last byte inside a limit of 1000, so a read that stops one byte
    // early or one byte late shows up.
    Long[999] = 'b';
    Write(Long);
    std::string Bytes;
    int Error = 0;
    ASSERT_TRUE(platform::ReadWholeFile(Path, Bytes, Error, 1000)) << Error;
    EXPECT_EQ(Bytes, Long.substr(0, 1000));
    ASSERT_TRUE(platform::ReadWholeFile(Path, Bytes, Error, 5000)) << Error;
    EXPECT_EQ(Bytes, Long);
}

TEST_F(FileStore, WritesThroughALinkAndKeepsIt) {
    // A chain of relative links to a file in another folder.
    fs::create_directories(Dir / "dotfiles" / "real");
    const fs::path Target = Dir / "dotfiles" / "real" / "tervun.ini";
    std::ofstream(Target, std::ios::binary) << Old;
    ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
    fs::create_symlink("real/tervun.ini", Dir / "dotfiles" / "link");
    // Path leads to dotfiles/link, which leads to real/tervun.ini. Both links are relative, so
    // each must be resolved from its own folder.
    fs::create_symlink("dotfiles/link", Path);

    int Error = 0;
    ASSERT_TRUE(platform::ReplaceFileContents(Path, "new\r\n", Error)) << Error;
    // Both links keep their text, so the write went through them to the final file instead of
    // replacing the link at Path.
    EXPECT_EQ(fs::read_symlink(Path), "dotfiles/link");
    EXPECT_EQ(fs::read_symlink(Dir / "dotfiles" / "link"), "real/tervun.ini");
    EXPECT_EQ(Read(), "new\r\n");
    struct stat Info {};
    ASSERT_EQ(::stat(Target.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 07777, 0640u);
    // Each folder holds only what it held before, with no extra entry beside the link or beside
    // the final file.
    EXPECT_EQ(Entries(), (std::set<std::string>{"dotfiles", "tervun.ini"}));
    EXPECT_EQ(EntriesOf(Dir / "dotfiles" / "real"), std::set<std::string>{"tervun.ini"});

    // A link whose target is gone makes the target anew.
    fs::remove(Target);
    // With the final file gone the chain dangles. The replacement creates the file at its end, and
    // Path is still a link afterwards.
    ASSERT_TRUE(platform::ReplaceFileContents(Path, "again", Error)) << Error;
    EXPECT_TRUE(fs::is_symlink(Path));
    EXPECT_EQ(Read(), "again");
}

TEST_F(FileStore, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
    // Each row turns Path into one kind of non-regular entry and names the type it must still have
    // afterwards.
    const struct {
        const char *Case;
        std::function<void(const std::string &)> Make;
        fs::file_type Type;
    } Rows[] = {
        {"FIFO", [](const std::string &P) { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); },
         fs::file_type::fifo},
        {"link to a device", [](const std::string &P) { fs::create_symlink("/dev/null", P); },
         fs::file_type::character},
        {"folder", [](const std::string &P) { fs::create_directory(P); }, fs::file_type::directory},
    };
    for (const auto &Row : Rows) {
        SCOPED_TRACE(Row.Case);
        Row.Make(Path);
        // Bytes starts out non-empty to show that a refused read clears it.
        std::string Bytes = "old";
        int Error = 0;
        EXPECT_FALSE(platform::ReadWholeFile(Path, Bytes, Error));
        EXPECT_EQ(Bytes, "");
        EXPECT_EQ(Error, platform::NotARegularFile);
        Error = 0;
        EXPECT_FALSE(platform::ReplaceFileContents(Path, "new", Error));
        EXPECT_EQ(Error, platform::NotARegularFile);
        // The entry keeps its type instead of being replaced by a regular file.
        EXPECT_EQ(fs::status(Path).type(), Row.Type);
        EXPECT_EQ(Entries(), std::set<std::string>{"tervun.ini"});
        // Removed so that the next row can make its own entry at Path.
        fs::remove(Path);
    }
}

TEST_F(FileStore, AFolderThatTakesNoNewNameLeavesTheOldFile) {
    Write(Old);
    const testsupport::FrozenFolder Frozen(Dir.string());
    // Where the folder cannot be made read-only, the test is skipped rather than passed.
    if (!Frozen.frozen())
        GTEST_SKIP() << "cannot make the folder read-only here";
    int Error = 0;
    EXPECT_FALSE(platform::ReplaceFileContents(Path, "new contents\r\n", Error));
    // Root is refused by the folder's immutable flag, anyone else by its mode.
    EXPECT_EQ(Error, ::geteuid() == 0 ? EPERM : EACCES);
    // The refused replacement leaves the old bytes and no other entry.
    EXPECT_EQ(Read(), Old);
    EXPECT_EQ(Entries(), std::set<std::string>{"tervun.ini"});
}

TEST_F(FileStore, AWriteCutShortLeavesTheOldFileByteForByte) {
    Write(Old);
    // The size limit is set in a forked child, so it cannot cut short any writes of the test
    // process itself.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The file-size limit makes the write fail after a few bytes.
        std::signal(SIGXFSZ, SIG_IGN);
        // 8 bytes is below the 200 being written, so the replacement cannot complete.
        const rlimit Limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        int Error = 0;
        const bool Done = platform::ReplaceFileContents(Path, std::string(200, 'x'), Error);
        ::_exit(Done ? 0 : (Error == EFBIG ? 3 : 4));
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    // Exit code 3 means the call failed with EFBIG, 4 means any other failure and 0 means success,
    // so the parent can tell the cases apart.
    EXPECT_EQ(WEXITSTATUS(Status), 3) << "the write must fail with the file-size error";
    // The parent still finds the old 18 bytes and no leftover entry.
    EXPECT_EQ(Read(), Old);
    EXPECT_EQ(Entries(), std::set<std::string>{"tervun.ini"});
}

} // namespace
