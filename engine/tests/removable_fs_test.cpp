// The engine on the file systems of USB sticks and SD cards: no permission bits, no unnamed
// files, no replacing renames through FUSE.
#include "file_crypt.h"
#include "file_io.h"
#include "removable_fs.h"
#include "standard_matrix.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tervun_engine {
namespace {

using tervun_testing::MountedImage;
using tervun_testing::RemovableFs;
using testing::random_bytes;
using testing::read_file;
using testing::write_file;

const KdfParams kFastKdf{1, 8};
const std::string kPass = "Korrekt Pferd";

Secrets secrets() {
    return {{reinterpret_cast<const uint8_t *>(kPass.data()), kPass.size()}, {}, kStandardMatrix};
}

struct Quick : Observer {
    bool keep_going(int) override { return true; }
};

Outcome encrypt(const std::string &from, const std::string &to, uint32_t chunk = 64 * 1024) {
    EncryptOptions options;
    options.kdf_override = &kFastKdf;
    options.chunk_bytes = chunk;
    Quick q;
    return encrypt_file(from, to, secrets(), options, q);
}

std::set<std::string> entries(const std::string &folder) {
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

std::vector<std::string> temp_files(const std::string &folder) {
    std::vector<std::string> out;
    for (const std::string &name : entries(folder))
        if (name.starts_with(".") && name.ends_with(".tmp"))
            out.push_back(name);
    return out;
}

class RemovableFsEngine : public ::testing::TestWithParam<RemovableFs> {
protected:
    void SetUp() override {
        if (!fs.mounted())
            GTEST_SKIP() << fs.skip_reason();
    }
    std::string path(const std::string &name) const { return fs.path() + "/" + name; }
    MountedImage fs{GetParam()};
};

TEST_P(RemovableFsEngine, RoundTrips) {
    const std::string plain = random_bytes(300 * 1024 + 7);
    write_file(path("Brief.txt"), plain);
    ASSERT_EQ(encrypt(path("Brief.txt"), path("Brief.trv")).status, Status::ok);
    // Over an existing target too: the named file is renamed over it.
    write_file(path("Brief.neu"), "older");
    Quick q;
    const Outcome o = decrypt_file(path("Brief.trv"), path("Brief.neu"), secrets(), q);
    ASSERT_EQ(o.status, Status::ok) << o.message;
    EXPECT_EQ(read_file(path("Brief.neu")), plain);
    EXPECT_EQ(entries(fs.path()), (std::set<std::string>{"Brief.txt", "Brief.trv", "Brief.neu"}));
}

// SIGKILL cannot be caught: the temporary file stays, holding a prefix of the plaintext, until
// the next operation in that folder.
TEST_P(RemovableFsEngine, TheNextOperationRemovesWhatAKillLeft) {
    const std::string plain = random_bytes(6 * 1024 * 1024);
    write_file(path("plain"), plain);
    ASSERT_EQ(encrypt(path("plain"), path("sealed.trv")).status, Status::ok);
    std::filesystem::remove(path("plain"));

    // The child tells once part of the plaintext is written, then waits for the kill.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        struct Written : Observer {
            int fd = -1;
            bool keep_going(int percent) override {
                const char c = 1;
                if (percent > 0 && ::write(fd, &c, 1) == 1)
                    for (;;)
                        ::pause();
                return true;
            }
        } written;
        written.fd = ready[1];
        decrypt_file(path("sealed.trv"), path("out"), secrets(), written);
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    const bool reached = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(reached) << "the child ended before it wrote";
    ASSERT_TRUE(WIFSIGNALED(status)) << "finished before the kill";
    const std::vector<std::string> left = temp_files(fs.path());
    ASSERT_EQ(left.size(), 1u);
    const std::string prefix = read_file(path(left[0]));
    EXPECT_FALSE(prefix.empty());
    EXPECT_EQ(prefix, plain.substr(0, prefix.size()));

    write_file(path("note"), "x");
    ASSERT_EQ(encrypt(path("note"), path("note.trv")).status, Status::ok);
    EXPECT_EQ(entries(fs.path()), (std::set<std::string>{"sealed.trv", "note", "note.trv"}));
}

// A user rescues a killed decryption's hidden file by encrypting it; a damaged encrypted file
// under such a name fails to decrypt. Neither is a leftover of the operation itself (each in a
// folder of its own: for the next operation there, it would be one).
TEST_P(RemovableFsEngine, AHiddenSourceUnderALeftoversNameIsKept) {
    std::filesystem::create_directory(path("a"));
    std::filesystem::create_directory(path("b"));
    const std::string rescued = "a/.s.0123456789abcdef.tmp", damaged = "b/.d.fedcba9876543210.tmp";
    const std::string plain = random_bytes(5000);
    write_file(path(rescued), plain);
    ASSERT_EQ(encrypt(path(rescued), path("a/s.trv")).status, Status::ok);
    EXPECT_EQ(read_file(path(rescued)), plain);
    std::string sealed = read_file(path("a/s.trv"));
    sealed[sealed.size() - 1] ^= 1;
    write_file(path(damaged), sealed);
    Quick q;
    EXPECT_EQ(decrypt_file(path(damaged), path("b/d.out"), secrets(), q).status,
              Status::data_damaged);
    EXPECT_EQ(read_file(path(damaged)), sealed);
    EXPECT_EQ(entries(path("a")), (std::set<std::string>{".s.0123456789abcdef.tmp", "s.trv"}));
    EXPECT_EQ(entries(path("b")), (std::set<std::string>{".d.fedcba9876543210.tmp"}));
}

// FAT and exFAT take names that differ in letter case alone for one name, although through
// FUSE each spelling has an inode of its own.
TEST_P(RemovableFsEngine, ACaseVariantOfTheSourceIsTheSource) {
    std::filesystem::create_directory(path("sub"));
    write_file(path("src.bin"), "plain");
    write_file(path("sub/a.bin"), "plain too");
    ASSERT_EQ(encrypt(path("src.bin"), path("in.trv")).status, Status::ok);
    const std::string sealed = read_file(path("in.trv"));
    Quick q;
    for (const auto &[from, to] :
         std::vector<std::pair<std::string, std::string>>{{"src.bin", "SRC.BIN"},
                                                          {"in.trv", "IN.TRV"},
                                                          {"sub/a.bin", "SUB/A.bin"},
                                                          {"sub/a.bin", "Sub/a.bin"}}) {
        SCOPED_TRACE(from + " -> " + to);
        const Outcome o = from.ends_with(".trv") ? decrypt_file(path(from), path(to), secrets(), q)
                                                 : encrypt(path(from), path(to));
        EXPECT_EQ(o.status, Status::same_file);
        EXPECT_NE(o.message.find("dieselbe Datei"), std::string::npos) << o.message;
    }
    EXPECT_EQ(read_file(path("src.bin")), "plain");
    EXPECT_EQ(read_file(path("sub/a.bin")), "plain too");
    EXPECT_EQ(read_file(path("in.trv")), sealed);
    EXPECT_EQ(entries(fs.path()), (std::set<std::string>{"src.bin", "in.trv", "sub"}));
    EXPECT_EQ(entries(path("sub")), (std::set<std::string>{"a.bin"}));
}

// Through FUSE every spelling of a folder has an inode of its own too, and a second mount
// point of the same folder shares none of them: only paths spelled as the folders list them
// meet the source's inode.
TEST_P(RemovableFsEngine, ACaseVariantThroughAnotherMountPointIsTheSource) {
    tervun_testing::BindMount bind(fs.path(), fs.path() + "/../bind");
    if (!bind.made())
        GTEST_SKIP() << bind.skip_reason();
    const std::string mnt = fs.path() + "/", other = fs.path() + "/../bind/";
    std::filesystem::create_directory(path("dir"));
    write_file(path("dir/x"), "plain");
    ASSERT_EQ(encrypt(path("dir/x"), path("dir/in.trv")).status, Status::ok);
    const std::string sealed = read_file(path("dir/in.trv"));
    Quick q;
    for (const auto &[from, to] : std::vector<std::pair<std::string, std::string>>{
             {mnt + "DIR/x", other + "dir/X"},
             {other + "dir/X", mnt + "DIR/x"},
             {other + "Dir/x", mnt + "dir/X"},
             {mnt + "DIR/in.trv", other + "dir/IN.TRV"},
             {other + "dir/IN.trv", mnt + "DIR/in.trv"}}) {
        SCOPED_TRACE(from + " -> " + to);
        const Outcome o = from.ends_with(".trv") || from.ends_with(".TRV")
                              ? decrypt_file(from, to, secrets(), q)
                              : encrypt(from, to);
        EXPECT_EQ(o.status, Status::same_file) << o.message;
        EXPECT_EQ(read_file(path("dir/x")), "plain");
        EXPECT_EQ(read_file(path("dir/in.trv")), sealed);
        EXPECT_EQ(entries(path("dir")), (std::set<std::string>{"x", "in.trv"}));
    }
    // Another file under another spelling is still written.
    ASSERT_EQ(encrypt(mnt + "DIR/x", other + "dir/x.trv").status, Status::ok);
    EXPECT_EQ(entries(path("dir")), (std::set<std::string>{"x", "in.trv", "x.trv"}));
}

// Eight engines at once in one folder, half of them spelling it another way: each run's
// temporary file is seen, and held, by every other run under the spelling the folder lists.
// A driver that stops answering fails the test instead of hanging the suite.
TEST_P(RemovableFsEngine, EightEnginesUnderTwoSpellingsOfOneFolder) {
    constexpr int kEngines = 8, kRounds = 10;
    std::filesystem::create_directory(path("dir"));
    std::vector<std::string> plain;
    for (int k = 0; k < kEngines; ++k) {
        plain.push_back(random_bytes(96 * 1024 + k));
        write_file(path("dir/plain" + std::to_string(k)), plain.back());
    }
    // Every child holds the pipe's writing end: the end of the file is the end of all of them.
    int all_ended[2];
    ASSERT_EQ(::pipe(all_ended), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < kEngines; ++k) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(all_ended[0]);
            const std::string folder = path(k % 2 ? "DIR/" : "dir/"), n = std::to_string(k);
            int failed = 0;
            for (int round = 0; round < kRounds; ++round) {
                const Outcome o =
                    encrypt(folder + "plain" + n, folder + "sealed" + n + ".trv", 16 * 1024);
                if (o.status != Status::ok && failed++ == 0)
                    std::fprintf(stderr, "engine %d: %d %s\n", k, static_cast<int>(o.status),
                                 o.message.c_str());
            }
            ::_exit(failed);
        }
        if (child > 0)
            children.push_back(child);
    }
    ::close(all_ended[1]);
    pollfd ended{all_ended[0], POLLIN, 0};
    const bool in_time = ::poll(&ended, 1, 300 * 1000) == 1;
    ::close(all_ended[0]);
    if (!in_time) {
        fs.abort_fuse();
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
    }
    std::vector<int> failures;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failures.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    ASSERT_TRUE(in_time) << "the engines did not end within 5 minutes";
    EXPECT_EQ(failures, std::vector<int>(kEngines, 0));
    std::set<std::string> expected;
    Quick q;
    for (int k = 0; k < kEngines; ++k) {
        const std::string n = std::to_string(k);
        expected.insert({"plain" + n, "sealed" + n + ".trv"});
        ASSERT_EQ(decrypt_file(path("dir/sealed" + n + ".trv"), path("check"), secrets(), q).status,
                  Status::ok);
        EXPECT_EQ(read_file(path("check")), plain[k]);
    }
    EXPECT_EQ(entries(path("dir")), expected);
}

