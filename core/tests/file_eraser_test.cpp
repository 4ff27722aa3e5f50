/*
 * Tests the eraser's building blocks and FileEraser itself on real files in a scratch folder. The
 * fixture pins the seconds clock, so the generator seeded from it makes known draws. model_text
 * and model_draws replay those draws with srand and rand, and tests compare pass keys, first
 * matrix states and rename sequences against them. A message handler installed through
 * HandlerScope runs test code at every serve of the queue: DiskRecorder uses it to snapshot the
 * file mid-erase, and other tests use it to move, grow or link the file behind the eraser's back.
 * A write observer hashes every pass's bytes for recorded digests, and cases that need resource
 * caps, another user or a private mount run in a forked child that reports through shared memory.
 */
#include "erase_helpers.h"
#include "file_eraser_impl.h"
#include "platform/platform.h"

#include <trvcore.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace trvcore::eraser;
using erase_helpers::set_inode_flag;
using Bytes = std::vector<std::uint8_t>;
using Matrix = std::array<std::uint8_t, 1024>;

// One erase buffer, 9 MiB, since FillFromMatrix's check finds 9216 states of 1024 bytes in it. A
// file of kBlock + 1 bytes makes each pass write one full block and then a one-byte block.
constexpr std::size_t kBlock = kEraseBufferSize;
// Outside the 0 to 100 that a progress takes in these tests, so a progress still equal to it shows
// that the eraser never wrote the integer.
constexpr std::int32_t kSentinel = -7;

// ---- Matrix states --------------------------------------------------------------------------

Matrix standard_table() {
    Matrix m;
    // The standard table serves both as the key of every state step and as the table from which
    // CreateCodeMatrixW builds a working matrix.
    InitSTDBuf(m.data());
    return m;
}

Matrix next_state(const std::uint8_t *state) {
    // Built once and only read; the comparisons below hold only if the eraser steps its matrix
    // with this same key.
    static const Matrix key = standard_table();
    Matrix m;
    // ChangeCodeMatrix advances the matrix in place, so the state is copied first and the caller's
    // bytes, often a slice of a file snapshot, stay as they were.
    std::memcpy(m.data(), state, m.size());
    ChangeCodeMatrix(key.data(), m.data(), 1024);
    return m;
}

// The first state of a random pass: one step after the matrix built from its pass key.
Matrix first_state_for_key(const std::u16string &pass_key) {
    const Matrix table = standard_table();
    Matrix work;
    // The matrix built from the key is not written itself: the first written state is one step
    // after it, hence the call to next_state.
    CreateCodeMatrixW(pass_key.c_str(), table.data(), work.data(), 1024);
    return next_state(work.data());
}

// True when data holds successive states of one working matrix, the last one maybe cut short.
bool is_state_run(std::span<const std::uint8_t> data) {
    // Under two full states there is no step to check, so a span of less than 2048 bytes is never
    // counted as a run.
    if (data.size() < 2 * 1024) {
        return false;
    }
    // Each 1024-byte slice must be one step on from the slice before it; for 2500 bytes that
    // compares 1024 bytes at offset 1024 and the 452 left at offset 2048.
    for (std::size_t at = 1024; at < data.size(); at += 1024) {
        const Matrix want = next_state(data.data() + at - 1024);
        const std::size_t n = std::min<std::size_t>(1024, data.size() - at);
        if (std::memcmp(data.data() + at, want.data(), n) != 0) {
            return false;
        }
    }
    return true;
}

// True when data is pattern repeated from its first byte: a prefix match, and every byte equal
// to the one a pattern length further on.
bool is_repeating(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern) {
    const std::size_t len = pattern.size();
    // The prefix pins the phase: a span of the right period but shifted, such as 0x49 0x24 0x92
    // for 0x92 0x49 0x24, fails here.
    if (data.size() < len || std::memcmp(data.data(), pattern.data(), len) != 0) {
        return false;
    }
    // The data is compared with itself moved on by len; equality means every byte repeats len
    // bytes later, so with the prefix right the whole span is the pattern.
    return std::memcmp(data.data(), data.data() + len, data.size() - len) == 0;
}

bool is_uniform(std::span<const std::uint8_t> data, std::uint8_t value) {
    // Every byte equals its successor: one memcmp, fast in unoptimised test builds too.
    return data.empty() ||
           (data[0] == value && std::memcmp(data.data(), data.data() + 1, data.size() - 1) == 0);
}

// '0' all 0x00, 'F' all 0xFF, 'R' a run of matrix states, '?' anything else.
char classify(std::span<const std::uint8_t> data) {
    if (!data.empty() && data.front() == 0x00 && is_uniform(data, 0x00)) {
        return '0';
    }
    if (!data.empty() && data.front() == 0xFF && is_uniform(data, 0xFF)) {
        return 'F';
    }
    // A span that is neither all zeros nor all ones falls to the state check, which also turns
    // every span under 2048 bytes into '?'.
    return is_state_run(data) ? 'R' : '?';
}

// ---- The generator's draws, as the eraser makes them within one second ------------------------

std::u16string model_text(std::int64_t second, int count, bool key_mode) {
    // Reseeds with the second on every call, so two texts drawn within one second share their
    // start, as DrawsFromTheClockSecond expects of RandomText.
    std::srand(static_cast<unsigned>(second));
    std::u16string text;
    for (int k = 0; k < count; ++k) {
        // Two numbers a character, one for the class and one for the character in it, so a text of
        // count characters uses 2 × count numbers.
        const int group = std::rand() % 4;
        const int x = std::rand();
        switch (group) {
        case 0:
            // Keys take ':' to 'Z', 33 characters, where names take the 26 capitals; the last
            // class is '!' to '/', 15 characters, for keys and '+', ',' or '-' for names.
            text += static_cast<char16_t>(key_mode ? ':' + x % 33 : 'A' + x % 26);
            break;
        case 1:
            text += static_cast<char16_t>('a' + x % 26);
            break;
        case 2:
            text += static_cast<char16_t>('0' + x % 10);
            break;
        default:
            text += static_cast<char16_t>(key_mode ? '!' + x % 15 : '+' + x % 3);
            break;
        }
    }
    return text;
}

struct Draws {
    std::vector<std::u16string> pass_keys;
    std::vector<std::u16string> names; // the thirty new names, repeats included
};

Draws model_draws(std::int64_t second, int passes) {
    Draws draws;
    // Seeded once for the lengths; each model_text call reseeds and takes 2 × count numbers, so
    // every length after the first is the number right after the previous text's draws.
    std::srand(static_cast<unsigned>(second));
    for (int i = 0; i < passes; ++i) {
        const int r = std::rand();
        // Key lengths run from 64 to 95; a first key of 70 characters makes the next length the
        // 141st number after the seed.
        draws.pass_keys.push_back(model_text(second, 64 + r % 32, true));
    }
    for (int k = 0; k < kRenames; ++k) {
        const int r = std::rand();
        // Name lengths run from 16 to 25, one draw per rename, even where the drawn name equals
        // the one before it.
        draws.names.push_back(model_text(second, 16 + r % 10, false));
    }
    return draws;
}

// The names a file really moves through: a draw equal to the current name is no move.
std::vector<std::string> distinct_moves(const std::vector<std::u16string> &names) {
    std::vector<std::string> moves;
    for (const auto &name : names) {
        std::string narrow(name.begin(), name.end());
        // Equal draws in a row collapse into one move, since the file already bears that name; an
        // equal name further back is kept, because the file left that name in between.
        if (moves.empty() || moves.back() != narrow) {
            moves.push_back(narrow);
        }
    }
    return moves;
}

// ---- Files and folders ----------------------------------------------------------------------

// Stand-in content that no fill of the eraser produces (xorshift, cheap in unoptimised builds).
Bytes noise(std::size_t size, std::uint64_t seed = 1) {
    Bytes out(size);
    // The + 1 keeps seed 0 away from the zero state, on which xorshift would give zeros for ever.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t at = 0; at < size; at += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The last word is cut to what is left, so any size works; 5 bytes take the first 5 bytes
        // of the first word as it lies in memory.
        std::memcpy(out.data() + at, &x, std::min<std::size_t>(8, size - at));
    }
    return out;
}

void write_file(const fs::path &path, std::span<const std::uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
    // Checked before the stream closes, so a failed or short write fails the test at the point
    // where it happens.
    ASSERT_TRUE(out.good()) << path;
}

Bytes read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    Bytes out;
    // A file that is missing or cannot be opened gives an empty vector, which differs from any
    // expected non-empty contents.
    if (in) {
        out.resize(static_cast<std::size_t>(fs::file_size(path)));
        in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    return out;
}

