// The eraser on the file systems of USB sticks and SD cards, and beside another process that
// cuts the file while it is overwritten.
#include "file_eraser_impl.h"
#include "platform/platform.h"
#include "removable_fs.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tervun_testing::MountedImage;
using tervun_testing::RemovableFs;

void write_noise(const fs::path &path, std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>(seed + k * 131 + (k >> 9));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

std::set<std::string> entries(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::int32_t erase(const fs::path &path, std::int32_t passes) {
    const std::u16string wide = path.u16string();
    return FileEraser(wide.c_str(), passes, nullptr);
}

std::function<void()> on_serve;
void serve_hook() {
    if (on_serve)
        on_serve();
}

// Small blocks: a file of a few hundred KiB spans many, as a large one does with the default.
class SmallBlocks : public ::testing::Test {
protected:
    void SetUp() override { trvcore::eraser::SetEraseBlockSizeForTests(48 * 1024); }
    void TearDown() override {
        TRVSetMessageHandler(nullptr);
        on_serve = nullptr;
        trvcore::eraser::SetEraseBlockSizeForTests(0);
    }
};

class RemovableFsEraser : public SmallBlocks, public ::testing::WithParamInterface<RemovableFs> {};

// No replacing rename there: each of the thirty renames checks the new name instead.
TEST_P(RemovableFsEraser, ErasesAndLeavesNoName) {
    MountedImage image(GetParam());
    if (!image.mounted())
        GTEST_SKIP() << image.skip_reason();
    const fs::path folder = image.path();
    write_noise(folder / "Geheim.txt", 300 * 1024 + 5, 'a');
    write_noise(folder / "bleibt.txt", 1000, 'b');
    EXPECT_EQ(erase(folder / "Geheim.txt", 3), 0);
    EXPECT_EQ(entries(folder), std::set<std::string>{"bleibt.txt"});
}

INSTANTIATE_TEST_SUITE_P(, RemovableFsEraser,
                         ::testing::Values(RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) { return tervun_testing::fs_name(info.param); });

// A file cut by another process right after the eraser's first write has given its blocks
// back; the passes that follow grow it again, to the same size. That is never an erase unless
// the file ended up in the very blocks it started in (ext4 may hand a rewrite the freed blocks
// again); otherwise the file stays where it is.
TEST_F(SmallBlocks, AFileCutByAnotherProcessIsNeverReportedErased) {
    const fs::path base = fs::temp_directory_path();
    struct statfs info {};
    if (::statfs(base.c_str(), &info) != 0 || info.f_type != EXT4_SUPER_MAGIC)
        GTEST_SKIP() << base << " is not on ext4, whose extents the check reads";
    std::string pattern = (base / "trv-cut-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    constexpr std::size_t kSize = 1024 * 1024;

    enum class Other { nothing, cuts, cuts_and_rewrites };
    for (const Other other : {Other::nothing, Other::cuts, Other::cuts_and_rewrites}) {
        for (const std::int32_t passes : {1, 3}) {
            SCOPED_TRACE(testing::Message() << int(other) << " passes " << passes);
            const fs::path path = folder / "Kontakte.db";
            write_noise(path, kSize, 'k');
            const auto blocks_of = [&] {
                const trvcore::platform::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
                return trvcore::platform::physical_extents(file);
            };
            const auto started_in = blocks_of();
            ASSERT_TRUE(started_in && !started_in->empty()) << "ext4 shows no extents";
            std::optional<std::vector<trvcore::platform::Extent>> rewritten_in;
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_MODIFY), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                char event[sizeof(inotify_event) + 256];
                if (other == Other::nothing || ::read(watch, event, sizeof event) <= 0)
                    ::_exit(0);
                const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (other == Other::cuts_and_rewrites) {
                    const std::string fresh(kSize, 'n');
                    [[maybe_unused]] const ssize_t n = ::write(fd, fresh.data(), fresh.size());
                    ::fsync(fd);
                }
                ::_exit(fd >= 0 ? 0 : 1);
            }
            ::close(watch);
            // The eraser waits at its first serve, after its first write, for the other to end.
            int status = -1;
            on_serve = [&] {
                for (int k = 0; k < 1000 && status == -1; ++k) {
                    if (::waitpid(child, &status, WNOHANG) == 0) {
                        status = -1;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
                if (other == Other::cuts_and_rewrites && status != -1 && !rewritten_in)
                    rewritten_in = blocks_of();
            };
            TRVSetMessageHandler(&serve_hook);
            const std::int32_t result = erase(path, passes);
            TRVSetMessageHandler(nullptr);
            if (status == -1)
                ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const bool same_blocks =
                other == Other::nothing ||
                (other == Other::cuts_and_rewrites && rewritten_in == started_in);
            if (same_blocks) {
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(fs::exists(path));
            } else {
                EXPECT_EQ(result, 99);
                EXPECT_TRUE(fs::exists(path)) << "the file stays where it is";
            }
            fs::remove(path);
        }
    }
    fs::remove_all(folder);
}

} // namespace
