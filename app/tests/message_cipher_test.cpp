/*
 * Tests message_cipher's EncodeMessage and DecodeMessage on TTervunData records built from
 * Settings. Round trips run over every short length and every matrix size, pass count and form.
 * Further cases check output independent of earlier calls, the Base64 line layout, the effect of
 * every setting, damaged blocks and the size limits. Known answers come from a vector file. A
 * reference key schedule, rebuilt step by step from the trvcore routines, is compared with both
 * the encoded text and the matrices that LastKeyMatrices exposes after each call. InitMessageKey
 * must write only the IV bytes the XOR needs, yet leave the same matrices as the full fill.
 */
#include "logic/message_cipher.h"

#include "trvcore.h"
#include "vector_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using message_cipher::DecodeMessage;
using message_cipher::EncodeMessage;

// The options of one engine record; the 1024-byte matrix comes from a seed (0: all zero, as
// when no crypt engine supplied one).
struct Settings {
    // With no override, a record uses matrix size 128, one pass, the byte form, both passphrases
    // and seed 1.
    int32_t size = 128;
    int32_t rounds = 1;
    int32_t mmx = 0;
    std::string pass1 = "Kestrum";
    std::string pass2 = "zweites Passwort";
    uint32_t matrix_seed = 1;
};

// A TTervunData whose text pointers point into its own strings.
class Record {
public:
    // The record owns copies of the passphrases, so the c_str pointers stored in data_ stay valid
    // for the record's lifetime.
    explicit Record(const Settings &s) : pass1_(s.pass1), pass2_(s.pass2) {
        data_.Passphrase1 = pass1_.c_str();
        data_.Passphrase2 = pass2_.c_str();
        data_.CipherRounds = s.rounds;
        data_.MatrixSize = s.size;
        data_.UseMMX = s.mmx;
        data_.EngineParam2 = 5;
        // A non-zero seed fills every Matrix byte from the low byte of each generator output. Seed
        // 0 keeps the zero matrix left by data_{}.
        if (s.matrix_seed != 0) {
            std::mt19937 gen(s.matrix_seed);
            for (auto &b : data_.Matrix)
                b = static_cast<uint8_t>(gen());
        }
    }
    // Copying is deleted because a copy's pointers would still point into the original's strings.
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    const TTervunData &operator*() const { return data_; }
    // Lets a test change fields after construction, such as setting the passphrase pointers to
    // null.
    TTervunData &data() { return data_; }

private:
    std::string pass1_, pass2_;
    // Value-initialised, so every field not set in the constructor is zero.
    TTervunData data_{};
};

// Random bytes without a zero, so that decoding does not cut the text short.
std::string make_text(std::size_t n, uint32_t seed) {
    // Bytes are drawn from 1 to 255, never 0. The same seed always gives the same text.
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text(n, '\0');
    for (auto &c : text)
        c = static_cast<char>(byte(gen));
    return text;
}

