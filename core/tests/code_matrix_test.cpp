/*
 * Checks the code matrix functions of the library against the literal steps in reference.h, for
 * every form in reference::kForms and every size in reference::kSizes. ChangeCodeMatrix is run
 * with separate and shared key and matrix buffers, CreateCodeMatrixA and CreateCodeMatrixW are
 * compared with each other and with the reference loops, and sizes outside the list are expected
 * to act exactly like 128. InitSTDBuf must copy the standard table, whose four quarters are each a
 * permutation of 0..255, and write no further.
 */
#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes missing from reference::kSizes, zero and negative among them; each one must give the same
// bytes as size 128.
constexpr int kUnlistedSizes[] = {0, -1, 100, 2048};

// With zero key and zero matrix the expected byte depends only on its position: for sizes up to
// 256, position i holds (127 + i) % 256, so position 129 of a 256-byte matrix holds 0. Every
// larger size holds 126 at each position.
TEST(ChangeCodeMatrix, ZeroMatricesKnownAnswers) {
    for (int size : reference::kSizes) {
        SCOPED_TRACE(size);
        const Bytes key(size, 0);
        Bytes m(size, 0);
        ChangeCodeMatrix(key.data(), m.data(), size);
        for (int i = 0; i < size; ++i) {
            const int want = size <= 256 ? (127 + i) % 256 : 126;
            ASSERT_EQ(m[i], want) << "position " << i;
        }
    }
}

// When one zeroed buffer is both key and matrix, position 0 still gives 127 as with a separate
// zero key. Later positions read bytes already rewritten, so position 1 gives 253 where a separate
// zero key gives 128.
TEST(ChangeCodeMatrix, KeyInPlaceSeesRewrittenBytes) {
    Bytes m(128, 0);
    ChangeCodeMatrix(m.data(), m.data(), 128);
    EXPECT_EQ(m[0], 127);
    for (int i = 1; i < 128; ++i) {
        ASSERT_EQ(m[i], 254 - i) << "position " << i;
    }
}

TEST(ChangeCodeMatrix, MatchesLiteralStepsOnRandomMatrices) {
    for (auto level : reference::kForms) {
        const reference::UseForm form(level);
        SCOPED_TRACE(reference::form_name(level));
        // The generator is reseeded for each form, so every form sees the same keys and matrices
        // and a mismatch points at that form alone.
        std::mt19937 rng(101);
        for (int size : reference::kSizes) {
            for (int round = 0; round < 50; ++round) {
                SCOPED_TRACE(testing::Message() << "size " << size << " round " << round);
                const Bytes key = reference::random_bytes(rng, size);
                const Bytes start = reference::random_bytes(rng, size);

                Bytes fast = start;
                Bytes slow = start;
                ChangeCodeMatrix(key.data(), fast.data(), size);
                reference::change_step(key.data(), slow.data(), size);
                ASSERT_EQ(fast, slow);

                // Key and matrix in one buffer: the key reads the bytes rewritten so far.
                Bytes fast_alias = start;
                Bytes slow_alias = start;
                ChangeCodeMatrix(fast_alias.data(), fast_alias.data(), size);
                reference::change_step(slow_alias.data(), slow_alias.data(), size);
                ASSERT_EQ(fast_alias, slow_alias);

                // The same bytes again, but with the key in its own buffer: that key must come
                // back untouched, and the result must differ from the shared-buffer result just
                // above.
                Bytes copy_key = start;
                Bytes separate = start;
                ChangeCodeMatrix(copy_key.data(), separate.data(), size);
                ASSERT_EQ(copy_key, start) << "a separate key buffer stays unchanged";
                ASSERT_NE(separate, fast_alias) << "in place must differ from a copied key";
            }
        }
    }
}

TEST(ChangeCodeMatrix, UnlistedSizeWorksOnExactly128Bytes) {
    std::mt19937 rng(102);
    // Buffers of 2048 bytes leave room for any size that reaches past 128. Because want is
    // computed at 128, every byte from 128 on must keep the value it had in start.
    const Bytes key = reference::random_bytes(rng, 2048);
    const Bytes start = reference::random_bytes(rng, 2048);
    Bytes want = start;
    ChangeCodeMatrix(key.data(), want.data(), 128);
    for (int size : kUnlistedSizes) {
        SCOPED_TRACE(size);
        Bytes m = start;
        ChangeCodeMatrix(key.data(), m.data(), size);
        EXPECT_EQ(m, want);
    }
}

template <class Char> std::basic_string<Char> random_text(std::mt19937 &rng, std::size_t len) {
    std::basic_string<Char> t;
    for (std::size_t i = 0; i < len; ++i) {
        // For char this gives units 1..255 and for char16_t units 1..0xFFFF, so c_str() keeps the
        // full requested length.
        const unsigned limit = sizeof(Char) == 1 ? 255 : 0xFFFF;
        t.push_back(static_cast<Char>(1 + rng() % limit)); // any unit but the terminator
    }
    return t;
}

