/*
 * Checks DataShift_Encode against fixed strings and against the step-by-step
 * reference::data_shift_encode on random data, and checks that DataShift_Decode restores every
 * input. The rows show that lengths under 16, zero or negative move nothing, that a 17th byte
 * stays where it is, and that encoding twice is not decoding.
 */
#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes text by value, so each call encodes its own copy and the row's input stays intact for the
// decode check.
std::string encoded(std::string text, std::int64_t length) {
    DataShift_Encode(reinterpret_cast<std::uint8_t *>(text.data()), length);
    return text;
}

TEST(DataShift, KnownAnswers) {
    struct Row {
        std::string input;
        std::int64_t length;
        std::string want;
    };
    const Row rows[] = {
        {"ABCDEFGHIJKLMNOP", 16, "CADBGEHFKILJOMPN"},
        {"ABCDEFGHIJKLMNOPQ", 17, "CADBGEHFKILJOMPNQ"},
        {"ABCDEFGHABCDEFGHABCDEFGHABCDEFGH", 32, "FBHDEAGCFBHDEAGCFBHDEAGCFBHDEAGC"},
        {"ABCDEFGHIJKLMNO", 15, "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOP", 0, "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOP", -16, "ABCDEFGHIJKLMNOP"},
        {"CADBGEHFKILJOMPN", 16, "DCBAHGFELKJIPONM"}, // twice is not the inverse
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input + " / " + std::to_string(row.length));
        EXPECT_EQ(encoded(row.input, row.length), row.want);
        // Decoding the expected output, not the encoded copy, checks Decode on its own.
        std::string back = row.want;
        DataShift_Decode(reinterpret_cast<std::uint8_t *>(back.data()), row.length);
        EXPECT_EQ(back, row.input);
    }
}

TEST(DataShift, MatchesTheLiteralStepsAndDecodeRestores) {
    std::mt19937 rng(501);
    // 100 bytes past the 5,000,000 cap, so the two longest lengths show that the bytes beyond the
    // cap stay as they were.
    const Bytes original = reference::random_bytes(rng, 5000100);
    for (std::int64_t length : {16, 31, 33, 64, 1000, 65537, 4999999, 5000100}) {
        SCOPED_TRACE(length);
        Bytes fast = original;
        Bytes slow = original;
        DataShift_Encode(fast.data(), length);
        reference::data_shift_encode(slow.data(), static_cast<long>(length));
        ASSERT_TRUE(fast == slow);
        // At the cap only the first 5,000,000 bytes move.
        if (length >= 5000000) {
            ASSERT_TRUE(
                std::equal(original.begin() + 5000000, original.end(), fast.begin() + 5000000));
        }
        DataShift_Decode(fast.data(), length);
        ASSERT_TRUE(fast == original);
    }
}

} // namespace