// Splits on CRLF without producing an empty last line: "AB\r\n" gives {"AB"}, "AB\r\nC" gives
// {"AB", "C"}, and "" gives no lines.
std::vector<std::string> split_lines(const std::string &armour) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < armour.size()) {
        std::size_t end = armour.find("\r\n", start);
        if (end == std::string::npos)
            end = armour.size();
        lines.push_back(armour.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// ---- Round trips --------------------------------------------------------------------------

struct RoundTripCase {
    std::string name;
    Settings settings;
    std::vector<int32_t> lengths;
};

// Inclusive at both ends; first greater than last gives an empty list.
std::vector<int32_t> lengths_from_to(int32_t first, int32_t last) {
    std::vector<int32_t> v;
    for (int32_t i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Lengths around the word size of the keystream's word form, the data shift's 16-byte groups
// and the Base64 line of 57 bytes.
const std::vector<int32_t> kSampled = {0, 1, 2, 7, 8, 9, 16, 17, 57, 58, 100, 1031};

// Each case name doubles as the gtest parameter name, so all names must be unique and made only of
// letters, digits and underscores.
std::vector<RoundTripCase> round_trip_cases() {
    std::vector<RoundTripCase> cases = {
        {"NoEngineRecord",
         {.size = 128, .rounds = 1, .pass1 = "", .pass2 = "", .matrix_seed = 0},
         {0, 1, 16, 100}},
        {"LargeWordForm128", {.size = 128, .rounds = 3, .mmx = 1}, {65'536, 2'000'000}},
        {"LargeByteForm1024", {.size = 1024, .rounds = 1, .mmx = 0}, {1'461'537, 2'000'000}},
        {"LargeNoRounds512", {.size = 512, .rounds = 0, .mmx = 1}, {999'999}},
    };
    // Every length up to 100 under both forms, in parts so that each test stays short.
    for (int32_t first = 0; first <= 100; first += 26) {
        // The ranges are 0–25, 26–51, 52–77 and 78–100, the last capped at 100 since 78 + 25 is
        // 103. That makes four parts for each form.
        const int32_t last = std::min(first + 25, 100);
        const std::string range = std::to_string(first) + "to" + std::to_string(last);
        cases.push_back({"ShortWordForm" + range,
                         {.size = 128, .rounds = 1, .mmx = 1},
                         lengths_from_to(first, last)});
        cases.push_back({"ShortByteForm" + range,
                         {.size = 256, .rounds = 3, .mmx = 0},
                         lengths_from_to(first, last)});
    }
    // Every size with every pass count and form, on a few of the sampled lengths each.
    std::size_t next = 0;
    // 4 sizes × 3 pass counts × 2 forms give 24 cases. Each takes the next three sampled lengths
    // in turn, so the 72 picks cycle through the 12 values six times.
    for (int32_t size : {128, 256, 512, 1024})
        for (int32_t rounds : {0, 1, 3})
            for (int32_t mmx : {0, 1}) {
                std::vector<int32_t> lengths;
                for (int k = 0; k < 3; ++k)
                    lengths.push_back(kSampled[next++ % kSampled.size()]);
                cases.push_back({"S" + std::to_string(size) + "Rounds" + std::to_string(rounds) +
                                     (mmx ? "Word" : "Byte"),
                                 {.size = size, .rounds = rounds, .mmx = mmx},
                                 std::move(lengths)});
            }
    return cases;
}

// Keeps the test names in CTest readable.
void PrintTo(const RoundTripCase &c, std::ostream *os) {
    *os << c.name;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodeRestoresText) {
    const Record record(GetParam().settings);
    for (int32_t n : GetParam().lengths) {
        // Seeding the text with its own length makes each length's text fixed across runs.
        const std::string text = make_text(static_cast<std::size_t>(n), static_cast<uint32_t>(n));
        const std::string block = EncodeMessage(*record, text);
        const std::string back = DecodeMessage(*record, block);
        // The size is checked first, so a truncated result shows as a length mismatch instead of a
        // byte dump.
        ASSERT_EQ(back.size(), text.size()) << "length " << n;
        ASSERT_TRUE(back == text) << "length " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(MessageCipher, RoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto &info) { return info.param.name; });

// ---- Determinism and unit state -----------------------------------------------------------

TEST(MessageCipher, SameTextGivesSameBlockWhateverCameBefore) {
    const Record record({.size = 512, .rounds = 2, .mmx = 1});
    const Record other({.size = 1024, .rounds = 1, .pass1 = "x", .matrix_seed = 7});
    const std::string text = "Treffen am Montag um 10 Uhr.\r\nGrüße";

    // Encoding the same text again must give this block exactly, whatever ran in between.
    const std::string first = EncodeMessage(*record, text);
    // Another operation in between leaves the unit's matrices in another state.
    (void)DecodeMessage(*other, EncodeMessage(*other, make_text(3000, 3)));
    EXPECT_EQ(EncodeMessage(*record, text), first);
}

TEST(MessageCipher, UnsetPassphraseCountsAsEmpty) {
    Record empty({.pass1 = "", .pass2 = ""});
    const std::string block = EncodeMessage(*empty, "abc");
    // The pointers are nulled after the first encode; both the encode and the decode with null
    // pointers must behave as with empty strings.
    empty.data().Passphrase1 = nullptr;
    empty.data().Passphrase2 = nullptr;
    EXPECT_EQ(EncodeMessage(*empty, "abc"), block);
    EXPECT_EQ(DecodeMessage(*empty, block), "abc");
}

// An unlisted size reaches every core call unchanged: the keystream passes then do nothing
// and everything else works as with 128.
TEST(MessageCipher, UnlistedMatrixSizeSkipsOnlyTheKeystreamPasses) {
    const Record unlisted({.size = 100, .rounds = 3, .mmx = 1});
    const Record plain128({.size = 128, .rounds = 0});
    const std::string text = make_text(77, 9);
    const std::string block = EncodeMessage(*unlisted, text);
    // The unlisted size with 3 word-form passes encodes exactly like 128 with none.
    EXPECT_EQ(block, EncodeMessage(*plain128, text));
    EXPECT_EQ(DecodeMessage(*unlisted, block), text);
}

// ---- Block shapes -------------------------------------------------------------------------

const std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every character must come from the standard Base64 alphabet or be '='. An ASSERT here leaves
// only this helper, not the calling test.
void expect_base64_lines(const std::vector<std::string> &lines) {
    for (const auto &line : lines)
        for (char c : line)
            ASSERT_TRUE(kAlphabet.find(c) != kAlphabet.npos || c == '=')
                << "character " << static_cast<int>(c);
}

// The cipher keeps the length, so n text bytes give ceil(n/3)·4 characters, 76 per 57 bytes. A
// CRLF follows each full line, including a full last one, but not a short one. For example, 58
// bytes give one 76-character line and a 4-character second line.
TEST(MessageCipher, BlockShapes) {
    const Record record({});
    struct Shape {
        int32_t n;
        std::size_t lines;
        std::size_t last_line;
        bool trailing_crlf;
    };
    for (const Shape &shape :
         {Shape{1, 1, 4, false}, Shape{2, 1, 4, false}, Shape{56, 1, 76, false},
          Shape{57, 1, 76, true}, Shape{58, 2, 4, false}, Shape{114, 2, 76, true}}) {
        SCOPED_TRACE(shape.n);
        const std::string block = EncodeMessage(*record, make_text(shape.n, 11));
        const auto lines = split_lines(block);
        ASSERT_EQ(lines.size(), shape.lines);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), 76u);
        EXPECT_EQ(lines.back().size(), shape.last_line);
        EXPECT_EQ(block.ends_with("\r\n"), shape.trailing_crlf);
        expect_base64_lines(lines);
    }
    // One byte leaves a single group with two padding characters.
    EXPECT_TRUE(EncodeMessage(*record, "x").ends_with("=="));
}

// 2,000,000 bytes make 35,087 full lines of 57 bytes (1,999,959 bytes). The remaining 41 bytes
// need 14 groups, so the last line has 56 characters.
TEST(MessageCipher, LargestTextGives35088LinesAndComesBack) {
    const Record record({.size = 256, .rounds = 1, .mmx = 1});
    const std::string text = make_text(2'000'000, 5);
    const std::string block = EncodeMessage(*record, text);
    const auto lines = split_lines(block);
    ASSERT_EQ(lines.size(), 35'088u);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end() - 1,
                            [](const std::string &l) { return l.size() == 76; }));
    EXPECT_EQ(lines.back().size(), 56u);
    EXPECT_TRUE(DecodeMessage(*record, block) == text);
}

// ---- Decoding under other settings or an altered block ------------------------------------

TEST(MessageCipher, OtherSettingsGiveOtherBytes) {
    // Each variant changes exactly one field of this base record; none of them may restore the
    // text.
    const Settings base{.size = 256, .rounds = 1, .mmx = 0, .pass1 = "eins", .pass2 = "zwei"};
    const std::string text = make_text(200, 21);
    const Record encoder(base);
    const std::string block = EncodeMessage(*encoder, text);

    struct Variant {
        const char *what;
        Settings settings;
    };
    auto with = [&](auto change) {
        Settings s = base;
        change(s);
        return s;
    };
    const Variant variants[] = {
        {"Passphrase1", with([](Settings &s) { s.pass1 = "einS"; })},
        {"Passphrase2", with([](Settings &s) { s.pass2 = ""; })},
        {"passphrases swapped", with([](Settings &s) { std::swap(s.pass1, s.pass2); })},
        {"Matrix", with([](Settings &s) { s.matrix_seed = 2; })},
        {"MatrixSize", with([](Settings &s) { s.size = 512; })},
        {"CipherRounds 0", with([](Settings &s) { s.rounds = 0; })},
        {"CipherRounds 2", with([](Settings &s) { s.rounds = 2; })},
        {"UseMMX", with([](Settings &s) { s.mmx = 1; })},
    };
    // Decoding with the encoder's own settings must succeed, so each variant's failure comes from
    // its one change.
    EXPECT_EQ(DecodeMessage(*Record(base), block), text);
    for (const Variant &v : variants) {
        const Record decoder(v.settings);
        EXPECT_NE(DecodeMessage(*decoder, block), text) << v.what;
    }

    // With no keystream passes, the pass count used to decode must be 0 as well.
    const Record none(with([](Settings &s) { s.rounds = 0; }));
    // The block is encoded with no keystream passes, so decoding with one pass must fail.
    const std::string unpassed = EncodeMessage(*none, text);
    EXPECT_EQ(DecodeMessage(*none, unpassed), text);
    EXPECT_NE(DecodeMessage(*encoder, unpassed), text);
}

TEST(MessageCipher, OneChangedCharacterChangesAtMostTwoBytes) {
    for (int32_t mmx : {0, 1}) {
        const Record record({.size = 128, .rounds = 2, .mmx = mmx});
        const std::string text = make_text(301, 31);
        const std::string block = EncodeMessage(*record, text);
        // First character, inside the first and the last line, and the last one before the pad.
        const std::size_t last = block.find('=') - 1;
        for (std::size_t pos : {std::size_t{0}, std::size_t{41}, block.size() - 30, last}) {
            SCOPED_TRACE(testing::Message() << "UseMMX " << mmx << ", character " << pos);
            // Flipping bit 5 of the character's value always reaches a data byte.
            const std::size_t value = kAlphabet.find(block[pos]);
            ASSERT_LT(value, 64u);
            std::string altered = block;
            altered[pos] = kAlphabet[value ^ 32];
            const std::string back = DecodeMessage(*record, altered);
            // Decoding stops at the first zero byte, so the result can only be shorter.
            ASSERT_LE(back.size(), text.size());
            std::size_t changed = 0;
            for (std::size_t i = 0; i < back.size(); ++i)
                changed += back[i] != text[i];
            // A changed byte that deciphered to zero cut the result; the rest is not visible.
            if (back.size() < text.size())
                ++changed;
            EXPECT_GE(changed, 1u);
            EXPECT_LE(changed, 2u);
        }
    }
}

TEST(MessageCipher, EmptyBlockGivesEmptyText) {
    const Record record({.rounds = 3, .mmx = 1});
    // Input made only of whitespace and line breaks decodes to nothing.
    EXPECT_EQ(DecodeMessage(*record, ""), "");
    EXPECT_EQ(DecodeMessage(*record, " \r\n\t"), "");
    EXPECT_EQ(EncodeMessage(*record, ""), "");
}

TEST(MessageCipher, DecodedTextStopsAtFirstZeroByte) {
    const Record record({.rounds = 1, .mmx = 1});
    using namespace std::string_literals;
    // Decoding stops at the first zero: "abc\0def" comes back as "abc", and a text starting with
    // zero comes back empty.
    EXPECT_EQ(DecodeMessage(*record, EncodeMessage(*record, "abc\0def"s)), "abc");
    EXPECT_EQ(DecodeMessage(*record, EncodeMessage(*record, "\0abcdefghijklmnopq"s)), "");
}

TEST(MessageCipher, LengthsBeyondTheIVStreamAreRefused) {
    const Record record({});
    // The IV stream holds 5,000,000 bytes, so one more text byte is refused.
    EXPECT_THROW(EncodeMessage(*record, std::string(5'000'001, 'a')), std::length_error);
    // 6,666,672 characters decode to 5,000,004 bytes.
    EXPECT_THROW(DecodeMessage(*record, std::string(6'666'672, 'A')), std::length_error);
}

// ---- Known answers from an implementation written apart from this one ---------------------

using vector_file::from_hex;

// random_matrix holds the raw bytes decoded from hex.
struct KnownAnswers {
    std::string random_matrix;
    std::vector<vector_file::Case> cases;
};

// "matrix random <hex>" before the first case gives the matrix that cases name as "random".
KnownAnswers load_known_answers() {
    vector_file::File file = vector_file::read(TERVUN_MESSAGE_VECTORS);
    const auto matrix = file.shared.find("matrix");
    // The shared entry must read "random " followed by hex; substr(7) drops those seven
    // characters.
    if (matrix == file.shared.end() || !matrix->second.starts_with("random "))
        throw std::runtime_error("no random matrix before the first case");
    return {from_hex(matrix->second.substr(7)), std::move(file.cases)};
}

const KnownAnswers &known_answers() {
    // The function-local static reads the vector file once, on first use. Both the name generator
    // and the tests share it.
    static const KnownAnswers all = load_known_answers();
    return all;
}

// Cases are passed as indices, so each parameter stays a plain number and the case data stays in
// the shared static.
std::vector<std::size_t> known_answer_indices() {
    std::vector<std::size_t> v(known_answers().cases.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i;
    return v;
}

class KnownAnswer : public testing::TestWithParam<std::size_t> {};

TEST_P(KnownAnswer, EncodesToBlockAndDecodesToText) {
    const KnownAnswers &all = known_answers();
    const auto &c = all.cases.at(GetParam());
    SCOPED_TRACE(c.name);
    for (const char *key :
         {"passphrase1", "passphrase2", "matrix", "size", "rounds", "mmx", "text", "armour"})
        ASSERT_TRUE(c.fields.contains(key)) << "missing " << key;

    const std::string matrix = c.fields.at("matrix");
    ASSERT_TRUE(matrix == "zero" || matrix == "random") << matrix;
    // The passphrases are hex in the file, so they may hold any bytes. matrix_seed 0 leaves the
    // matrix zero unless the random one is copied in below.
    Settings settings{.size = std::stoi(c.fields.at("size")),
                      .rounds = std::stoi(c.fields.at("rounds")),
                      .mmx = std::stoi(c.fields.at("mmx")),
                      .pass1 = from_hex(c.fields.at("passphrase1")),
                      .pass2 = from_hex(c.fields.at("passphrase2")),
                      .matrix_seed = 0};
    Record record(settings);
    if (matrix == "random") {
        // The random matrix must exactly fill the record's Matrix array before it is copied in.
        ASSERT_EQ(all.random_matrix.size(), sizeof record.data().Matrix);
        std::memcpy(record.data().Matrix, all.random_matrix.data(), sizeof record.data().Matrix);
    }
    const std::string text = from_hex(c.fields.at("text"));
    const std::string armour = from_hex(c.fields.at("armour"));

    // The whole armour must match, including any final CRLF.
    EXPECT_EQ(EncodeMessage(*record, text), armour);
    // The frame hands over the lines between the markers without the last line break.
    std::string block = armour;
    if (block.ends_with("\r\n"))
        block.resize(block.size() - 2);
    EXPECT_EQ(DecodeMessage(*record, block), text);
}

INSTANTIATE_TEST_SUITE_P(MessageCipher, KnownAnswer, testing::ValuesIn(known_answer_indices()),
                         [](const auto &info) {
                             return vector_file::test_name(info.param,
                                                           known_answers().cases[info.param].name);
                         });

// ---- The format, pinned by a literal key schedule -----------------------------------------

struct ReferenceMatrices {
    // Three zeroed 1024-byte buffers that reference_key fills with the key, passphrase and code
    // matrices.
    uint8_t key[1024]{};
    uint8_t passphrase[1024]{};
    uint8_t code[1024]{};
};

// The key schedule built step by step from the core routines, independently of the unit's own
// code, ending in the full fill of the IV stream.
std::vector<uint8_t> reference_key(const TTervunData &d, int32_t n, ReferenceMatrices &m) {
    // The key matrix starts as the record's Matrix. The passphrase matrix comes from Passphrase2
    // keyed by it, then Passphrase1 is applied in place. The code matrix starts as a copy of the
    // passphrase matrix and is rebuilt from a text, before the change steps and the IV fill.
    const int32_t S = d.MatrixSize;
    std::memcpy(m.key, d.Matrix, 1024);
    CreateCodeMatrixA(d.Passphrase2, m.key, m.passphrase, S); // second passphrase first
    CreateCodeMatrixA(d.Passphrase1, m.passphrase, m.passphrase, S);
    std::memcpy(m.code, m.passphrase, 1024);
    // The key text joins the code matrix digest, the length n in decimal and the key matrix
    // digest. Text of a different length therefore gets a different key.
    std::string key_text = PrintDigestA(m.code, S);
    key_text += std::to_string(n);
    key_text += PrintDigestA(m.key, S);
    CreateCodeMatrixA(key_text.c_str(), m.key, m.code, S);
    // passphrase[0] / 2 lies in 0–127, inside every matrix size. The count runs from 256 to 511;
    // for example, a byte of 200 at that index gives 456 steps.
    const int changes = 256 + m.passphrase[m.passphrase[0] / 2];
    for (int i = 0; i < changes; ++i)
        ChangeCodeMatrix(m.key, m.code, S);
    // The full fill writes all 5,000,000 bytes, however short the text.
    std::vector<uint8_t> iv(5'000'000);
    CBC_Init_IV(iv.data(), m.key, m.code, S);
    return iv;
}

// The encrypted message text built step by step from the core routines.
std::string reference_encode(const TTervunData &d, const std::string &text, ReferenceMatrices &m) {
    const int32_t S = d.MatrixSize;
    const auto n = static_cast<int32_t>(text.size());
    const std::vector<uint8_t> iv = reference_key(d, n, m);

    std::vector<uint8_t> data(text.begin(), text.end());
    // The buffer is rounded up to the next multiple of 8, always beyond the text (48 → 56, 50 →
    // 56), and the extra bytes are zero.
    data.resize(text.size() / 8 * 8 + 8);
    // Steps after the key: XOR with the IV over n bytes, CipherRounds passes in the chosen form,
    // then the data shift, then Base64 with 76-character lines.
    CBC_Crypt(data.data(), iv.data(), n);
    for (int r = 0; r < d.CipherRounds; ++r)
        (d.UseMMX ? ByteCryptMMX : ByteCrypt)(data.data(), m.key, m.code, S, n);
    DataShift_Encode(data.data(), n);

    // The buffer is generous scratch space; it is then cut to the length Base64EncodeBinCR
    // returns.
    std::string out(2 * data.size() + 8, '\0');
    out.resize(static_cast<std::size_t>(Base64EncodeBinCR(data.data(), out.data(), n, 76)));
    return out;
}

TEST(MessageCipher, BlockMatchesLiteralKeySchedule) {
    const Settings cases[] = {
        {.size = 128, .rounds = 2, .mmx = 1, .pass1 = "alpha", .pass2 = "Beta"},
        {.size = 1024, .rounds = 1, .mmx = 0, .pass1 = "Grüße", .pass2 = "", .matrix_seed = 4},
        {.size = 512, .rounds = 3, .mmx = 0, .pass1 = "", .pass2 = "nur das zweite"},
        {.size = 256, .rounds = 0, .mmx = 1, .pass1 = "p", .pass2 = "q", .matrix_seed = 0},
    };
    // A 48-byte text with no zero byte.
    const std::string text = "Dies ist eine kurze Nachricht, 48 Bytes lang!!\r\n";
    for (const Settings &s : cases) {
        SCOPED_TRACE(testing::Message() << "MatrixSize " << s.size);
        const Record record(s);
        ReferenceMatrices expected;
        const std::string reference = reference_encode(*record, text, expected);
        EXPECT_EQ(EncodeMessage(*record, text), reference);

        const auto S = static_cast<std::size_t>(s.size);
        // The key matrix is compared over all 1024 bytes; the passphrase and code matrices only
        // over the first MatrixSize bytes.
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Key.data(), expected.key, 1024));
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Passphrase.data(),
                                 expected.passphrase, S));
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Code.data(), expected.code, S));
    }
}

// The unit writes only the bytes of the IV stream that the XOR reads, but makes every change
// step of the full fill: the keystream passes go on from the matrix that the last one leaves.
class IVPrefix : public testing::TestWithParam<int32_t> {};

TEST_P(IVPrefix, BytesAndMatrixMatchTheFullFill) {
    const int32_t size = GetParam();
    const Record record({.size = size, .pass1 = "vorn", .pass2 = "hinten"});
    // Size 100 works in blocks of 128, so the reference comparisons use 128.
    const int32_t S = size == 100 ? 128 : size;
    std::vector<uint8_t> iv(message_cipher::IVStreamBytes);
    // Lengths short of and past a block's last byte, and one and all bytes of the cut block.
    const int32_t cut_start = 5'000'000 / S * S;
    for (int32_t n : {0, S - 1, S + 1, 2'000'000, cut_start + 1, 5'000'000}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        ReferenceMatrices expected;
        const std::vector<uint8_t> full = reference_key(*record, n, expected);
        // The 0xEE fill shows any byte that InitMessageKey writes beyond n.
        std::fill(iv.begin(), iv.end(), 0xEE);
        message_cipher::InitMessageKey(*record, n, std::span<uint8_t, 5'000'000>(iv));

        // The first n bytes must equal the full fill; with n = 0 none are compared, and all must
        // stay 0xEE.
        ASSERT_TRUE(std::equal(iv.begin(), iv.begin() + n, full.begin()));
        ASSERT_TRUE(std::all_of(iv.begin() + n, iv.end(), [](uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Key.data(), expected.key, 1024));
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Passphrase.data(),
                                 expected.passphrase, S));
        EXPECT_EQ(0, std::memcmp(message_cipher::LastKeyMatrices().Code.data(), expected.code, S));
    }
}

// 100 is unlisted and makes blocks of 128.
INSTANTIATE_TEST_SUITE_P(MessageCipher, IVPrefix, testing::Values(128, 512, 1024, 100),
                         [](const auto &info) { return "S" + std::to_string(info.param); });

} // namespace
