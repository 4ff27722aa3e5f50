// The engine on the file systems of USB sticks and SD cards: no permission bits, no unnamed
// files, no replacing renames through FUSE.
#include "file_crypt.h"
#include "removable_fs.h"
#include "standard_matrix.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

INSTANTIATE_TEST_SUITE_P(, RemovableFsEngine,
                         ::testing::Values(RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) { return tervun_testing::fs_name(info.param); });

} // namespace
} // namespace tervun_engine