// The temporary file stays locked until it has its name: another operation in the folder,
// between the last write and the rename, does not take it for a leftover.
TEST_P(RemovableFsEngine, TheTemporaryFileIsHeldUntilItIsRenamed) {
    write_file(path("note"), "x");
    AtomicOutput out;
    ASSERT_FALSE(out.prepare(path("out"), FileId{}));
    ASSERT_FALSE(out.create());
    ASSERT_FALSE(out.unnamed());
    const std::string text = "complete";
    ASSERT_FALSE(out.write({reinterpret_cast<const uint8_t *>(text.data()), text.size()}));
    Status between = Status::aborted;
    out.set_before_rename([&] { between = encrypt(path("note"), path("note.trv")).status; });
    const IoError e = out.commit();
    ASSERT_FALSE(e) << "errno " << e.errno_value;
    EXPECT_EQ(between, Status::ok);
    EXPECT_EQ(read_file(path("out")), text);
    EXPECT_EQ(entries(fs.path()), (std::set<std::string>{"note", "note.trv", "out"}));
}

// FAT's driver answers a write to a full disk with "not permitted"; the user hears of the disk.
TEST_P(RemovableFsEngine, AFullDiskIsReportedAsFull) {
    write_file(path("plain"), random_bytes(2 * 1024 * 1024));
    write_file(path("old.trv"), "old contents");
    const int fd = ::open(path("filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(1024 * 1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::close(fd), 0);
    const Outcome o = encrypt(path("plain"), path("old.trv"));
    EXPECT_EQ(o.status, Status::disk_full) << o.message;
    EXPECT_NE(o.message.find("nicht genug Platz"), std::string::npos) << o.message;
    EXPECT_EQ(read_file(path("old.trv")), "old contents");
    EXPECT_EQ(entries(fs.path()), (std::set<std::string>{"plain", "old.trv", "filler"}));
}

INSTANTIATE_TEST_SUITE_P(, RemovableFsEngine,
                         ::testing::Values(RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) { return tervun_testing::fs_name(info.param); });

} // namespace
} // namespace tervun_engine
