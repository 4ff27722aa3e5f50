/*
 * Checks the IV stream functions in trvcore against the literal steps in reference.h and against
 * fixed layout facts. CBC_Init_IV fills a kIV-byte stream block by block from the code matrix and
 * steps the matrix with ChangeCodeMatrix once per whole block. The tests compare it with
 * reference::init_iv at several vector levels, then check block order, step count, the partial
 * tail and how unlisted sizes are treated. CBC_Crypt, CBC_Copy and their SSE forms are then
 * checked on 16-byte aligned buffers to touch exactly the bytes they should.
 */
#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Stream length that CBC_Init_IV fills and CBC_Copy copies; no tested matrix size divides it, so
// every fill ends in a partial block.
constexpr std::size_t kIV = 5000000;

TEST(CBC_Init_IV, MatchesTheLiteralFill) {
    std::mt19937 rng(401);
    struct Row {
        int size;
        bool key_is_matrix;
        reference::VectorLevel level;
    };
    // A key in the matrix's own buffer always takes the portable step.
    constexpr auto best = reference::VectorLevel::avx512vbmi;
    constexpr auto avx2 = reference::VectorLevel::avx2;
    constexpr auto portable = reference::VectorLevel::portable;
    // Most rows use the widest level, while the avx2 and portable rows check that the narrower
    // paths agree as well.
    const Row rows[] = {{128, false, best},  {256, false, best},     {512, false, best},
                        {1024, false, best}, {512, true, best},      {128, false, avx2},
                        {1024, false, avx2}, {1024, false, portable}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "size " << row.size << (row.key_is_matrix ? " key in place" : "") << ", "
                     << reference::form_name(row.level));
        const reference::UseForm form(row.level);
        const Bytes key = reference::random_bytes(rng, row.size);
        const Bytes start = reference::random_bytes(rng, row.size);
        Bytes fast_m = start, slow_m = start;
        Bytes fast(kIV), slow(kIV);
        // With key_is_matrix the key pointer aliases the matrix being stepped, and each side
        // aliases its own copy so the two runs stay comparable.
        CBC_Init_IV(fast.data(), row.key_is_matrix ? fast_m.data() : key.data(), fast_m.data(),
                    row.size);
        reference::init_iv(slow.data(), row.key_is_matrix ? slow_m.data() : key.data(),
                           slow_m.data(), row.size);
        ASSERT_TRUE(fast == slow);
        // Both the stream and the matrix left after the fill must agree.
        ASSERT_EQ(fast_m, slow_m);
    }
}

TEST(CBC_Init_IV, BlockOrderAndStepCount) {
    std::mt19937 rng(402);
    struct Row {
        int size;
        int steps;
        int cut;
    };
    // steps is 5000000 / size rounded down and cut is the remainder, e.g. 5000000 = 39062 * 128 +
    // 64, so the last 64 bytes form a partial block after 39062 steps.
    for (const Row &row :
         {Row{128, 39062, 64}, Row{256, 19531, 64}, Row{512, 9765, 320}, Row{1024, 4882, 832}}) {
        SCOPED_TRACE(row.size);
        const Bytes key = reference::random_bytes(rng, row.size);
        const Bytes start = reference::random_bytes(rng, row.size);
        Bytes m = start;
        // Eight bytes of 0x77 past kIV act as a guard, checked at iv[kIV].
        Bytes iv(kIV + 8, 0x77);
        CBC_Init_IV(iv.data(), key.data(), m.data(), row.size);

        // Block 0: positions 1 .. S-1, then 0; block 1 starts with byte 1 after one step.
        EXPECT_TRUE(std::equal(start.begin() + 1, start.end(), iv.begin()));
        EXPECT_EQ(iv[row.size - 1], start[0]);
        Bytes one = start;
        ChangeCodeMatrix(key.data(), one.data(), row.size);
        // Block 1 is read from the matrix after exactly one ChangeCodeMatrix step.
        EXPECT_EQ(iv[row.size], one[1]);

        Bytes advanced = start;
        for (int s = 0; s < row.steps; ++s) {
            ChangeCodeMatrix(key.data(), advanced.data(), row.size);
        }
        EXPECT_EQ(m, advanced) << "exactly one step per whole block";
        // The partial tail takes positions 1 .. cut of the fully stepped matrix and causes no
        // further step, as the line above shows.
        EXPECT_TRUE(std::equal(advanced.begin() + 1, advanced.begin() + 1 + row.cut,
                               iv.begin() + (kIV - row.cut)));
        EXPECT_EQ(iv[kIV], 0x77);
    }
}