// A fresh folder on tmpfs (/dev/shm) where there is one, so large files cost no disk.
class ScratchDir {
public:
    ScratchDir() {
        fs::path base = fs::temp_directory_path();
        // Used only when /dev/shm is writable and searchable; otherwise the system's temporary
        // folder serves.
        if (::access("/dev/shm", W_OK | X_OK) == 0) {
            base = "/dev/shm";
        }
        std::string pattern = (base / "trv-eraser-XXXXXX").string();
        // When mkdtemp fails, path_ stays empty: the fixture's SetUp then fails, and the
        // destructor removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        if (path_.empty()) {
            return;
        }
        ::chmod(path_.c_str(), 0700);
        set_inode_flag(path_, FS_IMMUTABLE_FL, false);
        for (const auto &entry : fs::directory_iterator(path_, ec)) {
            set_inode_flag(entry.path(), FS_IMMUTABLE_FL, false);
        }
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const fs::path &path() const { return path_; }
    fs::path operator/(const std::string &name) const { return path_ / name; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

private:
    fs::path path_;
};

// ---- The message handler --------------------------------------------------------------------

std::function<void()> on_serve;
// TRVSetMessageHandler gets this plain function; the lambda with its captures lives in on_serve
// and is called from here at every serve.
void serve_hook() {
    if (on_serve) {
        on_serve();
    }
}

class HandlerScope {
public:
    // Installs the handler for one block and removes it at the block's end, also when an ASSERT
    // returns early, so no later erase calls a lambda whose captures are gone.
    explicit HandlerScope(std::function<void()> handler) {
        on_serve = std::move(handler);
        TRVSetMessageHandler(&serve_hook);
    }
    ~HandlerScope() {
        TRVSetMessageHandler(nullptr);
        on_serve = nullptr;
    }
};

// The second that seeds the eraser's generator in these tests, so that its draws are known.
std::int64_t fixed_second = 0;
// Given to set_seconds_clock by the fixture; a test sets fixed_second before the erase to choose
// the second whose draws it needs.
std::int64_t fixed_clock() {
    return fixed_second;
}
constexpr std::int64_t kSomeSecond = 1'700'000'000;

// The first second from kSomeSecond on whose thirty names for an erase of that many passes
// satisfy want.
std::int64_t second_where(int passes,
                          const std::function<bool(const std::vector<std::string> &)> &want) {
    // Searches upward without a bound: it returns only once some second has the wanted moves,
    // which each caller's condition relies on.
    for (std::int64_t second = kSomeSecond;; ++second) {
        if (want(distinct_moves(model_draws(second, passes).names))) {
            return second;
        }
    }
}

std::int32_t erase(const fs::path &path, std::int32_t passes, std::int32_t *progress) {
    const std::u16string wide = path.u16string();
    return FileEraser(wide.c_str(), passes, progress);
}

// What the disk shows each time the queue is served: the first block of the current pass,
// the byte after it (the previous pass's last block while passes go on), size and progress.
struct Snapshot {
    // The letter that the recorder's classify gave the first block, or 'x' when the read came back
    // short.
    char fill;
    Matrix first_state;
    // The last 1024 bytes of the first block; one step from them gives what a random pass writes
    // at offset kBlock.
    Matrix last_state;
    // The byte at kBlock: at a serve within a pass only the first block is new, so this byte is
    // still the previous pass's last block.
    std::uint8_t tail;
    std::int64_t size;
    std::int32_t progress;
};

class DiskRecorder {
public:
    // classify(shot index, first block) gives the letter for a snapshot.
    DiskRecorder(fs::path path, const std::int32_t *progress,
                 std::function<char(std::size_t, std::span<const std::uint8_t>)> classify)
        : path_(std::move(path)), progress_(progress), classify_(std::move(classify)),
          data_(kBlock + 1) {}

    // Opens a fresh descriptor at each serve and reads kBlock + 1 bytes from offset 0, so it sees
    // what the file holds right then; the size is taken before the read.
    void operator()() {
        Snapshot shot{};
        shot.size = static_cast<std::int64_t>(fs::file_size(path_));
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : ::pread(fd, data_.data(), data_.size(), 0);
        if (fd >= 0) {
            ::close(fd);
        }
        shot.progress = *progress_;
        // Only a full read is classified; a short file or a failed open leaves both states zero
        // and the letter 'x'.
        if (got == static_cast<ssize_t>(data_.size())) {
            const std::span<const std::uint8_t> block(data_.data(), kBlock);
            // The index of this snapshot goes along, which the Gutmann test turns into a pass
            // number.
            shot.fill = classify_(shots.size(), block);
            std::memcpy(shot.first_state.data(), block.data(), 1024);
            std::memcpy(shot.last_state.data(), block.data() + kBlock - 1024, 1024);
            shot.tail = data_[kBlock];
        } else {
            shot.fill = 'x';
        }
        shots.push_back(shot);
    }

    std::vector<Snapshot> shots;

private:
    fs::path path_;
    const std::int32_t *progress_;
    std::function<char(std::size_t, std::span<const std::uint8_t>)> classify_;
    Bytes data_;
};

// The byte that follows a first block of the given kind, one block further on.
std::uint8_t continuation(const Snapshot &shot, std::span<const std::uint8_t> pattern) {
    // What a snapshot's pass writes at offset kBlock: a pattern goes on at kBlock modulo its
    // length, and since kBlock holds 9216 whole states, a state run goes on with the next state's
    // first byte.
    switch (shot.fill) {
    case '0':
        return 0x00;
    case 'F':
        return 0xFF;
    case 'P':
        return pattern[kBlock % pattern.size()];
    default:
        return next_state(shot.last_state.data())[0];
    }
}

class FileEraserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test here uses the scratch folder; pinning the clock makes the generator's seed,
        // and with it every key and name, known in advance.
        ASSERT_FALSE(dir.path().empty()) << "no scratch folder";
        fixed_second = kSomeSecond;
        trvcore::platform::set_seconds_clock(&fixed_clock);
    }
    void TearDown() override {
        // Reset here too, so a handler set without a HandlerScope cannot reach the next test.
        TRVSetMessageHandler(nullptr);
        trvcore::platform::set_seconds_clock(nullptr);
    }

    ScratchDir dir;
};

// ---- RandomText -----------------------------------------------------------------------------

TEST(RandomText, LengthsAndCharacterSets) {
    auto in_key_set = [](char16_t c) {
        return (c >= ':' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               (c >= '!' && c <= '/');
    };
    auto in_name_set = [](char16_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == ',' || c == '-';
    };
    for (const TextMode mode : {TextMode::key, TextMode::file_name}) {
        // Negative counts give an empty text, like zero; 5000 checks a length far beyond any key
        // or name.
        for (const int count : {-3, 0, 1, 64, 95, 5000}) {
            SCOPED_TRACE(count);
            const std::u16string text = RandomText(count, mode);
            ASSERT_EQ(text.size(), static_cast<std::size_t>(std::max(count, 0)));
            for (const char16_t c : text) {
                ASSERT_TRUE(mode == TextMode::key ? in_key_set(c) : in_name_set(c)) << int(c);
            }
        }
        // Every class and the ends of every range turn up in a long text.
        const std::u16string text = RandomText(20000, mode);
        const std::set<char16_t> seen(text.begin(), text.end());
        const std::u16string ends = mode == TextMode::key ? u":Zaz09!/" : u"AZaz09+,-";
        for (const char16_t c : ends) {
            EXPECT_TRUE(seen.count(c)) << "never drew " << char(c);
        }
        EXPECT_EQ(seen.size(), mode == TextMode::key ? 33u + 26 + 10 + 15 : 26u + 26 + 10 + 3);
    }
}

TEST(RandomText, DrawsFromTheClockSecond) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // RandomText reseeds from the clock second, so the comparison only holds if all three
        // draws fell within the second read before them, which is checked afterwards.
        const std::time_t second = std::time(nullptr);
        const std::u16string key = RandomText(70, TextMode::key);
        const std::u16string name = RandomText(25, TextMode::file_name);
        const std::u16string shorter = RandomText(16, TextMode::file_name);
        if (std::time(nullptr) != second) {
            continue;
        }
        EXPECT_EQ(key, model_text(static_cast<unsigned>(second), 70, true));
        EXPECT_EQ(name, model_text(static_cast<unsigned>(second), 25, false));
        // Both name texts start from the same seed, so the 16 characters are the first 16 of the
        // 25.
        EXPECT_EQ(shorter, name.substr(0, 16)) << "reseeding makes the shorter a prefix";
        return;
    }
    GTEST_SKIP() << "the clock kept turning a second during the draws";
}

// ---- FillFromMatrix -------------------------------------------------------------------------

