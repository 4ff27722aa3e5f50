// The update check: the text splitter, versions as text and their order, the version read of
// listed files, and whole checks against a real HTTP server on the loopback interface.
#include "logic/update_check.h"

#include "tests/support/http_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

namespace {

using namespace update_check;
using testsupport::LoopbackHttpServer;
using Pieces = std::vector<std::string>;

struct SplitRow {
    std::string_view Sep;
    std::string_view Text;
    int32_t Limit;
    Pieces Expected;
};

TEST(SplitText, Table) {
    using namespace std::string_view_literals;
    const SplitRow Rows[] = {
        {";", "a;b;c", 0, {"a", "b", "c"}},
        {";", "a;;b", 0, {"a", "", "b"}},
        {";", ";a", 0, {"", "a"}},
        {";", "a;", 0, {"a"}},
        {";", "a;;", 0, {"a", ""}},
        {";", ";", 0, {""}},
        {";", ";;", 0, {"", ""}},
        {";", "", 0, {}},
        {";", "abc", 0, {"abc"}},
        {"", "a;b", 0, {"a;b"}},
        {"", "", 0, {}},
        // The limit: the last piece keeps the rest with its separators.
        {";", "a;b;c", 2, {"a", "b;c"}},
        {";", "a;b;c", 1, {"a;b;c"}},
        {";", "a;b;c", 3, {"a", "b", "c"}},
        {";", "a;b;c", 9, {"a", "b", "c"}},
        {";", "a;b;", 2, {"a", "b;"}},
        {";", "a;b", -1, {}},
        // Separators of more than one byte, matched exactly; a lone half does not split.
        {"\r\n", "x\r\ny\r\n\r\nz", 0, {"x", "y", "", "z"}},
        {"\r\n", "x\ny\rz", 0, {"x\ny\rz"}},
        {"\r\n", "x\r\r\ny", 0, {"x\r", "y"}},
        {"ab", "aab", 0, {"a"}},
        // The text ends at its first zero byte.
        {";", "a;b\0;c"sv, 0, {"a", "b"}},
        {";", "\0a;b"sv, 0, {}},
    };
    for (const SplitRow &Row : Rows) {
        SCOPED_TRACE(testing::Message()
                     << "'" << Row.Text << "' at '" << Row.Sep << "' limit " << Row.Limit);
        EXPECT_EQ(SplitText(Row.Sep, Row.Text, Row.Limit), Row.Expected);
    }
}

TEST(SplitText, ManyPiecesBeyondTheFirstRoom) {
    std::string Text;
    Pieces Expected;
    for (int I = 0; I < 23; ++I) {
        Text += std::to_string(I) + ",";
        Expected.push_back(std::to_string(I));
    }
    for (int32_t Limit : {0, 3, 7})
        EXPECT_EQ(SplitText(",", Text, Limit).size(), Limit == 0 ? 23u : size_t(Limit));
    EXPECT_EQ(SplitText(",", Text, 0), Expected);
}

TEST(StrToVersion, Table) {
    const struct {
        std::string Text;
        TFileVersion Version;
    } Rows[] = {
        {"6.4.2.0", {6, 4, 2, 0}},
        {"1.2.3", {1, 2, 3, 0}},
        {"7", {7, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5.6", {1, 2, 3, 4}},
        {"1..3", {1, 0, 3, 0}},
        {".5", {0, 5, 0, 0}},
        {"1.2.", {1, 2, 0, 0}},
        // Pieces that are no number count 0, the others keep their place.
        {"1.x.3.4", {1, 0, 3, 4}},
        {"1.2a.3", {1, 0, 3, 0}},
        {"6.4.2 ", {6, 4, 0, 0}},
        {" 6. 4.\t2", {6, 4, 2, 0}},
        {"+6.-0.2", {6, 0, 2, 0}},
        // The low 32 bits of each number.
        {"-1", {4294967295u, 0, 0, 0}},
        {"4294967295.4294967296.4294967297", {4294967295u, 0, 1, 0}},
        {"99999999999999999999", {0, 0, 0, 0}},
        // Prefixed notations.
        {"$10.0x10.&10.%10", {16, 16, 8, 2}},
        {"$FFFFFFFFFFFFFFFF", {4294967295u, 0, 0, 0}},
    };
    for (const auto &Row : Rows) {
        SCOPED_TRACE(Row.Text);
        EXPECT_EQ(StrToVersion(Row.Text), Row.Version);
    }
}

TEST(CompareVersions, Table) {
    const struct {
        TFileVersion A, B;
        int32_t Result;
    } Rows[] = {
        {{6, 4, 2, 1}, {6, 4, 2, 0}, -1},
        {{6, 4, 2, 0}, {6, 4, 2, 1}, 0},
        {{6, 4, 2, 0}, {6, 4, 2, 0}, 0},
        // The first field that differs decides, whatever follows.
        {{6, 5, 0, 0}, {6, 4, 9, 9}, -1},
        {{6, 4, 9, 9}, {6, 5, 0, 0}, 0},
        {{7, 0, 0, 0}, {6, 99, 99, 99}, -1},
        {{6, 4, 10, 0}, {6, 4, 9, 0}, -1},
        // Unsigned: the largest number is above every other.
        {{4294967295u, 0, 0, 0}, {2147483647, 0, 0, 0}, -1},
        {{0, 0, 0, 1}, {}, -1},
        {{}, {}, 0},
    };
    for (const auto &Row : Rows) {
        SCOPED_TRACE(testing::Message() << Row.A.Major << "." << Row.A.Minor << "." << Row.A.Release
                                        << "." << Row.A.Build);
        EXPECT_EQ(CompareVersions(Row.A, Row.B), Row.Result);
    }
}

// An AppDir holding the real core library (6.4.2.0), a FIFO, a folder, and a server to ask.
class UpdateCheck : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(TERVUN_CORE_FILE, Dir.path() + "libtrvcore.so");
        ASSERT_EQ(::mkfifo((Dir.path() + "pipe").c_str(), 0600), 0);
        Dir.makeFolder("ordner");
    }

    int32_t Check(std::string Body, int Status = 200) {
        Server.serve(std::move(Body), Status);
        return CheckForUpdates(Dir.path(), Server.url());
    }

    testsupport::TempAppDir Dir;
    LoopbackHttpServer Server;
};

const std::string H = "[UPDATEFILES]\r\n";

TEST_F(UpdateCheck, Lists) {
    const struct {
        const char *Case;
        std::string Body;
        int32_t Result;
    } Rows[] = {
        {"newer", H + "libtrvcore.so;6.4.2.1", -1},
        {"equal", H + "libtrvcore.so;6.4.2.0", 0},
        {"older", H + "libtrvcore.so;6.4.1.9", 0},
        {"three numbers, equal", H + "libtrvcore.so;6.4.2", 0},
        {"three numbers, newer", H + "libtrvcore.so;6.4.3", -1},
        {"by number, not as text", H + "libtrvcore.so;6.4.10", -1},
        {"higher minor, lower rest", H + "libtrvcore.so;6.5.0.0", -1},
        {"lower minor, higher rest", H + "libtrvcore.so;6.3.9.9", 0},
        {"minus one", H + "libtrvcore.so;6.4.-1", -1},
        {"hexadecimal", H + "libtrvcore.so;6.4.$3", -1},
        {"no number", H + "libtrvcore.so;7x", 0},
        {"further fields", H + "libtrvcore.so;6.4.2;9.9.9\r\n", 0},
        {"empty list", "", 0},
        {"no header", "libtrvcore.so;9.0\r\n", 0},
        {"lower-case header", "[updatefiles]\r\nlibtrvcore.so;9.0", 0},
        {"header with blanks", " \t[UPDATEFILES] \t\r\nlibtrvcore.so;9.0", -1},
        {"header with text", "[UPDATEFILES] x\r\nlibtrvcore.so;9.0", 0},
        {"LF only", "[UPDATEFILES]\nlibtrvcore.so;9.0\n", 0},
        {"after the empty line", H + "libtrvcore.so;6.4.2\r\n\r\nlibtrvcore.so;9.0\r\n", 0},
        {"second header", H + "libtrvcore.so;6.4.2\r\n\r\n" + H + "libtrvcore.so;9.0", -1},
        {"a line of spaces", H + "libtrvcore.so;6.4.2\r\n \r\nlibtrvcore.so;9.0", -1},
        {"to the last line", H + "libtrvcore.so;6.4.2\r\nlibtrvcore.so;9.0", -1},
        {"without ';'", H + "fehlt 9.0\r\nlibtrvcore.so;9.0", -1},
        {"without ';' only", H + "fehlt 9.0\r\n", 0},
        {"ending in ';'", H + "fehlt;\r\nlibtrvcore.so;6.4.2\r\n", 0},
        {"ending in ';', then newer", H + "fehlt;\r\nlibtrvcore.so;9.0\r\n", -1},
        {"empty name", H + ";1.0", -1},
        {"empty name, zero", H + ";0.0.0.0", 0},
        {"name as written", H + " libtrvcore.so;6.4.2", -1},
        {"missing file", H + "fehlt;0.0.0.1", -1},
        {"missing file, zero", H + "fehlt;0", 0},
        {"below AppDir", H + "ordner/fehlt;1", -1},
        {"folder", H + "ordner;1", -1},
        {"FIFO", H + "pipe;0.0.0.1", -1},
        {"FIFO, zero", H + "pipe;0", 0},
    };
    for (const auto &Row : Rows) {
        SCOPED_TRACE(Row.Case);
        EXPECT_EQ(Check(Row.Body), Row.Result);
    }
}

TEST_F(UpdateCheck, FirstNewerEntryEndsTheCheck) {
    Dir.writeFile("probe", "no version record");
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, (Dir.path() + "probe").c_str(), IN_OPEN), 0);
    const auto Opened = [Watch] {
        alignas(inotify_event) char Buffer[4096];
        return ::read(Watch, Buffer, sizeof Buffer) > 0;
    };

    EXPECT_EQ(Check(H + "libtrvcore.so;9.0\r\nfehlt;1\r\nprobe;1\r\n"), -1);
    EXPECT_FALSE(Opened());
    // Without the newer entry in front, the later ones are read.
    EXPECT_EQ(Check(H + "libtrvcore.so;6.4.2\r\nprobe;1\r\n"), -1);
    EXPECT_TRUE(Opened());
    ::close(Watch);
}