TEST(CreateCodeMatrix, MatchesLiteralLoopsOnRandomTexts) {
    for (auto level : reference::kForms) {
        const reference::UseForm form(level);
        SCOPED_TRACE(reference::form_name(level));
        std::mt19937 rng(103);
        struct Row {
            int size;
            std::size_t length;
        };
        // The literal loops cost 16 * S * S additions: fewer rows for the large sizes.
        const Row rows[] = {{128, 1}, {128, 2}, {128, 7},  {128, 32}, {256, 1},
                            {256, 7}, {512, 3}, {1024, 1}, {1024, 32}};
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << "size " << row.size << " length " << row.length);
            const int size = row.size;
            const Bytes base = reference::random_bytes(rng, size);

            const std::string a = random_text<char>(rng, row.length);
            // The same two buffers serve both forms; each call overwrites all size bytes, so no
            // result carries over from the 8-bit check.
            Bytes fast(size), slow(size);
            CreateCodeMatrixA(a.c_str(), base.data(), fast.data(), size);
            reference::create_code_matrix(a.c_str(), base.data(), slow.data(), size);
            ASSERT_EQ(fast, slow) << "8-bit form";

            const std::u16string w = random_text<char16_t>(rng, row.length);
            CreateCodeMatrixW(w.c_str(), base.data(), fast.data(), size);
            reference::create_code_matrix(w.c_str(), base.data(), slow.data(), size);
            ASSERT_EQ(fast, slow) << "16-bit form";

            // One buffer as base and output gives the two-buffer result.
            Bytes same = base;
            CreateCodeMatrixW(w.c_str(), same.data(), same.data(), size);
            ASSERT_EQ(same, slow) << "base and output in one buffer";
        }
    }
}

TEST(CreateCodeMatrix, EmptyTextCopiesTheBase) {
    std::mt19937 rng(104);
    for (int size : reference::kSizes) {
        const Bytes base = reference::random_bytes(rng, size);
        // The outputs are 8 bytes longer than size and filled with 0x5A, so any write past size
        // shows up at position size.
        Bytes a(size + 8, 0x5A), w(size + 8, 0x5A);
        CreateCodeMatrixA("", base.data(), a.data(), size);
        CreateCodeMatrixW(u"", base.data(), w.data(), size);
        EXPECT_TRUE(std::equal(base.begin(), base.end(), a.begin()));
        EXPECT_TRUE(std::equal(base.begin(), base.end(), w.begin()));
        EXPECT_EQ(a[size], 0x5A);
        EXPECT_EQ(w[size], 0x5A);
    }
}

TEST(CreateCodeMatrix, NarrowAndWideFormsAgreeOnTheLowByte) {
    Bytes base(1024);
    InitSTDBuf(base.data());
    Bytes a(1024), w(1024);
    // On an ASCII text the two forms must give the same matrix when the standard table is the
    // base.
    CreateCodeMatrixA("Kestrum42", base.data(), a.data(), 1024);
    CreateCodeMatrixW(u"Kestrum42", base.data(), w.data(), 1024);
    EXPECT_EQ(a, w);

    // The forms' h differs in bit 7 for 0xE4 (and 0x1E4), but h enters both summands of the
    // mixing step, so that bit cancels modulo 256 and only the low byte of a unit counts.
    const char narrow[] = {static_cast<char>(0xE4), 0};
    CreateCodeMatrixA(narrow, base.data(), a.data(), 1024);
    for (char16_t unit : {u'\u00E4', u'\u01E4', u'\uFFE4'}) {
        const char16_t wide[] = {unit, 0};
        CreateCodeMatrixW(wide, base.data(), w.data(), 1024);
        EXPECT_EQ(a, w) << "unit " << static_cast<int>(unit);
    }
    // 0xE5 differs from 0xE4 in the low byte, so this unit must give a different matrix.
    const char16_t other[] = {0x00E5, 0};
    CreateCodeMatrixW(other, base.data(), w.data(), 1024);
    EXPECT_NE(a, w);
}

TEST(CreateCodeMatrix, UnlistedSizeWorksOnExactly128Bytes) {
    std::mt19937 rng(105);
    const Bytes base = reference::random_bytes(rng, 2048);
    // Filling with 0x33 turns any write beyond the first 128 bytes into a visible difference, for
    // both forms and every unlisted size.
    Bytes want(2048, 0x33);
    CreateCodeMatrixA("abc", base.data(), want.data(), 128);
    for (int size : kUnlistedSizes) {
        SCOPED_TRACE(size);
        Bytes a(2048, 0x33), w(2048, 0x33);
        CreateCodeMatrixA("abc", base.data(), a.data(), size);
        CreateCodeMatrixW(u"abc", base.data(), w.data(), size);
        EXPECT_EQ(a, want);
        EXPECT_EQ(w, want);
    }
}

TEST(InitSTDBuf, WritesTheTableAndNothingBeyond) {
    // The buffer runs 16 bytes past the table and is filled with 0xEE, which shows any write
    // beyond 1024 bytes.
    Bytes buf(1024 + 16, 0xEE);
    InitSTDBuf(buf.data());
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1024, trvcore::standard_table));
    EXPECT_TRUE(std::all_of(buf.begin() + 1024, buf.end(), [](auto b) { return b == 0xEE; }));
    // Each quarter is a permutation of 0..255, so every byte value is spread evenly.
    for (int quarter = 0; quarter < 4; ++quarter) {
        std::array<int, 256> seen{};
        for (int k = 0; k < 256; ++k) {
            ++seen[buf[quarter * 256 + k]];
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }))
            << "quarter " << quarter;
    }
}

} // namespace