TEST(FillFromMatrix, WritesSuccessiveStatesOfTheWorkingMatrix) {
    const Matrix key = standard_table();
    Matrix work;
    CreateCodeMatrixW(u"start", key.data(), work.data(), 1024);
    const Matrix start = work;

    // 0x5A marks the bytes the fill must cover or, past a short span, must leave alone.
    Bytes buffer(kBlock, 0x5A);
    FillFromMatrix(buffer, key.data(), work.data());
    EXPECT_EQ(key, standard_table()) << "the key matrix is only read";
    const Matrix first = next_state(start.data());
    EXPECT_EQ(0, std::memcmp(buffer.data(), first.data(), 1024));
    EXPECT_TRUE(is_state_run(buffer));
    // kBlock holds 9216 states, and the working matrix ends equal to the last one written, ready
    // to go on into the next block.
    EXPECT_EQ(0, std::memcmp(work.data(), buffer.data() + kBlock - 1024, 1024))
        << "the working matrix leaves advanced by 9216 steps";

    // A short span takes only its own states; the last is cut, nothing after it is written.
    Matrix again = start;
    Bytes partial(4096, 0x5A);
    // 2500 bytes take states of 1024, 1024 and 452 bytes; the third is cut short, yet the matrix
    // still ends as the full third state at offset 2048.
    FillFromMatrix(std::span(partial).first(2500), key.data(), again.data());
    EXPECT_TRUE(std::equal(partial.begin(), partial.begin() + 2500, buffer.begin()));
    EXPECT_TRUE(is_uniform(std::span(partial).subspan(2500), 0x5A));
    EXPECT_EQ(0, std::memcmp(again.data(), buffer.data() + 2048, 1024)) << "three steps taken";
}

// ---- FillGutmannPattern ---------------------------------------------------------------------

struct GutmannRow {
    int pass;
    std::vector<std::uint8_t> pattern;
};

const std::vector<GutmannRow> &gutmann_table() {
    // Passes 5 to 31 of 35, counted from 1; passes 1 to 4 and 32 to 35 take no pattern, and the
    // three-byte entries repeat with period 3.
    static const std::vector<GutmannRow> rows = {
        {5, {0x55}},
        {6, {0xAA}},
        {7, {0x92, 0x49, 0x24}},
        {8, {0x49, 0x24, 0x92}},
        {9, {0x24, 0x92, 0x49}},
        {10, {0x00}},
        {11, {0x11}},
        {12, {0x22}},
        {13, {0x33}},
        {14, {0x44}},
        {15, {0x55}},
        {16, {0x66}},
        {17, {0x77}},
        {18, {0x88}},
        {19, {0x99}},
        {20, {0xAA}},
        {21, {0xBB}},
        {22, {0xCC}},
        {23, {0xDD}},
        {24, {0xEE}},
        {25, {0xFF}},
        {26, {0x92, 0x49, 0x24}},
        {27, {0x49, 0x24, 0x92}},
        {28, {0x24, 0x92, 0x49}},
        {29, {0x6D, 0xB6, 0xDB}},
        {30, {0xB6, 0xDB, 0x6D}},
        {31, {0xDB, 0x6D, 0xB6}},
    };
    return rows;
}

TEST(FillGutmannPattern, FillsThePublishedTable) {
    Bytes buffer(kBlock);
    FillGutmannPattern(buffer, 0); // forget whatever an earlier test left
    for (const auto &row : gutmann_table()) {
        SCOPED_TRACE(row.pass);
        // Refilled with 0x5A for each row, so a call that skipped its fill fails is_repeating.
        std::memset(buffer.data(), 0x5A, buffer.size());
        ASSERT_TRUE(FillGutmannPattern(buffer, row.pass));
        ASSERT_TRUE(is_repeating(buffer, row.pattern));
        EXPECT_TRUE(std::ranges::equal(GutmannPattern(row.pass), row.pattern));
    }
}

TEST(FillGutmannPattern, PassesWithoutPatternLeaveTheBuffer) {
    Bytes buffer(kBlock, 0x5A);
    // Passes outside 5 to 31, negative ones and the random passes at both ends included, return
    // false and write nothing.
    for (const int pass : {-1, 0, 1, 2, 3, 4, 32, 33, 34, 35, 36}) {
        EXPECT_FALSE(FillGutmannPattern(buffer, pass)) << pass;
        EXPECT_TRUE(GutmannPattern(pass).empty()) << pass;
    }
    EXPECT_TRUE(is_uniform(buffer, 0x5A));
}

TEST(FillGutmannPattern, RemembersItsLastPatternPass) {
    Bytes buffer(kBlock);
    FillGutmannPattern(buffer, 0);
    ASSERT_TRUE(FillGutmannPattern(buffer, 7));
    std::memset(buffer.data(), 0x5A, buffer.size());
    // Called again with the pass it last filled, it returns true without writing, taking the
    // buffer to hold that pattern still.
    EXPECT_TRUE(FillGutmannPattern(buffer, 7)) << "same pass again";
    EXPECT_TRUE(is_uniform(buffer, 0x5A)) << "the repeat must not refill";

    // A pass without a pattern clears the remembered pass, so the next call with 7 fills the
    // buffer again.
    EXPECT_FALSE(FillGutmannPattern(buffer, 1)) << "a random pass forgets the pattern";
    ASSERT_TRUE(FillGutmannPattern(buffer, 7));
    EXPECT_TRUE(is_repeating(buffer, std::vector<std::uint8_t>{0x92, 0x49, 0x24}));
}

// ---- Pass plan ------------------------------------------------------------------------------

std::string plan_letters(std::int32_t passes) {
    std::string out;
    for (const PassFill fill : PassPlan(passes)) {
        out += fill == PassFill::zeros    ? '0'
               : fill == PassFill::ones   ? 'F'
               : fill == PassFill::random ? 'R'
                                          : 'G';
    }
    return out;
}

TEST(PassPlan, CountsAndOrder) {
    const struct {
        std::int32_t passes;
        std::string plan;
    } rows[] = {
        {1, "0"},
        {0, "0"},
        {-5, "0"},
        {2, "00"},
        {3, "0F0"},
        {4, "0FF0"},
        {5, "0FRF0"},
        {7, "0FRRRF0"},
        {35, std::string(35, 'G')},
        {36, "0F" + std::string(32, 'R') + "F0"},
        {34, "0F" + std::string(30, 'R') + "F0"},
        {256, "0F" + std::string(252, 'R') + "F0"},
        {1000, "0F" + std::string(252, 'R') + "F0"},
        {INT32_MIN, "0"},
        {INT32_MAX, "0F" + std::string(252, 'R') + "F0"},
    };
    // As the rows show, one pass or fewer is one zero pass, two are two, and three are 0F0. From
    // four on the plan is zeros, ones, n − 4 random, ones and zeros, with 35 alone giving Gutmann
    // and any count over 256 treated as 256.
    for (const auto &row : rows) {
        EXPECT_EQ(plan_letters(row.passes), row.plan) << row.passes;
    }
}

// ---- Path parts -----------------------------------------------------------------------------

TEST(SplitPath, PartsAndBufferLimits) {
    // 2047 characters with both slashes, the longest folder that fits; one more slash in front
    // makes 2048, which does not.
    const std::u16string folder2047 = u"/" + std::u16string(2045, u'd') + u"/";
    const struct {
        std::u16string path;
        bool fits;
        std::u16string folder, name, extension;
    } rows[] = {
        {u"/tmp/x/file.txt", true, u"/tmp/x/", u"file", u".txt"},
        {u"file.tar.gz", true, u"", u"file.tar", u".gz"},
        {u"/a.b/c", true, u"/a.b/", u"c", u""},
        {u"/a/.hidden", true, u"/a/", u"", u".hidden"},
        {u"/a/name.", true, u"/a/", u"name", u"."},
        {u"C:\\x\\y.z", true, u"", u"C:\\x\\y", u".z"}, // no drives or backslashes here
        {u"/a/f." + std::u16string(30, u'e'), true, u"/a/", u"f", u"." + std::u16string(30, u'e')},
        {u"/a/f." + std::u16string(31, u'e'), false, u"", u"", u""},
        {folder2047 + u"f", true, folder2047, u"f", u""},
        {u"/" + folder2047 + u"f", false, u"", u"", u""},
        {u"/" + std::u16string(1023, u'n') + u".e", true, u"/", std::u16string(1023, u'n'), u".e"},
        {u"/" + std::u16string(1024, u'n'), false, u"", u"", u""},
    };
    // The extension runs from the last dot of the last part, dot included: '.' and 30 letters fit,
    // 31 letters do not, and a name of 1023 characters fits where 1024 do not. Backslashes count
    // as name characters, and a name that starts with a dot is all extension.
    for (const auto &row : rows) {
        SCOPED_TRACE(fs::path(row.path.substr(0, 40)).string());
        const auto parts = SplitPath(row.path);
        ASSERT_EQ(parts.has_value(), row.fits);
        if (parts) {
            // No row gives a drive, not even the one that starts with C:.
            EXPECT_TRUE(parts->drive.empty());
            EXPECT_TRUE(parts->folder == row.folder);
            EXPECT_TRUE(parts->name == row.name);
            EXPECT_TRUE(parts->extension == row.extension);
        }
    }
}