TEST(CBC_Init_IV, UnlistedSizeWorksAs128) {
    std::mt19937 rng(403);
    const Bytes key = reference::random_bytes(rng, 2048);
    const Bytes start = reference::random_bytes(rng, 2048);
    Bytes want_m = start;
    Bytes want(kIV);
    // The 128-size result is the yardstick, and bytes from 128 onward of the matrix must stay as
    // they started.
    CBC_Init_IV(want.data(), key.data(), want_m.data(), 128);
    EXPECT_TRUE(std::equal(start.begin() + 128, start.end(), want_m.begin() + 128));
    // Zero, negative, unlisted and oversized sizes must all give exactly the 128 result; the
    // 2048-byte buffers keep the oversized case in range.
    for (int size : {0, -1, 100, 2048}) {
        SCOPED_TRACE(size);
        Bytes m = start;
        Bytes iv(kIV);
        CBC_Init_IV(iv.data(), key.data(), m.data(), size);
        EXPECT_TRUE(iv == want);
        EXPECT_EQ(m, want_m);
    }
}

// 16-byte aligned buffer with a little room behind the used part.
struct Aligned {
    // The 32 spare bytes cover an alignment shift of up to 15 and still leave at least 17 bytes
    // behind n.
    explicit Aligned(std::size_t n) : bytes(n + 32) {}
    std::uint8_t *data() {
        auto addr = reinterpret_cast<std::uintptr_t>(bytes.data());
        // Distance to the next 16-byte boundary, e.g. addr % 16 == 5 gives 11, and the outer % 16
        // turns an aligned 16 into 0.
        return bytes.data() + ((16 - addr % 16) % 16);
    }
    Bytes bytes;
};

TEST(CBC_Crypt, XorsExactlyTheLengthInBothForms) {
    std::mt19937 rng(404);
    const Bytes stream = reference::random_bytes(rng, kIV);
    // The 16 extra bytes let the bytes-behind check run even at the full length.
    const Bytes plain = reference::random_bytes(rng, kIV + 16);
    Bytes mixed = plain;
    for (std::size_t k = 0; k < kIV; ++k) {
        mixed[k] ^= stream[k];
    }
    Aligned iv(kIV);
    std::memcpy(iv.data(), stream.data(), kIV);
    Aligned data(kIV + 16);
    for (int length : {-5, 0, 1, 7, 8, 13, 15, 16, 17, 31, 1000, 4099, 5000000}) {
        for (bool sse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "length " << length << (sse ? " SSE" : ""));
            // A negative length must behave like zero and change nothing.
            const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
            std::memcpy(data.data(), plain.data(), n + 16);
            (sse ? CBC_Crypt_SSE : CBC_Crypt)(data.data(), iv.data(), length);
            EXPECT_EQ(std::memcmp(data.data(), mixed.data(), n), 0);
            EXPECT_EQ(std::memcmp(data.data() + n, plain.data() + n, 16), 0) << "bytes behind";
            (sse ? CBC_Crypt_SSE : CBC_Crypt)(data.data(), iv.data(), length);
            // XOR with the same stream undoes itself, so a second call restores data and the 16
            // bytes behind it.
            EXPECT_EQ(std::memcmp(data.data(), plain.data(), n + 16), 0)
                << "applied twice restores the data";
        }
    }
}

TEST(CBC_Copy, CopiesExactlyTheStreamInBothForms) {
    std::mt19937 rng(405);
    Aligned src(kIV + 16);
    const Bytes bytes = reference::random_bytes(rng, kIV + 16);
    std::memcpy(src.data(), bytes.data(), bytes.size());
    for (bool sse : {false, true}) {
        SCOPED_TRACE(sse ? "SSE" : "8-byte");
        Aligned dst(kIV + 16);
        // The 0xAB fill shows any write past kIV, since CBC_Copy takes no length and must stop at
        // the stream end.
        std::memset(dst.data(), 0xAB, kIV + 16);
        (sse ? CBC_Copy_SSE : CBC_Copy)(dst.data(), src.data());
        EXPECT_EQ(std::memcmp(dst.data(), src.data(), kIV), 0);
        EXPECT_TRUE(
            std::all_of(dst.data() + kIV, dst.data() + kIV + 16, [](auto b) { return b == 0xAB; }));
    }
}

} // namespace
