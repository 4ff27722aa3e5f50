#include "file_io.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tervun_engine