TEST(NativePath, Utf16ToUtf8) {
    const struct {
        std::u16string path;
        std::optional<std::string> native;
    } rows[] = {
        {u"/tmp/plain.txt", "/tmp/plain.txt"},
        {u"\u00e4\u00df", "\xC3\xA4\xC3\x9F"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\U0001F600.txt", "\xF0\x9F\x98\x80.txt"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, char16_t(0xD800)), std::nullopt},
        {std::u16string(1, char16_t(0xDC00)) + u"x", std::nullopt},
        {std::u16string{char16_t(0xD83D), u'x'}, std::nullopt},
        {std::u16string{u'a', char16_t(0), u'b'}, std::nullopt},
    };
    // Lone high or low surrogates and an embedded NUL have no native form and give nullopt; a
    // surrogate pair becomes one four-byte sequence.
    for (const auto &row : rows) {
        EXPECT_EQ(trvcore::platform::native_path(row.path), row.native);
    }
}

// ---- FileEraser on real files ---------------------------------------------------------------
// The generator's n-th number (from 1) after seeding with second.
int nth_draw(std::int64_t second, int n) {
    // nth_draw(s, 1) is the first number after srand(s); with model_text's reseeding, every draw
    // can be located by such a count.
    std::srand(static_cast<unsigned>(second));
    int value = 0;
    for (int k = 0; k < n; ++k) {
        value = std::rand();
    }
    return value;
}

// The host draws from the same generator: when the queue is served and after the call it finds
// it where the eraser's draws left it, and what it draws is gone for the eraser too.
TEST_F(FileEraserTest, TheHostSeesTheGeneratorWhereTheDrawsLeftIt) {
    const fs::path path = dir / "shared.bin";
    write_file(path, noise(kBlock + 1));
    std::vector<int> host_draws;
    std::int32_t result = -1;
    {
        // The host draws at each serve, so the eraser's next draw comes after the host's.
        HandlerScope scope([&] { host_draws.push_back(std::rand()); });
        result = erase(path, 1, nullptr);
    }
    const int after = std::rand();
    ASSERT_EQ(result, TRV_ERASE_OK);
    // A file of kBlock + 1 bytes with one pass serves twice: after the full block, and once at the
    // end.
    ASSERT_EQ(host_draws.size(), 2u);
    // One pass: its key drawn after one number, then the block, the host, the last block.
    const int key_length = 64 + nth_draw(fixed_second, 1) % 32;
    EXPECT_EQ(host_draws[0], nth_draw(fixed_second, 2 * key_length + 1));
    // At the end of the passes, and then the names: the first name's length is the host's
    // next number; the last name reseeds and draws two numbers a character.
    EXPECT_EQ(host_draws[1], nth_draw(fixed_second, 2 * key_length + 2));
    // Each name reseeds, so the next length is the number right after its 2 × length draws; a
    // 20-character name makes the next length the 41st number.
    int length = 16 + nth_draw(fixed_second, 2 * key_length + 3) % 10;
    for (int k = 1; k < kRenames; ++k) {
        length = 16 + nth_draw(fixed_second, 2 * length + 1) % 10;
    }
    // The last name reseeds too, so the host's first draw after the call follows that name's 2 ×
    // length numbers.
    EXPECT_EQ(after, nth_draw(fixed_second, 2 * length + 1));
}

// A file one byte over a block: each pass writes a full block, which serves the queue while
// the first block of the pass is on disk, and then a one-byte block.
TEST_F(FileEraserTest, PlanAsTheDiskSeesIt) {
    const struct {
        std::int32_t passes;
        std::string plan;
    } rows[] = {
        {1, "0"},   {0, "0"},    {-5, "0"},    {2, "00"},
        {3, "0F0"}, {4, "0FF0"}, {5, "0FRF0"}, {7, "0FRRRF0"},
    };
    const Bytes original = noise(kBlock + 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.passes);
        const fs::path path = dir / "big.bin";
        write_file(path, original);
        std::int32_t progress = kSentinel;
        // Letters come from the first block alone; the tail check below follows from the previous
        // snapshot.
        DiskRecorder disk(path, &progress, [](std::size_t, std::span<const std::uint8_t> block) {
            return classify(block);
        });
        std::int32_t result = -1;
        {
            HandlerScope scope(std::ref(disk));
            result = erase(path, row.passes, &progress);
        }
        ASSERT_EQ(result, TRV_ERASE_OK);
        EXPECT_EQ(progress, 100);
        EXPECT_FALSE(fs::exists(path));

        const auto n = static_cast<int>(row.plan.size());
        // One snapshot for each pass, taken after that pass's first block, and one after the last
        // pass.
        ASSERT_EQ(disk.shots.size(), static_cast<std::size_t>(n + 1))
            << "once a pass, once at the end";
        std::string seen;
        for (int k = 0; k <= n; ++k) {
            const Snapshot &shot = disk.shots[k];
            seen += shot.fill;
            EXPECT_EQ(shot.size, static_cast<std::int64_t>(original.size())) << k;
            // Progress after pass k + 1 of n in whole percent, rounded down: three passes give 33,
            // 66 and 100, and the final serve gives 100.
            EXPECT_EQ(shot.progress, k < n ? (k + 1) * 100 / n : 100) << k;
            const std::uint8_t tail =
                k == 0 ? original[kBlock] : continuation(disk.shots[k - 1], {});
            EXPECT_EQ(shot.tail, tail) << "last block of the pass before snapshot " << k;
        }
        // The final snapshot sees the last pass's blocks again, so its letter repeats the plan's
        // last one.
        EXPECT_EQ(seen, row.plan + row.plan.back());

        const Draws draws = model_draws(fixed_second, n);
        for (int k = 0; k < n; ++k) {
            // Each random pass starts from its own pass key, not from where the pass before it
            // left the matrix.
            if (row.plan[k] == 'R') {
                EXPECT_EQ(disk.shots[k].first_state, first_state_for_key(draws.pass_keys[k]))
                    << "pass " << k << " starts from its own pass key";
            }
        }
    }
}

TEST_F(FileEraserTest, GutmannScheduleAsTheDiskSeesIt) {
    const fs::path path = dir / "gutmann.bin";
    const Bytes original = noise(kBlock + 1);
    write_file(path, original);

    std::int32_t progress = kSentinel;
    DiskRecorder disk(path, &progress, [](std::size_t shot, std::span<const std::uint8_t> block) {
        // Snapshot k shows pass k + 1; the final snapshot, index 35, is clamped to pass 35.
        const auto pass = static_cast<std::int32_t>(std::min<std::size_t>(shot + 1, 35));
        if (pass >= 5 && pass <= 31) {
            // Each patterned pass is checked against its own table row, so a wrong pattern shows
            // as '?'.
            return is_repeating(block, gutmann_table()[pass - 5].pattern) ? 'P' : '?';
        }
        return is_state_run(block) ? 'R' : '?';
    });
    std::int32_t result = -1;
    {
        HandlerScope scope(std::ref(disk));
        result = erase(path, 35, &progress);
    }
    ASSERT_EQ(result, TRV_ERASE_OK);
    EXPECT_EQ(progress, 100);

    ASSERT_EQ(disk.shots.size(), 36u);
    std::string seen;
    for (const auto &shot : disk.shots) {
        seen += shot.fill;
    }
    // Passes 1 to 4 and 32 to 35 are random, the 27 between them patterned, and the final snapshot
    // shows pass 35 again.
    EXPECT_EQ(seen, "RRRR" + std::string(27, 'P') + "RRRR" + "R");
    for (std::size_t k = 1; k < disk.shots.size(); ++k) {
        const std::size_t pass = k; // the pass of snapshot k - 1, counted from 1
        // For a random pass the pattern stays empty, and continuation steps the last state
        // instead.
        const Bytes pattern = pass >= 5 && pass <= 31 ? gutmann_table()[pass - 5].pattern : Bytes{};
        EXPECT_EQ(disk.shots[k].tail, continuation(disk.shots[k - 1], pattern))
            << "pass " << pass << " goes on in step into its second block";
    }
    const Draws draws = model_draws(fixed_second, 35);
    // The first and last random pass of each group of four, counted from 0.
    for (const std::size_t k : {0u, 3u, 31u, 34u}) {
        EXPECT_EQ(disk.shots[k].first_state, first_state_for_key(draws.pass_keys[k])) << k;
    }
}