TEST_F(UpdateCheck, ErrorPagesAreLists) {
    EXPECT_EQ(Check("<html><body>Not Found</body></html>", 404), 0);
    EXPECT_EQ(Check(H + "libtrvcore.so;9.0", 404), -1);
    EXPECT_EQ(Check(H + "libtrvcore.so;9.0", 500), -1);
}

// A body of whole chunks: Kept in the first, then a zero byte, then Cut, padded to the end of
// the chunk; Next is the following chunk.
std::string ChunksWithZero(const std::string &Kept, const std::string &Cut,
                           const std::string &Next) {
    std::string First = Kept + '\0' + Cut;
    First.resize(ChunkSize, ' ');
    return First + Next;
}

TEST_F(UpdateCheck, ZeroByteCutsTheRestOfItsChunk) {
    const std::string Kept = H + "libtrvcore.so;6.4.2\r\n";
    EXPECT_EQ(Check(ChunksWithZero(Kept, "libtrvcore.so;9.0\r\n", "")), 0);
    // The next chunk still counts, joined to what was kept.
    EXPECT_EQ(Check(ChunksWithZero(Kept, "", "libtrvcore.so;9.0")), -1);

    std::string Text;
    Server.serve(ChunksWithZero("ab", "cd", std::string("ef\0gh", 5)));
    EXPECT_EQ(DownloadText(Server.url(), Text), -1);
    EXPECT_EQ(Text, "abef");
}

