// The eraser on the file systems of USB sticks and SD cards, on file systems that keep old
// copies of a file's blocks, and beside another process that cuts the file while it is
// overwritten.
#include "erase_helpers.h"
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

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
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
    EXPECT_EQ(erase(folder / "Geheim.txt", 3), TRV_ERASE_OK);
    EXPECT_EQ(entries(folder), std::set<std::string>{"bleibt.txt"});
}

// Erasers started together draw their names from the same second; on these file systems each
// new name must be reserved before the rename takes it, or one eraser replaces another's file.
TEST_P(RemovableFsEraser, EightErasersInOneFolder) {
    MountedImage image(GetParam());
    if (!image.mounted())
        GTEST_SKIP() << image.skip_reason();
    const fs::path folder = image.path();
    constexpr int kErasers = 8;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<fs::path> paths;
        for (int k = 0; k < kErasers; ++k) {
            paths.push_back(folder / ("racer" + std::to_string(k) + ".bin"));
            write_noise(paths.back(), 20 * 1024 + k, static_cast<char>('a' + k));
        }
        EXPECT_EQ(erase_helpers::erase_together(paths, 1),
                  std::vector<int>(kErasers, TRV_ERASE_OK));
        EXPECT_EQ(entries(folder), std::set<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(, RemovableFsEraser,
                         ::testing::Values(RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) { return tervun_testing::fs_name(info.param); });

// ---- File systems that keep old copies of a file's blocks ----------------------------------

// Lines "<tag>-<n>" up to size bytes: the tag finds the file's data in the image's bytes, and
// never occurs in a file name.
void write_marked(const fs::path &path, const std::string &tag, std::size_t size) {
    std::string bytes;
    for (int n = 0; bytes.size() < size; ++n)
        bytes += tag + "-" + std::to_string(n) + "\n";
    bytes.resize(size);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

std::string contents(const fs::path &path) {
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// An empty file given the no-copy-on-write attribute, then written: btrfs takes the attribute
// only while a file has no data.
void write_marked_nocow(const fs::path &path, const std::string &tag, std::size_t size) {
    std::ofstream{path};
    ASSERT_TRUE(erase_helpers::set_inode_flag(path, FS_NOCOW_FL, true)) << path;
    write_marked(path, tag, size);
}

bool image_holds(const std::string &image, const std::string &tag) {
    const std::string bytes = contents(image);
    return std::search(bytes.begin(), bytes.end(),
                       std::boyer_moore_horspool_searcher(tag.begin(), tag.end())) != bytes.end();
}

std::int64_t bytes_written = 0;
void count_writes(std::int64_t, std::span<const std::uint8_t> data) {
    bytes_written += static_cast<std::int64_t>(data.size());
}

struct Write {
    std::int64_t offset;
    std::string bytes;
};
std::vector<Write> writes;
void record_write(std::int64_t offset, std::span<const std::uint8_t> data) {
    writes.push_back({offset, std::string(data.begin(), data.end())});
}

class KeptCopiesEraser : public SmallBlocks {
protected:
    void TearDown() override {
        trvcore::platform::set_write_observer(nullptr);
        SmallBlocks::TearDown();
    }

    // How the eraser finds out: from the file system's type and the file's extents alone, or
    // only by writing some of the file's bytes back over themselves.
    enum class Found { without_writing, by_rewriting };

    // The file system would keep the data wherever the eraser wrote: it writes no byte of a
    // pass, says so (4), and the file stays as it was.
    static void expect_refused(const fs::path &path, Found found = Found::without_writing) {
        SCOPED_TRACE(path.string());
        const std::string before = contents(path);
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        writes.clear();
        trvcore::platform::set_write_observer(&record_write);
        EXPECT_EQ(erase(path, 3), TRV_ERASE_KEEPS_COPIES);
        trvcore::platform::set_write_observer(nullptr);
        EXPECT_EQ(writes.empty(), found == Found::without_writing) << writes.size() << " writes";
        for (const Write &write : writes) {
            if (before.compare(static_cast<std::size_t>(write.offset), write.bytes.size(),
                               write.bytes) != 0) {
                ADD_FAILURE() << "a write at " << write.offset << " changed the bytes there";
                break;
            }
        }
        EXPECT_TRUE(contents(path) == before) << "the file's bytes changed";
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
    }
};

// FileEraser(path) in a child that runs as uid and gid 65534, whom permission bits bind; its
// result, or -1 where the child could not drop root's rights.
int erase_as_nobody(const fs::path &path) {
    const std::u16string wide = path.u16string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(FileEraser(wide.c_str(), 3, nullptr));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

bool fiemap_shows_kept_copies(const fs::path &path) {
    const trvcore::platform::File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return trvcore::platform::keeps_old_copies(file);
}

// btrfs copies every write to new blocks, unless the file has the no-copy-on-write attribute
// and shares its blocks with no snapshot; a small file lies inline in its metadata. It also
// copies, once, the extents older than the last snapshot of their subvolume, even after that
// snapshot is deleted, when FIEMAP no longer shows them shared. What is erased leaves nothing
// of its data on the device.
TEST_F(KeptCopiesEraser, Btrfs) {
    MountedImage image(RemovableFs::btrfs);
    if (!image.mounted())
        GTEST_SKIP() << image.skip_reason();
    const fs::path root = image.path();
    write_marked(root / "Bericht.odt", "tag-cow", 300 * 1024 + 5);
    write_marked(root / "Notiz.txt", "tag-inline", 155);
    const auto btrfs = [](const std::string &args) {
        return std::system(("btrfs subvolume " + args + " >/dev/null").c_str());
    };
    ASSERT_EQ(btrfs("create " + (root / "Ablage").string()), 0);
    write_marked_nocow(root / "Ablage" / "Konto.db", "tag-snapshot", 300 * 1024);
    ASSERT_EQ(btrfs("snapshot " + (root / "Ablage").string() + " " + (root / "Sicherung").string()),
              0);
    write_marked_nocow(root / "Kontakte.db", "tag-nocow", 300 * 1024 + 7);
    ASSERT_EQ(btrfs("create " + (root / "Archiv").string()), 0);
    write_marked_nocow(root / "Archiv" / "Alt.db", "tag-old", 300 * 1024 + 1);
    ASSERT_EQ(btrfs("snapshot " + (root / "Archiv").string() + " " + (root / "Stand").string()), 0);
    ASSERT_EQ(btrfs("delete " + (root / "Stand").string()), 0);
    ASSERT_EQ(btrfs("sync " + root.string()), 0); // until the snapshot's blocks are freed
    ASSERT_FALSE(fiemap_shows_kept_copies(root / "Archiv" / "Alt.db"))
        << "FIEMAP still shows the deleted snapshot";
    write_marked_nocow(root / "Archiv" / "Neu.db", "tag-new", 300 * 1024 + 2);

    for (const char *name : {"Bericht.odt", "Notiz.txt", "Ablage/Konto.db"})
        expect_refused(root / name);
    expect_refused(root / "Archiv" / "Alt.db", Found::by_rewriting);
    // Where the file cannot be read, the bytes to write back are unknown: no erase.
    const fs::path unreadable = root / "Archiv" / "Eingang.log";
    write_marked_nocow(unreadable, "tag-unread", 300 * 1024);
    const std::string unread = contents(unreadable);
    ASSERT_EQ(::chown(unreadable.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(fs::path(root).parent_path().c_str(), 0711), 0);
    EXPECT_EQ(erase_as_nobody(unreadable), TRV_ERASE_DENIED);
    EXPECT_TRUE(contents(unreadable) == unread);
    fs::remove(unreadable);

    for (const char *name : {"Kontakte.db", "Archiv/Neu.db"}) {
        EXPECT_EQ(erase(root / name, 3), TRV_ERASE_OK) << name;
        EXPECT_FALSE(fs::exists(root / name)) << name;
    }
    EXPECT_EQ(entries(root),
              (std::set<std::string>{"Ablage", "Archiv", "Bericht.odt", "Notiz.txt", "Sicherung"}));
    EXPECT_EQ(entries(root / "Archiv"), std::set<std::string>{"Alt.db"});

    ASSERT_TRUE(image.unmount());
    EXPECT_TRUE(image_holds(image.image(), "tag-cow-1\n")) << "the scan sees what is left";
    EXPECT_FALSE(image_holds(image.image(), "tag-nocow-"));
    EXPECT_FALSE(image_holds(image.image(), "tag-new-"));
}

// xfs writes in place, but a block shared by a reflink copy is copied on write: neither the
// copy nor its original can be erased in place.
TEST_F(KeptCopiesEraser, XfsReflinks) {
    MountedImage image(RemovableFs::xfs);
    if (!image.mounted())
        GTEST_SKIP() << image.skip_reason();
    const fs::path root = image.path();
    write_marked(root / "Vertrag.pdf", "tag-shared", 300 * 1024 + 3);
    const std::string copy = "cp --reflink=always " + (root / "Vertrag.pdf").string() + " " +
                             (root / "Kopie.pdf").string();
    if (std::system((copy + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this xfs makes no reflink copies";
    write_marked(root / "Kontakte.db", "tag-plain", 300 * 1024 + 7);

    expect_refused(root / "Vertrag.pdf");
    expect_refused(root / "Kopie.pdf");
    EXPECT_EQ(erase(root / "Kontakte.db", 3), TRV_ERASE_OK);
    EXPECT_EQ(entries(root), (std::set<std::string>{"Kopie.pdf", "Vertrag.pdf"}));

    ASSERT_TRUE(image.unmount());
    EXPECT_TRUE(image_holds(image.image(), "tag-shared-1\n")) << "the scan sees what is left";
    EXPECT_FALSE(image_holds(image.image(), "tag-plain-"));
}

// A file cut by another process right after the eraser's first write has given its blocks
// back; the passes that follow grow it again, to the same size. That is never an erase unless
// the file ended up in the very blocks it started in (ext4 may hand a rewrite the freed blocks
// again); otherwise the file stays where it is, and the erase ends after the pass that found
// the data moved.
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
            bytes_written = 0;
            trvcore::platform::set_write_observer(&count_writes);
            const std::int32_t result = erase(path, passes);
            trvcore::platform::set_write_observer(nullptr);
            TRVSetMessageHandler(nullptr);
            if (status == -1)
                ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const bool same_blocks =
                other == Other::nothing ||
                (other == Other::cuts_and_rewrites && rewritten_in == started_in);
            if (same_blocks) {
                EXPECT_EQ(result, TRV_ERASE_OK);
                EXPECT_FALSE(fs::exists(path));
            } else {
                EXPECT_EQ(result, TRV_ERASE_FAILED);
                EXPECT_TRUE(fs::exists(path)) << "the file stays where it is";
                EXPECT_LE(bytes_written, static_cast<std::int64_t>(kSize))
                    << "no pass after the one that moved the data";
            }
            fs::remove(path);
        }
    }
    fs::remove_all(folder);
}

} // namespace
