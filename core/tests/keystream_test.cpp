/*
 * Tests ByteCrypt and its word form ByteCryptMMX, which combine data with bytes from the code
 * matrix and step the matrix with ChangeCodeMatrix along the way. Results are compared with the
 * literal steps in reference.h over each level in reference::kForms, each size, many lengths and
 * both key-aliasing cases. Fixed tables then pin how far each form writes, how many steps it
 * takes, the output for all-zero matrices and the handling of unlisted sizes. The byte form
 * touches length bytes, while the word form writes whole 8-byte words. A second call from the same
 * starting matrix undoes the first, and several tests rely on this.
 */
#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Crypt = void (*)(uint8_t *, const uint8_t *, uint8_t *, int32_t, int32_t);

// Buffer size each form touches for a length.
std::size_t touched(bool words, int length) {
    // The word form rounds up to whole words: lengths 0 and 7 touch 8 bytes and 8 touches 16.
    // Negative lengths touch nothing in either form.
    return words ? static_cast<std::size_t>(8 * reference::byte_crypt_words(length))
                 : static_cast<std::size_t>(std::max(length, 0));
}

TEST(ByteCrypt, BothFormsMatchTheLiteralStepsOnRandomInput) {
    for (auto level : reference::kForms) {
        const reference::UseForm form(level);
        SCOPED_TRACE(reference::form_name(level));
        std::mt19937 rng(301);
        for (int size : reference::kSizes) {
            // Lengths sit on and around multiples of 8 and 128 so that word tails and block edges
            // are exercised.
            for (int length : {1, 2, 7, 8, 9, 127, 128, 129, 1000, 4093, 20000}) {
                for (bool words : {false, true}) {
                    for (bool key_is_matrix : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "size " << size << " length " << length
                                                        << (words ? " words" : " bytes")
                                                        << (key_is_matrix ? " key in place" : ""));
                        const Bytes key = reference::random_bytes(rng, size);
                        const Bytes start = reference::random_bytes(rng, size);
                        // Sixteen extra bytes past the touched range are compared as well, so any
                        // stray write shows up.
                        const Bytes data =
                            reference::random_bytes(rng, touched(words, length) + 16);

                        Bytes fast_m = start, slow_m = start;
                        Bytes fast_d = data, slow_d = data;
                        const std::uint8_t *fast_k = key_is_matrix ? fast_m.data() : key.data();
                        const std::uint8_t *slow_k = key_is_matrix ? slow_m.data() : key.data();
                        (words ? ByteCryptMMX : ByteCrypt)(fast_d.data(), fast_k, fast_m.data(),
                                                           size, length);
                        (words ? reference::byte_crypt_mmx : reference::byte_crypt)(
                            slow_d.data(), slow_k, slow_m.data(), size, length);
                        ASSERT_EQ(fast_d, slow_d);
                        ASSERT_EQ(fast_m, slow_m);
                    }
                }
            }
        }
    }
}

// Unlike CBC_Init_IV, these sizes are not treated as 128; both forms must leave the matrix and the
// data untouched.
TEST(ByteCrypt, UnlistedSizeChangesNothing) {
    for (int size : {0, -1, 100, 2048}) {
        for (Crypt crypt : {Crypt{ByteCrypt}, Crypt{ByteCryptMMX}}) {
            SCOPED_TRACE(size);
            Bytes key(2048, 1), m(2048, 2), d(256, 3);
            crypt(d.data(), key.data(), m.data(), size, 200);
            EXPECT_EQ(m, Bytes(2048, 2));
            EXPECT_EQ(d, Bytes(256, 3));
        }
    }
}

TEST(ByteCrypt, ZeroMatricesKnownAnswers) {
    const Bytes key(128, 0);
    {
        Bytes m(128, 0), d(120, 0);
        ByteCrypt(d.data(), key.data(), m.data(), 128, 120);
        // With an all-zero key and matrix the byte form gives 255 first and then counts down from
        // 128, so d[1] = 128 and d[112] = 17.
        EXPECT_EQ(d[0], 255);
        for (int k = 1; k <= 112; ++k) {
            ASSERT_EQ(d[k], 129 - k) << "byte " << k;
        }
    }
    {
        Bytes m(128, 0), d(304, 0);
        // The word form gives 255 across the first 128 bytes and then counts down from 128 at byte
        // 128 to 9 at byte 247; the 304-byte buffer has room for the whole words it writes.
        ByteCryptMMX(d.data(), key.data(), m.data(), 128, 300);
        for (int k = 0; k < 128; ++k) {
            ASSERT_EQ(d[k], 255) << "byte " << k;
        }
        for (int k = 128; k < 248; ++k) {
            ASSERT_EQ(d[k], 256 - k) << "byte " << k;
        }
    }
}