TEST_F(UpdateCheck, BodyIsCutByItsOwnOffsetsNotByTheNetwork) {
    // The same body, sent in uneven pieces with pauses, reads the same.
    const std::string Body = ChunksWithZero("[UPDATE", "x", "FILES]\r\nfehlt;1");
    std::string Whole, Pieced;
    Server.serve(Body);
    ASSERT_EQ(DownloadText(Server.url(), Whole), -1);
    Server.servePieces({Body.substr(0, 5), Body.substr(5, 1020), Body.substr(1025)});
    ASSERT_EQ(DownloadText(Server.url(), Pieced), -1);
    EXPECT_EQ(Pieced, Whole);
    EXPECT_EQ(Whole, "[UPDATEFILES]\r\nfehlt;1");
}

TEST_F(UpdateCheck, LongListsAreCutAtTheLimit) {
    // Entry lines without a version, passed over.
    const std::string Filler = "Zeile ohne Version\r\n";
    std::string Body = H;
    while (Body.size() < MaxListSize - 100)
        Body += Filler;
    const std::string Newer = "libtrvcore.so;9.0\r\n";
    EXPECT_EQ(Check(Body + Newer), -1);

    while (Body.size() < MaxListSize + 100)
        Body += Filler;
    Body.resize(2 * MaxListSize - Newer.size(), 'x');
    EXPECT_EQ(Check(Body + Newer), 0);

    std::string Text;
    EXPECT_EQ(DownloadText(Server.url(), Text), -1);
    EXPECT_EQ(Text.size(), MaxListSize);
    EXPECT_EQ(Text, Body.substr(0, MaxListSize));

    // Half a million empty lines are read through like any list (the splitter grows its room
    // in proportion, not five pieces at a time).
    std::string Breaks;
    while (Breaks.size() < MaxListSize - 100)
        Breaks += "\r\n";
    EXPECT_EQ(Check(Breaks + H + Newer), -1);
}