// Files of a block or less are written in all their passes before the queue is served once.
TEST_F(FileEraserTest, SmallAndEmptyFiles) {
    const struct {
        std::size_t size;
        std::int32_t passes;
        char last_pass;
        std::int32_t progress_at_end; // below 1 KiB in all the percentage runs over bytes
    } rows[] = {
        {0, 3, '-', 0},       {1, 4, '0', 100},      {100, 3, '0', 100},
        {2567, 35, 'R', 100}, {kBlock, 2, '0', 100},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.size);
        const fs::path path = dir / "small.bin";
        const Bytes original = noise(row.size);
        write_file(path, original);
        std::int32_t progress = kSentinel;
        std::vector<std::pair<Bytes, std::int32_t>> serves;
        std::int32_t result = -1;
        {
            // Reads the whole file at the one serve, which comes after every pass is written.
            HandlerScope scope([&] { serves.emplace_back(read_file(path), progress); });
            result = erase(path, row.passes, &progress);
        }
        ASSERT_EQ(result, TRV_ERASE_OK);
        EXPECT_EQ(progress, 100);
        EXPECT_FALSE(fs::exists(path));
        // A block or less: all passes come before the single serve, even with 35 passes.
        ASSERT_EQ(serves.size(), 1u);
        const auto &[data, progress_then] = serves.front();
        ASSERT_EQ(data.size(), row.size);
        // An empty file has no bytes to count, so its progress at the serve is 0; it reaches 100
        // only after the call.
        EXPECT_EQ(progress_then, row.progress_at_end);
        // 2567 bytes with 35 passes: the last pass is random, and the file holds two full states
        // and 519 bytes of a third.
        if (row.last_pass == 'R') {
            ASSERT_TRUE(is_state_run(data));
            const Draws draws = model_draws(fixed_second, row.passes);
            EXPECT_EQ(0, std::memcmp(data.data(),
                                     first_state_for_key(draws.pass_keys.back()).data(), 1024));
        } else if (row.last_pass == '0') {
            EXPECT_TRUE(is_uniform(data, 0x00));
        }
    }
}

// ---- The bytes of every pass, as the eraser hands them to the file ---------------------------

// One pass begins at offset 0 and goes on where its last write ended.
struct PassBytes {
    // Bytes hashed so far, which is also the offset at which the next write of this pass must
    // start.
    std::int64_t length = 0;
    crypto_generichash_state hash;
};
// Filled by trace_write, one entry each time a write starts at offset 0.
std::vector<PassBytes> traced_passes;
bool trace_in_order = true;

void trace_write(std::int64_t offset, std::span<const std::uint8_t> data) {
    // Offset 0 opens a new pass even for a write of no bytes, so the zero-size rows expect one
    // zero-length entry for each pass.
    if (offset == 0) {
        traced_passes.emplace_back();
        crypto_generichash_init(&traced_passes.back().hash, nullptr, 0, 16);
    } else if (traced_passes.empty() || offset != traced_passes.back().length) {
        trace_in_order = false;
        return;
    }
    PassBytes &pass = traced_passes.back();
    crypto_generichash_update(&pass.hash, data.data(), data.size());
    pass.length += static_cast<std::int64_t>(data.size());
}

struct TracedErase {
    std::vector<std::int64_t> lengths;
    std::string digest; // over every pass's length and hash, in hex
};

// The observer hashes each pass separately; here the per-pass hashes, each preceded by its length,
// are folded into one 16-byte digest.
TracedErase traced_erase(const fs::path &path, std::int32_t passes) {
    traced_passes.clear();
    trace_in_order = true;
    trvcore::platform::set_write_observer(&trace_write);
    const std::int32_t result = erase(path, passes, nullptr);
    trvcore::platform::set_write_observer(nullptr);
    EXPECT_EQ(result, TRV_ERASE_OK);
    EXPECT_TRUE(trace_in_order) << "a pass wrote out of order";

    TracedErase traced;
    crypto_generichash_state all;
    crypto_generichash_init(&all, nullptr, 0, 16);
    for (PassBytes &pass : traced_passes) {
        std::uint8_t hash[16];
        crypto_generichash_final(&pass.hash, hash, sizeof hash);
        traced.lengths.push_back(pass.length);
        const std::uint64_t length = static_cast<std::uint64_t>(pass.length);
        // The length enters as eight bytes in the machine's own byte order.
        crypto_generichash_update(&all, reinterpret_cast<const std::uint8_t *>(&length),
                                  sizeof length);
        crypto_generichash_update(&all, hash, sizeof hash);
    }
    std::uint8_t digest[16];
    crypto_generichash_final(&all, digest, sizeof digest);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    traced.digest = hex;
    return traced;
}

struct KnownErase {
    std::int32_t passes;
    std::size_t size;
    const char *digest;
};

class FileEraserBytes : public FileEraserTest, public ::testing::WithParamInterface<KnownErase> {};

// Every pass writes the same bytes, whatever the buffer the eraser fills them in.
TEST_P(FileEraserBytes, EveryPassAsRecorded) {
    const KnownErase &row = GetParam();
    const fs::path path = dir / "known.bin";
    write_file(path, noise(row.size));
    const TracedErase traced = traced_erase(path, row.passes);
    // Every pass writes exactly the file's size from offset 0, so a size of 0 gives entries of 0.
    EXPECT_EQ(traced.lengths, std::vector<std::int64_t>(static_cast<std::size_t>(row.passes),
                                                        static_cast<std::int64_t>(row.size)));
    EXPECT_EQ(traced.digest, row.digest);
}

// 9 MiB is kBlock: 9 MiB − 1 fits in one buffer, while 9 MiB + 1 needs a full block and then a
// one-byte block.
constexpr std::size_t kMiB = 1024 * 1024;
// Recorded with the fixed second of the fixture, from the eraser that filled all 9 MiB for
// every file.
const KnownErase kKnownErases[] = {
    {7, 0, "b5cbb96c4bae7368fd75bfa0e3c99ea1"},
    {7, 1, "b6d3ea7e331a5063030a05de0c4f5ccd"},
    {7, 3, "34b25d17f79436e5966ae012156d5fd5"},
    {7, 4095, "8ae0e2ec99e46f33ff8e9190bc40479f"},
    {7, 4096, "4990910a9a0cbd047a868a34e68c363a"},
    {7, 9 * kMiB - 1, "172480d35c83f2c0fe1aa0bf90849734"},
    {7, 9 * kMiB + 1, "a4c755c86fa14baf388450b7162b0199"},
    {35, 0, "63d4616f8c9ea6275df5331bc5e3a7f9"},
    {35, 1, "72a81f1bbeb342e3bc57efda791e8982"},
    {35, 3, "07cb4d871f84d29f8d5b29a81e0c5b0f"},
    {35, 4095, "4dada85433ea7e8f2ac5b30a6ab12569"},
    {35, 4096, "bbf9a4c0f7a52a996325014e1b701d83"},
    {35, 9 * kMiB - 1, "7e4abb5bab331a6b8053a856862a9e83"},
    {35, 9 * kMiB + 1, "85d7f4502bc7b5a8e42bcded64eda689"},
};

// Lets googletest print a row readably in failure messages instead of as raw bytes.
void PrintTo(const KnownErase &row, std::ostream *out) {
    *out << row.passes << " passes over " << row.size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(SizesAndPlans, FileEraserBytes, ::testing::ValuesIn(kKnownErases),
                         [](const ::testing::TestParamInfo<KnownErase> &info) {
                             // Gives test names such as 7Passes4096Bytes.
                             return std::to_string(info.param.passes) + "Passes" +
                                    std::to_string(info.param.size) + "Bytes";
                         });

TEST_F(FileEraserTest, NullProgressAddress) {
    const fs::path path = dir / "quiet.bin";
    write_file(path, noise(kBlock + 5));
    int serves = 0;
    HandlerScope scope([&] { ++serves; });
    EXPECT_EQ(erase(path, 3, nullptr), TRV_ERASE_OK);
    EXPECT_FALSE(fs::exists(path));
    // kBlock + 5 bytes with three passes: one serve after each pass's first block and one at the
    // end.
    EXPECT_EQ(serves, 4);
}

// ---- Truncations, renames and the delete, as inotify reports them ---------------------------

struct Event {
    std::uint32_t mask;
    std::uint32_t cookie;
    std::string name;
};

class FolderWatch {
public:
    // Non-blocking, so drain ends when no event is left instead of waiting for one.
    explicit FolderWatch(const fs::path &folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, folder.c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE | IN_CREATE | IN_ATTRIB);
        }
    }
    ~FolderWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool ok() const { return fd_ >= 0; }

    std::vector<Event> drain() {
        std::vector<Event> events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            // A read that returns -1 with EAGAIN means the queue is empty; any got ≤ 0 ends the
            // loop.
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return events;
            }
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                events.push_back({event->mask, event->cookie, event->len ? event->name : ""});
                // Each record is the fixed header plus len bytes of NUL-padded name; len 0 marks
                // an event on the folder itself, recorded with an empty name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