// Number of change steps a call makes, seen by replaying steps on a copy of the start.
int steps_taken(const Bytes &key, const Bytes &start, const Bytes &after, int size) {
    // Returns the first step count at which the copy equals after, or -1 if there is no match
    // within 100000 steps.
    Bytes m = start;
    for (int steps = 0; steps < 100000; ++steps) {
        if (m == after) {
            return steps;
        }
        ChangeCodeMatrix(key.data(), m.data(), size);
    }
    return -1;
}

TEST(ByteCrypt, LengthEdges) {
    std::mt19937 rng(302);
    const Bytes key = reference::random_bytes(rng, 128);
    const Bytes start = reference::random_bytes(rng, 128);
    struct Row {
        bool words;
        int length;
        std::size_t changed_bytes; // bytes transformed from position 0
        int steps;
    };
    // A byte length of 1 already costs one step, while word lengths up to 8 cost none and 127
    // costs one. Word length 8 changes 16 bytes, so a multiple of 8 gets an extra word here.
    const Row rows[] = {
        {false, 0, 0, 0}, {false, -5, 0, 0}, {false, 1, 1, 1},    {true, 0, 8, 0},
        {true, 7, 8, 0},  {true, 8, 16, 0},  {true, 127, 128, 1}, {true, -1, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.words ? "words" : "bytes") << " length " << row.length);
        Bytes m = start;
        Bytes d(256, 0x5A);
        (row.words ? ByteCryptMMX : ByteCrypt)(d.data(), key.data(), m.data(), 128, row.length);
        EXPECT_TRUE(std::all_of(d.begin() + static_cast<long>(row.changed_bytes), d.end(),
                                [](auto b) { return b == 0x5A; }));
        if (row.changed_bytes > 0) {
            // This agrees with the zero-matrix answer of 255: both fit a first byte of data ^ M[0]
            // ^ 0xFF, since 0x5A ^ 0xFF = 0xA5.
            EXPECT_EQ(d[0], static_cast<std::uint8_t>(start[0] ^ 0xA5)) << "first byte uses M[0]";
        }
        EXPECT_EQ(steps_taken(key, start, m, 128), row.steps);
    }
}

TEST(ByteCrypt, WordCountAroundFiveMillion) {
    std::mt19937 rng(303);
    const Bytes key = reference::random_bytes(rng, 1024);
    const Bytes start = reference::random_bytes(rng, 1024);
    struct Row {
        int length;
        std::size_t words;
    };
    // At this scale length 5000000 gives exactly 625000 words with no extra word, unlike length 8
    // in LengthEdges, while 5000001 adds one.
    for (const Row &row : {Row{4999999, 625000}, Row{5000000, 625000}, Row{5000001, 625001}}) {
        SCOPED_TRACE(row.length);
        Bytes d(5000016, 0);
        Bytes m = start;
        ByteCryptMMX(d.data(), key.data(), m.data(), 1024, row.length);
        const std::size_t end = 8 * row.words;
        // Nothing past the written words may change.
        EXPECT_EQ(Bytes(d.begin() + static_cast<long>(end), d.end()), Bytes(d.size() - end, 0));
        Bytes again = d;
        Bytes m2 = start;
        ByteCryptMMX(again.data(), key.data(), m2.data(), 1024, row.length);
        EXPECT_TRUE(again == Bytes(d.size(), 0)) << "the same call restores the data";
        // Both runs must leave the matrix in the same state, so the step count does not depend on
        // the data.
        EXPECT_EQ(m, m2);
    }
}

TEST(ByteCrypt, RepeatedCallRestoresAndFormsDiffer) {
    std::mt19937 rng(304);
    for (int size : reference::kSizes) {
        SCOPED_TRACE(size);
        const Bytes key = reference::random_bytes(rng, size);
        const Bytes start = reference::random_bytes(rng, size);
        const Bytes plain = reference::random_bytes(rng, 3008);
        for (Crypt crypt : {Crypt{ByteCrypt}, Crypt{ByteCryptMMX}}) {
            Bytes d = plain, m1 = start, m2 = start;
            crypt(d.data(), key.data(), m1.data(), size, 3000);
            // A second call starting again from the original matrix must restore the plain data.
            EXPECT_NE(d, plain);
            crypt(d.data(), key.data(), m2.data(), size, 3000);
            EXPECT_EQ(d, plain);
        }
        Bytes bytes = plain, words = plain, m1 = start, m2 = start;
        ByteCrypt(bytes.data(), key.data(), m1.data(), size, 3000);
        ByteCryptMMX(words.data(), key.data(), m2.data(), size, 3000);
        // Only the first byte is shared; after that the two forms produce different keystreams.
        EXPECT_EQ(bytes[0], words[0]) << "both start with M[0]";
        EXPECT_NE(bytes, words);
        Bytes mixed = bytes, m3 = start;
        ByteCryptMMX(mixed.data(), key.data(), m3.data(), size, 3000);
        // Because the keystreams differ, the word form cannot undo the byte form.
        EXPECT_NE(mixed, plain) << "the word form does not undo the byte form";
    }
}

} // namespace