TEST_F(UpdateCheck, Request) {
    ASSERT_EQ(Check(""), 0);
    const std::vector<std::string> Requests = Server.requests();
    ASSERT_EQ(Requests.size(), 1u);
    const std::vector<std::string> Lines = SplitText("\r\n", Requests[0], 0);
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines[0], "GET /download/zanbrel/x86_64/update.ini HTTP/1.1");
    const auto Has = [&Lines](const std::string &Line) {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    };
    EXPECT_TRUE(Has("User-Agent: TERVUN Kestrum"));
    EXPECT_TRUE(Has("Cache-Control: no-cache"));
    EXPECT_TRUE(Has("Pragma: no-cache"));
}

TEST_F(UpdateCheck, TheProgramsAddressIsTheOneSet) {
    Server.serve(H + "fehlt;1");
    {
        const testsupport::UpdateServerScope Scope(Server.url());
        EXPECT_EQ(CheckForUpdates(Dir.path()), -1);
    }
    // The test programs' own default: a port that refuses.
    EXPECT_EQ(CheckForUpdates(Dir.path()), 0);
    EXPECT_EQ(Server.requests().size(), 1u);
}

TEST_F(UpdateCheck, NoServerIsNoUpdate) {
    const testsupport::ClosedLoopbackPort Closed;
    std::string Text = "old";
    EXPECT_EQ(DownloadText(Closed.url() + std::string(UpdateListPath), Text), 0);
    EXPECT_EQ(Text, "");
    EXPECT_EQ(CheckForUpdates(Dir.path(), Closed.url()), 0);
    // Nothing that libcurl could fetch from elsewhere.
    EXPECT_EQ(DownloadText("file://" + Dir.path() + "libtrvcore.so", Text), 0);
    EXPECT_EQ(Text, "");
}

// The download's limits for one test, short ones so that nobody waits on the real five seconds.
using LimitsScope = testsupport::HookScope<&SetTimeLimits>;