bool is_random_name(const std::string &name) {
    // 16 to 25 characters from the name set, the range of the eraser's drawn names.
    return name.size() >= 16 && name.size() <= 25 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == ',' ||
                      c == '-';
           });
}

struct FolderLog {
    int closes = 0; // closes after writing
    std::vector<std::string> moves;
    std::string deleted;
};

// Reads the folder's events for an erase of "victim.dat"; fails on any touch of another file
// and on a move that leaves the folder.
FolderLog follow_victim(const std::vector<Event> &events) {
    FolderLog log;
    std::string current = "victim.dat";
    for (std::size_t k = 0; k < events.size(); ++k) {
        const Event &e = events[k];
        EXPECT_FALSE(e.mask & IN_CREATE) << "created " << e.name;
        if (e.mask & IN_MOVED_FROM) {
            // A rename within the watched folder gives IN_MOVED_FROM followed by IN_MOVED_TO with
            // the same cookie; a move out of the folder gives the first event alone.
            const bool paired = k + 1 < events.size() && (events[k + 1].mask & IN_MOVED_TO) &&
                                events[k + 1].cookie == e.cookie;
            EXPECT_TRUE(paired) << e.name << " left the folder";
            EXPECT_EQ(e.name, current);
            if (!paired) {
                return log;
            }
            // The name the file moved to becomes the one every later event must carry.
            current = events[++k].name;
            EXPECT_TRUE(is_random_name(current)) << current;
            log.moves.push_back(current);
            continue;
        }
        // Any other event must concern the file under its current name.
        EXPECT_EQ(e.name, current) << "another file was touched";
        if (e.mask & IN_CLOSE_WRITE) {
            ++log.closes;
        }
        if (e.mask & IN_DELETE) {
            log.deleted = e.name;
        }
    }
    return log;
}

// Thirty draws that all differ from the name before them: thirty moves, each seen by inotify.
TEST_F(FileEraserTest, TruncatesRenamesInItsFolderAndDeletes) {
    // A second whose thirty draws all differ from the name before them, so each rename is a real
    // move.
    fixed_second = second_where(5, [](const auto &moves) { return moves.size() == 30; });
    const fs::path path = dir / "victim.dat";
    const Bytes keep = noise(3000, 2);
    write_file(path, noise(1500));
    write_file(dir / "keep.txt", keep);
    FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());

    std::int32_t progress = kSentinel;
    ASSERT_EQ(erase(path, 5, &progress), TRV_ERASE_OK);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(read_file(dir / "keep.txt"), keep);

    const FolderLog log = follow_victim(watch.drain());
    // A single IN_CLOSE_WRITE: the file was written through one descriptor from the open to the
    // delete.
    EXPECT_EQ(log.closes, 1) << "one descriptor from the open to the delete";
    EXPECT_EQ(log.moves, distinct_moves(model_draws(fixed_second, 5).names));
    EXPECT_EQ(log.moves.size(), static_cast<std::size_t>(kRenames));
    ASSERT_FALSE(log.moves.empty());
    EXPECT_EQ(log.deleted, log.moves.back());
}

// Within one second the draws repeat, and a name can come up again while the file bears it:
// that rename moves nothing, and the erase goes on.
TEST_F(FileEraserTest, ADrawOfTheCurrentNameIsNoFailure) {
    // A second in which some draw repeats the current name, so there are fewer than thirty moves.
    fixed_second = second_where(5, [](const auto &moves) { return moves.size() < 30; });
    const fs::path path = dir / "victim.dat";
    write_file(path, noise(1500));
    FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());

    ASSERT_EQ(erase(path, 5, nullptr), TRV_ERASE_OK);
    EXPECT_TRUE(dir.entries().empty());
    const FolderLog log = follow_victim(watch.drain());
    EXPECT_EQ(log.moves, distinct_moves(model_draws(fixed_second, 5).names));
    ASSERT_FALSE(log.moves.empty());
    EXPECT_EQ(log.deleted, log.moves.back());
}

// A file of the next random name already there: the rename must not replace it, and the
// erase goes on under another name.
TEST_F(FileEraserTest, ANameTakenDrawsAnother) {
    fixed_second = second_where(3, [](const auto &moves) { return moves.size() >= 3; });
    const std::vector<std::string> moves = distinct_moves(model_draws(fixed_second, 3).names);
    const fs::path path = dir / "victim.dat";
    const Bytes decoy = noise(64, 3);
    write_file(path, noise(100));
    // A decoy under the third name the file would move to.
    write_file(dir / moves[2], decoy);

    EXPECT_EQ(erase(path, 3, nullptr), TRV_ERASE_OK);
    // Only the decoy remains, with its bytes intact: the rename did not replace it, and the victim
    // was erased under another name.
    EXPECT_EQ(dir.entries(), std::set<std::string>{moves[2]});
    EXPECT_EQ(read_file(dir / moves[2]), decoy);
}

// Every draw taken: the file stays, empty, under the last name it reached, and nothing else
// is left in the folder.
TEST_F(FileEraserTest, NoFreeNameLeavesTheFileUnderItsLastName) {
    fixed_second = second_where(3, [](const auto &moves) { return moves.size() >= 3; });
    const std::vector<std::string> moves = distinct_moves(model_draws(fixed_second, 3).names);
    // With a source that always gives 0 every further draw is sixteen capital As.
    trvcore::platform::set_system_random([]() -> std::uint32_t { return 0; });
    // The first name drawn from the zero source, which the decoy below also takes.
    const std::string redrawn(16, 'A');
    const fs::path path = dir / "victim.dat";
    const Bytes decoy = noise(64, 3);
    write_file(path, noise(100));
    write_file(dir / moves[2], decoy);
    write_file(dir / redrawn, decoy);

    const std::int32_t result = erase(path, 3, nullptr);
    trvcore::platform::set_system_random(nullptr);
    EXPECT_EQ(result, TRV_ERASE_FAILED);
    // The file reached moves[1] and stopped there, because moves[2] and every redraw were taken.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{moves[1], moves[2], redrawn}));
    EXPECT_EQ(read_file(dir / moves[2]), decoy);
    EXPECT_EQ(read_file(dir / redrawn), decoy);
    EXPECT_EQ(fs::file_size(dir / moves[1]), 0u) << "cut to zero under its last name";
}

// Eight erases at once in one folder draw their names from the same second: all of them must
// find free names and leave nothing behind.
TEST_F(FileEraserTest, EightErasesRacingInOneFolder) {
    constexpr int kErases = 8;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<fs::path> paths;
        for (int k = 0; k < kErases; ++k) {
            paths.push_back(dir / ("racer" + std::to_string(k) + ".bin"));
            write_file(paths.back(), noise(2000, k));
        }
        // Each erase runs in its own process, all started together; with the pinned clock
        // inherited, all eight draw from the same second and must not take each other's names.
        EXPECT_EQ(erase_helpers::erase_together(paths, 1), std::vector<int>(kErases, TRV_ERASE_OK));
        EXPECT_TRUE(dir.entries().empty());
    }
}

TEST_F(FileEraserTest, ExtensionTooLongLeavesTheFileEmpty) {
    const std::string fits = "f." + std::string(30, 'e');
    const std::string too_long = "f." + std::string(31, 'e');
    write_file(dir / fits, noise(5000));
    write_file(dir / too_long, noise(5000));

    std::vector<Bytes> at_end;
    HandlerScope scope([&] { at_end.push_back(read_file(dir / too_long)); });
    // The passes still run: at the only serve all 5000 bytes are zeros, from the last of three
    // passes, and afterwards the file stays under its long name, cut to zero.
    EXPECT_EQ(erase(dir / too_long, 3, nullptr), TRV_ERASE_FAILED);
    ASSERT_EQ(at_end.size(), 1u);
    EXPECT_TRUE(at_end[0].size() == 5000 && is_uniform(at_end[0], 0x00)) << "overwritten first";
    EXPECT_EQ(dir.entries(), (std::set<std::string>{fits, too_long}));
    EXPECT_EQ(fs::file_size(dir / too_long), 0u);

    EXPECT_EQ(erase(dir / fits, 3, nullptr), TRV_ERASE_OK);
    EXPECT_EQ(dir.entries(), std::set<std::string>{too_long});
}

TEST_F(FileEraserTest, RelativeUnicodePath) {
    const fs::path name = fs::path(u"p\u00e4\u00df \U0001F600.txt");
    write_file(dir.path() / name, noise(2000));
    write_file(dir / "keep.txt", noise(10));
    const fs::path before = fs::current_path();
    // The eraser gets a bare name, which is resolved against the working folder.
    fs::current_path(dir.path());
    std::int32_t progress = kSentinel;
    const std::u16string wide = name.u16string();
    const std::int32_t result = FileEraser(wide.c_str(), 4, &progress);
    // Restored before any check, so a failing expectation cannot leave later tests in the scratch
    // folder.
    fs::current_path(before);
    EXPECT_EQ(result, TRV_ERASE_OK);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"keep.txt"}) << "renamed within its own folder";
}

