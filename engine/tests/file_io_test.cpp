#include "file_io.h"
#include "removable_fs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tervun_engine {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::span<const uint8_t> bytes_of(const std::string &text) {
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

// The unnamed file and the named fallback: a whole new file with mode 0600 or the old one.
TEST(AtomicOutput, ReplacesTheTargetWholeOrNotAtAll) {
    for (auto naming : {AtomicOutput::Naming::unnamed_if_possible, AtomicOutput::Naming::named}) {
        const bool named = naming == AtomicOutput::Naming::named;
        SCOPED_TRACE(named ? "named" : "unnamed");
        TempDir dir;
        const std::string target = dir.path("target");
        for (bool complete : {false, true}) {
            write_file(target, "old");
            const mode_t saved = umask(0);
            {
                AtomicOutput out(naming);
                ASSERT_FALSE(out.prepare(target, FileId{}));
                EXPECT_EQ(dir.entries(), (std::set<std::string>{"target"})) << "before create";
                ASSERT_FALSE(out.create());
                EXPECT_EQ(out.unnamed(), !named); // the test folder's file system has them
                ASSERT_FALSE(out.write(bytes_of("new")));
                std::set<std::string> expected{"target"};
                if (named)
                    expected.insert(out.temp_name());
                EXPECT_EQ(dir.entries(), expected);
                if (complete) {
                    ASSERT_FALSE(out.commit());
                }
            }
            umask(saved);
            EXPECT_EQ(read_file(target), complete ? "new" : "old");
            EXPECT_EQ(dir.entries(), (std::set<std::string>{"target"}));
        }
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST(AtomicOutput, CreatesAMissingTarget) {
    TempDir dir;
    AtomicOutput out;
    ASSERT_FALSE(out.prepare(dir.path("fresh"), FileId{}));
    ASSERT_FALSE(out.create());
    ASSERT_FALSE(out.write(bytes_of("abc")));
    ASSERT_FALSE(out.commit());
    EXPECT_EQ(read_file(dir.path("fresh")), "abc");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"fresh"}));
}

// A killed run leaves its temporary file; the next file made in that folder removes it, but
// never one that a live writer holds, nor a file of another pattern or kind.
TEST(AtomicOutput, RemovesLeftoversOfKilledRunsOnly) {
    TempDir dir;
    const std::string hex = ".0123456789abcdef.tmp";
    for (const std::string &name : {"." + std::string("brief.txt") + hex, ".x" + hex})
        write_file(dir.path(name), "left over");
    const std::set<std::string> kept{".brief.txt.0123456789ABCDEF.tmp", // not the engine's hex
                                     "brief.txt" + hex,                 // not hidden
                                     ".brief.txt.0123456789abcde.tmp",  // too short a draw
                                     "target"};
    for (const std::string &name : kept)
        write_file(dir.path(name), "the user's");
    std::filesystem::create_directory(dir.path(".folder" + hex));
    std::filesystem::create_symlink("target", dir.path(".link" + hex));

    AtomicOutput live(AtomicOutput::Naming::named);
    ASSERT_FALSE(live.prepare(dir.path("other"), FileId{}));
    ASSERT_FALSE(live.create());
    ASSERT_FALSE(live.write(bytes_of("in progress")));
    for (auto naming : {AtomicOutput::Naming::unnamed_if_possible, AtomicOutput::Naming::named}) {
        AtomicOutput next(naming);
        ASSERT_FALSE(next.prepare(dir.path("target"), FileId{}));
        ASSERT_FALSE(next.create());
    }
    std::set<std::string> expected = kept;
    expected.insert({".folder" + hex, ".link" + hex, live.temp_name()});
    EXPECT_EQ(dir.entries(), expected);
    ASSERT_FALSE(live.commit());
    EXPECT_EQ(read_file(dir.path("other")), "in progress");
}

enum class Lock { flock, fcntl, lockf, ofd };

// A process of its own that holds one lock of the given kind on each file until it is dropped.
class LockHolder {
public:
    explicit LockHolder(const std::vector<std::pair<std::string, Lock>> &files) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(go_) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(go_[1]);
            char ok = 1;
            for (const auto &[path, kind] : files)
                if (!take(path, kind))
                    ok = 0;
            if (::write(ready[1], &ok, 1) == 1 && ::read(go_[0], &ok, 1) >= 0) {
                // read() returns once the parent closes its end
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go_[0]);
        char ok = 0;
        held_ = child_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (child_ <= 0)
            return;
        ::close(go_[1]);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool held() const { return held_; }

private:
    static bool take(const std::string &path, Lock kind) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        switch (kind) {
        case Lock::flock:
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        case Lock::fcntl:
            return fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
        case Lock::lockf:
            return fd >= 0 && ::lockf(fd, F_TLOCK, 1) == 0; // the first byte only
        case Lock::ofd:
            return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
        }
        return false;
    }

    pid_t child_ = -1;
    int go_[2] = {-1, -1};
    bool held_ = false;
};