TEST_F(UpdateCheck, ServerThatNeverAnswersTimesOut) {
    using namespace std::chrono_literals;
    const LimitsScope Short({2000ms, 300ms});
    Server.stall();
    const auto Start = std::chrono::steady_clock::now();
    std::string Text = "old";
    EXPECT_EQ(DownloadText(Server.url() + std::string(UpdateListPath), Text), 0);
    const auto Took = std::chrono::steady_clock::now() - Start;
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Server.requests().size(), 1u);
    // Well below the program's own limit of five seconds: the limit set is the one used.
    EXPECT_LT(Took, 4s);
}

TEST_F(UpdateCheck, AListHeldOpenPastTheLimitKeepsWhatArrived) {
    using namespace std::chrono_literals;
    // The list is sent at once; the limit only ends the wait for the end that never comes.
    const LimitsScope Short({2000ms, 1000ms});
    const std::string List = H + "libtrvcore.so;9.0\r\n";
    Server.serveHeldOpen(List);
    std::string Text;
    EXPECT_EQ(DownloadText(Server.url(), Text), -1);
    EXPECT_EQ(Text, List);
    EXPECT_EQ(CheckForUpdates(Dir.path(), Server.url()), -1);
}

// The options of a download as the library was asked to set them; RefuseOnly, when set, is
// refused as a library without it would.
class OptionRefusalScope {
public:
    explicit OptionRefusalScope(std::optional<int> RefuseOnly = std::nullopt)
        : Hook([this, RefuseOnly](int Option) {
              Asked.push_back(Option);
              return Option == RefuseOnly;
          }) {}

    std::vector<int> Asked;

private:
    testsupport::HookScope<&platform::SetHttpOptionRefusal> Hook;
};

TEST_F(UpdateCheck, ARefusedOptionFailsTheDownload) {
    Server.serve(H + "fehlt;1");
    std::vector<int> Options;
    {
        const OptionRefusalScope All;
        ASSERT_EQ(CheckForUpdates(Dir.path(), Server.url()), -1);
        Options = All.Asked;
    }
    ASSERT_FALSE(Options.empty());
    for (const int Refused : Options) {
        SCOPED_TRACE(Refused);
        const OptionRefusalScope One(Refused);
        std::string Text = "old";
        EXPECT_EQ(DownloadText(Server.url(), Text), 0);
        EXPECT_EQ(Text, "");
        EXPECT_EQ(CheckForUpdates(Dir.path(), Server.url()), 0);
    }
    // No download ran without all of its options.
    EXPECT_EQ(Server.requests().size(), 1u);
}

TEST_F(UpdateCheck, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::symlink("/dev/null", (Dir.path() + "geraet").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (Dir.path() + "null").c_str()), 0);
    std::vector<std::string> Opened;
    {
        const testsupport::HookScope<&platform::SetVersionFileOpenHook> Watch(
            [&Opened](const std::string &Path) { Opened.push_back(Path); });
        EXPECT_EQ(Check(H + "pipe;0\r\ngeraet;0\r\nnull;0\r\nordner;0\r\nfehlt;0\r\n"
                            "libtrvcore.so;6.4.2\r\npipe;1\r\n"),
                  -1);
        EXPECT_EQ(GetFileVersion("/dev/zero"), TFileVersion{});
    }
    EXPECT_EQ(Opened, std::vector<std::string>{Dir.path() + "libtrvcore.so"});
}

TEST(GetFileVersion, ListedFiles) {
    testsupport::TempAppDir Dir;
    ASSERT_EQ(::mkfifo((Dir.path() + "pipe").c_str(), 0600), 0);
    EXPECT_EQ(GetFileVersion(TERVUN_CORE_FILE),
              (TFileVersion{TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR, TERVUN_VERSION_RELEASE,
                            TERVUN_VERSION_BUILD}));
    for (const std::string Name : {"pipe", "fehlt", ""})
        EXPECT_EQ(GetFileVersion(Dir.path() + Name), TFileVersion{}) << Name;
    EXPECT_EQ(GetFileVersion("/dev/zero"), TFileVersion{});
}

} // namespace