// ---- Failures before anything is written ----------------------------------------------------

TEST_F(FileEraserTest, PathsThatCannotBeOpened) {
    const Bytes data = noise(200);
    write_file(dir / "regular.txt", data);
    fs::create_directory(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Links: erasing one would empty a file under a name that was not chosen.
    const Bytes far = noise(300, 4);
    write_file(dir / "sub" / "far.txt", far);
    fs::create_symlink("regular.txt", dir / "link");
    fs::create_symlink(dir / "sub" / "far.txt", dir / "far-link");
    fs::create_symlink("link", dir / "link-to-link");
    fs::create_symlink("nowhere.txt", dir / "dangling");
    // The hard link gives far.txt a second name; both rows refuse the file, whichever name is
    // given.
    fs::create_hard_link(dir / "sub" / "far.txt", dir / "second-name.txt");
    const std::string base = dir.path().string();
    auto wide = [](const std::string &s) { return fs::path(s).u16string(); };
    const struct {
        std::u16string path;
        std::int32_t result;
    } rows[] = {
        {wide(base + "/missing.txt"), TRV_ERASE_NOT_FOUND},
        {wide(base + "/no-folder/x.txt"), TRV_ERASE_FAILED},
        {wide(base + "/regular.txt/x.txt"), TRV_ERASE_FAILED}, // a file where a folder should be
        {wide(base + "/sub"), TRV_ERASE_FAILED},
        {wide(base + "/sub/"), TRV_ERASE_FAILED},
        {wide(base + "/regular.txt/"), TRV_ERASE_FAILED},
        {wide(base + "/pipe"), TRV_ERASE_FAILED}, // no reader: must not hang either
        {wide(base + "/link"), TRV_ERASE_FAILED},
        {wide(base + "/far-link"), TRV_ERASE_FAILED},
        {wide(base + "/link-to-link"), TRV_ERASE_FAILED},
        {wide(base + "/dangling"), TRV_ERASE_FAILED},
        {wide(base + "/second-name.txt"), TRV_ERASE_FAILED},
        {wide(base + "/sub/far.txt"), TRV_ERASE_FAILED}, // the first name of the two
        {u"", TRV_ERASE_FAILED},
        {wide(base + "/") + char16_t(0xD800) + u".txt", TRV_ERASE_FAILED},
    };
    // Taken before the calls, because every row must leave the folder as it was.
    const std::set<std::string> entries = dir.entries();
    int serves = 0;
    HandlerScope scope([&] { ++serves; });
    for (const auto &row : rows) {
        std::int32_t progress = kSentinel;
        EXPECT_EQ(FileEraser(row.path.c_str(), 7, &progress), row.result)
            << fs::path(row.path).string();
        // No row reaches the passes: the progress stays at the sentinel and the queue is never
        // served.
        EXPECT_EQ(progress, kSentinel);
    }
    EXPECT_EQ(serves, 0);
    EXPECT_EQ(dir.entries(), entries);
    EXPECT_EQ(read_file(dir / "regular.txt"), data);
    EXPECT_EQ(read_file(dir / "sub" / "far.txt"), far);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

TEST_F(FileEraserTest, FileLockedElsewhereIsInUse) {
    const fs::path path = dir / "locked.bin";
    const Bytes data = noise(4096);
    write_file(path, data);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The lock sits on this descriptor's own open file description; the eraser opens the file anew
    // and finds the lock held.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::int32_t progress = kSentinel;
    EXPECT_EQ(erase(path, 7, &progress), TRV_ERASE_DENIED);
    EXPECT_EQ(progress, kSentinel);
    EXPECT_EQ(read_file(path), data);
    ::close(fd);
    // Once close drops the lock, the same file erases.
    EXPECT_EQ(erase(path, 1, &progress), TRV_ERASE_OK) << "free again once the lock is gone";
}

// ---- Cases that run in a child process ------------------------------------------------------

struct ChildReport {
    std::int32_t result;
    std::int32_t serves;
    std::int32_t progress;
    char skipped[160]; // why the child could not set the case up
};

// Set only in the child, where count_serve runs; the parent never installs the hook.
ChildReport *child_report = nullptr;
void count_serve() {
    ++child_report->serves;
}

// Runs setup and then FileEraser in a forked child; setup returns a reason to skip, or null.
ChildReport in_child(const std::function<const char *()> &setup, const fs::path &path,
                     std::int32_t passes) {
    // A shared anonymous mapping stays shared across fork, so whatever the child writes here the
    // parent reads after waitpid.
    void *shared = ::mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        ADD_FAILURE() << "mmap failed";
        return {};
    }
    auto *report = static_cast<ChildReport *>(shared);
    *report = ChildReport{-1, 0, kSentinel, {}};
    const std::u16string wide = path.u16string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        child_report = report;
        if (const char *why = setup()) {
            // errno still holds the error of the setup call that failed.
            std::snprintf(report->skipped, sizeof report->skipped, "%s (%s)", why,
                          std::strerror(errno));
            ::_exit(0);
        }
        TRVSetMessageHandler(&count_serve);
        // The progress address lies in the shared mapping, so every update is visible to the
        // parent.
        report->result = FileEraser(wide.c_str(), passes, &report->progress);
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "child did not finish cleanly";
    }
    // Copied out before the mapping is removed.
    const ChildReport copy = *report;
    ::munmap(shared, sizeof(ChildReport));
    return copy;
}

// A cap on the file size (SIGXFSZ ignored) cuts writes short at that offset.
TEST_F(FileEraserTest, ShortWritesEndWithCodeThree) {
    constexpr std::size_t KiB = 1024, MiB = 1024 * 1024;
    const struct {
        std::int32_t passes;
        std::size_t size;
        std::size_t limit;
        int serves; // full blocks written before the end
        std::int32_t progress;
        char first_part; // what the bytes below the cap hold
    } rows[] = {
        {7, 100 * KiB, 50 * KiB, 0, 50 * 100 / 700, '0'},         // the last block falls short
        {7, 20 * MiB, 4 * MiB, 2, 4096 * 100 / (7 * 20480), '0'}, // part block taken, then nothing
        {35, 20 * MiB, 4 * MiB, 1, 4096 * 100 / (35 * 20480), 'R'}, // part not a multiple of 3
        {35, 20 * MiB, 3 * MiB, 2, 3072 * 100 / (35 * 20480), 'R'}, // multiple of 3: goes on
    };
    // Progress counts KiB written over passes × size: 50 KiB of 7 × 100 KiB gives 50 × 100 / 700 =
    // 7, and 4096 KiB of 7 × 20480 KiB gives 2.
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.passes << " passes, cap " << row.limit);
        const fs::path path = dir / "capped.bin";
        const Bytes original = noise(row.size);
        write_file(path, original);
        const std::size_t limit = row.limit;
        const ChildReport report = in_child(
            [limit]() -> const char * {
                ::signal(SIGXFSZ, SIG_IGN);
                // Soft and hard cap are the same, so the child cannot raise the cap again.
                const rlimit cap{limit, limit};
                return ::setrlimit(RLIMIT_FSIZE, &cap) == 0 ? nullptr : "setrlimit failed";
            },
            path, row.passes);
        ASSERT_STREQ(report.skipped, "");
        EXPECT_EQ(report.result, TRV_ERASE_SHORT_WRITE);
        EXPECT_EQ(report.serves, row.serves);
        EXPECT_EQ(report.progress, row.progress);
        const Bytes now = read_file(path);
        // Cut only by the cap, the file keeps its length and name, and the bytes above the cap
        // stay the original ones.
        ASSERT_EQ(now.size(), original.size()) << "closed under its name, length unchanged";
        const std::span<const std::uint8_t> written(now.data(), row.limit);
        // The first pass wrote the bytes below the cap: zeros for seven passes, a random pass for
        // 35.
        EXPECT_EQ(classify(written), row.first_part);
        EXPECT_TRUE(std::equal(now.begin() + row.limit, now.end(), original.begin() + row.limit));
    }
}