using tervun_testing::RemovableFs;

// In the scratch folder (no file system given), or on a FAT or exFAT image.
class LeftoverCleanup : public ::testing::TestWithParam<std::optional<RemovableFs>> {
protected:
    void SetUp() override {
        if (!GetParam())
            return;
        image.emplace(*GetParam());
        if (!image->mounted())
            GTEST_SKIP() << image->skip_reason();
    }
    std::string path(const std::string &name) const {
        return image ? image->path() + "/" + name : dir.path(name);
    }
    std::set<std::string> entries(const std::string &folder = "") const {
        std::set<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(path(folder)))
            out.insert(e.path().filename().string());
        return out;
    }
    TempDir dir;
    std::optional<tervun_testing::MountedImage> image;
};

// Under a leftover's name may lie the operation's own source or target (a user rescuing a
// hidden file), or a file that another process has locked: none of them is a leftover.
TEST_P(LeftoverCleanup, SparesTheOperationsOwnFilesAndLockedOnes) {
    const std::string hex = ".0123456789abcdef.tmp";
    const std::vector<std::pair<std::string, Lock>> locked{{".flock" + hex, Lock::flock},
                                                           {".fcntl" + hex, Lock::fcntl},
                                                           {".lockf" + hex, Lock::lockf},
                                                           {".ofd" + hex, Lock::ofd}};
    std::set<std::string> all{".source" + hex, ".target" + hex, ".stale" + hex};
    std::vector<std::pair<std::string, Lock>> held;
    for (const auto &[name, kind] : locked) {
        all.insert(name);
        held.emplace_back(path(name), kind);
    }
    for (const std::string &name : all)
        write_file(path(name), "the user's");
    auto holder = std::make_unique<LockHolder>(held);
    ASSERT_TRUE(holder->held());

    {
        SourceFile source;
        ASSERT_FALSE(source.open(path(".source" + hex)));
        AtomicOutput out(AtomicOutput::Naming::named);
        ASSERT_FALSE(out.prepare(path(".target" + hex), source.id(), source.path()));
        ASSERT_FALSE(out.create());
        std::set<std::string> expected = all;
        expected.erase(".stale" + hex);
        expected.insert(out.temp_name());
        EXPECT_EQ(entries(), expected);
    }
    // Unlocked and no one's source or target, they are taken for leftovers after all.
    holder.reset();
    AtomicOutput next(AtomicOutput::Naming::named);
    ASSERT_FALSE(next.prepare(path("other"), FileId{}));
    ASSERT_FALSE(next.create());
    EXPECT_EQ(entries(), (std::set<std::string>{next.temp_name()}));
}

// Through FUSE a lock taken under another spelling of the name or of the folder lies on an
// inode of its own, out of sight of the cleanup's probes: such a leftover is kept all the same.
TEST_P(LeftoverCleanup, SparesALeftoverLockedUnderAnotherSpelling) {
    if (!image)
        GTEST_SKIP() << "letter case makes other files here";
    std::filesystem::create_directory(path("dir"));
    const std::string hex = ".0123456789abcdef.tmp", HEX = ".0123456789ABCDEF.TMP";
    for (const std::string &name : {".a" + hex, ".b" + hex, ".c" + hex})
        write_file(path("dir/" + name), "left over");
    for (const auto &[other, kind] :
         std::vector<std::pair<std::string, Lock>>{{"DIR/.a" + hex, Lock::flock},
                                                   {"dir/.B" + HEX, Lock::fcntl},
                                                   {"Dir/.C" + HEX, Lock::ofd}}) {
        SCOPED_TRACE(other);
        LockHolder holder({{path(other), kind}});
        ASSERT_TRUE(holder.held());
        AtomicOutput out(AtomicOutput::Naming::named);
        ASSERT_FALSE(out.prepare(path("dir/other"), FileId{}));
        ASSERT_FALSE(out.create());
        EXPECT_EQ(entries("dir"),
                  (std::set<std::string>{".a" + hex, ".b" + hex, ".c" + hex, out.temp_name()}));
    }
    AtomicOutput next(AtomicOutput::Naming::named);
    ASSERT_FALSE(next.prepare(path("dir/other"), FileId{}));
    ASSERT_FALSE(next.create());
    EXPECT_EQ(entries("dir"), (std::set<std::string>{next.temp_name()}));
}

INSTANTIATE_TEST_SUITE_P(, LeftoverCleanup,
                         ::testing::Values(std::nullopt, RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) {
                             return std::string(info.param ? tervun_testing::fs_name(*info.param)
                                                           : "local");
                         });

} // namespace
} // namespace tervun_engine
