#include "file_io.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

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

} // namespace
} // namespace tervun_engine