// The erase buffer refused by an address-space cap: the call ends with 99 before the first
// byte, the file closed and untouched, the progress integer never written.
TEST_F(FileEraserTest, NoMemoryForTheBufferLeavesTheFileUntouched) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's reserved shadow memory defeats an address-space cap";
#else
    const fs::path path = dir / "roomless.bin";
    const Bytes data = noise(kBlock); // a file of a whole block takes the whole buffer
    write_file(path, data);
    const ChildReport report = in_child(
        []() -> const char * {
            ::malloc_trim(0);
            std::ifstream statm("/proc/self/statm");
            std::uint64_t pages = 0;
            if (!(statm >> pages)) {
                return "cannot read /proc/self/statm";
            }
            // The first field of statm is the whole address space in pages; 2 MiB over it leaves
            // far less room than the 9 MiB buffer needs.
            const rlimit cap{pages * ::getpagesize() + (2u << 20), RLIM_INFINITY};
            return ::setrlimit(RLIMIT_AS, &cap) == 0 ? nullptr : "setrlimit failed";
        },
        path, 7);
    ASSERT_STREQ(report.skipped, "");
    // If heap already free inside the process served the buffer, the cap proved nothing and the
    // case is skipped.
    if (report.result == TRV_ERASE_OK && !fs::exists(path)) {
        GTEST_SKIP() << "free heap memory served the buffer despite the cap";
    }
    EXPECT_EQ(report.result, TRV_ERASE_FAILED);
    EXPECT_EQ(report.progress, kSentinel);
    EXPECT_EQ(read_file(path), data);
    // The same file erases once the cap is gone, which needs the failed call to have closed and
    // unlocked it.
    EXPECT_EQ(erase(path, 1, nullptr), TRV_ERASE_OK) << "the file was closed and unlocked";
#endif
}

// Root ignores permission bits, so each way of denying access is made real on its own.
class FileEraserDenied : public FileEraserTest {
protected:
    void SetUp() override {
        FileEraserTest::SetUp();
        write_file(path, data);
    }
    void expect_untouched(std::int32_t result, std::int32_t progress) {
        EXPECT_EQ(result, TRV_ERASE_DENIED);
        EXPECT_EQ(progress, kSentinel);
        EXPECT_EQ(read_file(path), data);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"protected.bin"});
    }

    // Built after the base class, so dir already holds its folder when path is formed.
    fs::path path = dir / "protected.bin";
    Bytes data = noise(3000);
};

TEST_F(FileEraserDenied, ReadOnlyFileForAnUnprivilegedUser) {
    // Mode 0444; a caller other than root is bound by it and runs the erase directly.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::geteuid() != 0) {
        std::int32_t progress = kSentinel;
        const std::int32_t result = erase(path, 7, &progress);
        expect_untouched(result, progress);
        return;
    }
    // The folder must be searchable by uid 65534, so that the refusal comes from the file's mode
    // and not from the path.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const ChildReport report = in_child(
        []() -> const char * {
            // Supplementary groups go first, then the gid, then the uid, since after setuid the
            // process can no longer change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                return "cannot drop to uid 65534";
            }
            return nullptr;
        },
        path, 7);
    if (report.skipped[0] != 0) {
        GTEST_SKIP() << report.skipped;
    }
    expect_untouched(report.result, report.progress);
}

// Without any write bit the file is write-protected for the caller too, root included.
TEST_F(FileEraserDenied, NoWriteBitForAnyUser) {
    for (const mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::int32_t progress = kSentinel;
        const std::int32_t result = erase(path, 7, &progress);
        ::chmod(path.c_str(), 0600);
        expect_untouched(result, progress);
    }
}

TEST_F(FileEraserDenied, ImmutableFile) {
    if (!set_inode_flag(path, FS_IMMUTABLE_FL, true)) {
        GTEST_SKIP() << "cannot set the immutable flag here: " << std::strerror(errno);
    }
    std::int32_t progress = kSentinel;
    const std::int32_t result = erase(path, 7, &progress);
    // Cleared before the checks, so a failed expectation cannot leave an immutable file behind.
    set_inode_flag(path, FS_IMMUTABLE_FL, false);
    expect_untouched(result, progress);
}

TEST_F(FileEraserDenied, ReadOnlyFileSystem) {
    const std::string folder = dir.path().string();
    const ChildReport report = in_child(
        [folder]() -> const char * {
            // A private mount namespace keeps the read-only bind to the child.
            if (::unshare(CLONE_NEWNS) != 0) {
                return "no private mount namespace";
            }
            // / is made private first so the bind does not spread beyond the child; the bind gets
            // its read-only flag only through a remount.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) != 0) {
                return "cannot bind-mount the folder read-only";
            }
            return nullptr;
        },
        path, 7);
    if (report.skipped[0] != 0) {
        GTEST_SKIP() << report.skipped;
    }
    expect_untouched(report.result, report.progress);
}

// ---- Failures after the overwrite -----------------------------------------------------------

// Another writer appends while the passes run (through its own open file, as another process
// would): one growth is overwritten by a second run of the passes, and a file that keeps
// growing is never reported erased.
TEST_F(FileEraserTest, FileGrownDuringTheErase) {
    const struct {
        bool every_serve; // append at every serve, or at the first only
        std::int32_t result;
    } rows[] = {{false, TRV_ERASE_OK}, {true, TRV_ERASE_FAILED}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.every_serve);
        const fs::path path = dir / "growing.log";
        write_file(path, noise(kBlock + 1));
        // Its own open file with O_APPEND, as another process would have, so every write lands at
        // the current end.
        const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const Bytes record = noise(5000, 9);
        int serves = 0;
        std::int64_t size_at_last = 0;
        bool zeros_at_last = false;
        std::int32_t result = -1;
        {
            HandlerScope scope([&] {
                // One row appends once, at the first serve; the other appends at every serve, so
                // the file never settles.
                if (row.every_serve || serves == 0) {
                    ASSERT_EQ(::write(writer, record.data(), record.size()),
                              static_cast<ssize_t>(record.size()));
                }
                ++serves;
                const Bytes now = read_file(path);
                size_at_last = static_cast<std::int64_t>(now.size());
                zeros_at_last = is_uniform(now, 0x00);
            });
            result = erase(path, 3, nullptr);
        }
        ::close(writer);
        EXPECT_EQ(result, row.result);
        if (row.result == TRV_ERASE_OK) {
            EXPECT_FALSE(fs::exists(path));
            // kBlock + 1 original bytes and 5000 appended ones, all zero at the last serve: the
            // appended bytes were overwritten too.
            EXPECT_EQ(size_at_last, static_cast<std::int64_t>(kBlock + 1 + record.size()));
            EXPECT_TRUE(zeros_at_last) << "the appended records were overwritten too";
        } else {
            EXPECT_EQ(dir.entries(), std::set<std::string>{"growing.log"}) << "left in place";
            fs::remove(path);
        }
    }
}

// The chosen name is moved away while the file is overwritten, and a link to another file put
// in its place: the erase keeps to the file it opened and never touches the other one.
TEST_F(FileEraserTest, ALinkSwappedInIsNeverFollowed) {
    const fs::path path = dir / "victim.dat";
    const Bytes other = noise(4000, 5);
    write_file(path, noise(kBlock + 1));
    write_file(dir / "other.txt", other);
    bool swapped = false;
    std::int32_t result = -1;
    {
        HandlerScope scope([&] {
            // At the first serve, after the first block is written, the file is moved aside and
            // its name is made a link to other.txt.
            if (!swapped) {
                fs::rename(path, dir / "moved.dat");
                fs::create_symlink("other.txt", path);
                swapped = true;
            }
        });
        result = erase(path, 3, nullptr);
    }
    // The name no longer leads to the opened file, so the erase fails; other.txt keeps its bytes
    // and the link stays.
    EXPECT_EQ(result, TRV_ERASE_FAILED);
    EXPECT_EQ(read_file(dir / "other.txt"), other);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"moved.dat", "other.txt", "victim.dat"}));
    // The opened file, now moved.dat, is still overwritten and cut to zero.
    EXPECT_EQ(fs::file_size(dir / "moved.dat"), 0u) << "overwritten and cut all the same";
}

TEST_F(FileEraserTest, RenameRefusedLeavesTheFileEmptyUnderItsName) {
    const fs::path path = dir / "stuck.bin";
    write_file(path, noise(3000));
    // The folder's entries are frozen, the file itself is not.
    const bool frozen = ::geteuid() == 0 ? set_inode_flag(dir.path(), FS_IMMUTABLE_FL, true)
                                         : ::chmod(dir.path().c_str(), 0555) == 0;
    // Root ignores mode bits, so as root the folder is frozen with the immutable flag; other
    // callers remove its write bits.
    if (!frozen) {
        GTEST_SKIP() << "cannot freeze the folder here: " << std::strerror(errno);
    }
    std::int32_t progress = kSentinel;
    const std::int32_t result = erase(path, 3, &progress);
    // Both are undone before the checks, so a failed expectation cannot leave a frozen folder for
    // the cleanup.
    set_inode_flag(dir.path(), FS_IMMUTABLE_FL, false);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(result, TRV_ERASE_FAILED);
    // All passes ran before the rename was refused.
    EXPECT_EQ(progress, 100) << "all passes were written";
    EXPECT_EQ(dir.entries(), std::set<std::string>{"stuck.bin"});
    // Cut to zero under its own name.
    EXPECT_EQ(fs::file_size(path), 0u);
}

} // namespace
