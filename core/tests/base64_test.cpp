#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string encode(const Bytes &in, std::uint32_t width) {
    std::string out(4 * (in.size() / 3 + 1) + 2 * (in.size() / 3) + 16, '\x01');
    const int32_t n =
        Base64EncodeBinCR(in.data(), out.data(), static_cast<std::uint32_t>(in.size()), width);
    EXPECT_EQ(out[n], '\x01') << "nothing written past the result";
    out.resize(n);
    return out;
}

// Decodes the first n characters of text; the buffer behind them holds the rest of text.
Bytes decode(const std::string &text, std::uint32_t n) {
    Bytes out(text.size() + 16, 0xEE);
    const int32_t got = Base64DecodeBinCR(text.c_str(), out.data(), n);
    EXPECT_EQ(out[got], 0xEE) << "nothing written past the result";
    out.resize(got);
    return out;
}

Bytes bytes_of(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

TEST(Base64Encode, KnownRows) {
    const std::string line76 = reference::base64_encode(Bytes(57, 'q').data(), 57, 76);
    struct Row {
        std::size_t length;
        std::uint32_t width;
        std::size_t result;
        bool ends_with_crlf;
    };
    const Row rows[] = {
        {57, 76, 78, true}, {58, 76, 82, false}, {56, 76, 76, false}, {48, 0, 66, true},
        {48, 1, 66, true},  {48, 3, 66, true},   {0, 76, 0, false},   {1, 4, 4, false},
        {2, 4, 4, false},   {3, 4, 6, true},     {3, 76, 4, false},   {6, 7, 12, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.length << " bytes, width " << row.width);
        const std::string out = encode(Bytes(row.length, 'q'), row.width);
        EXPECT_EQ(out.size(), row.result);
        EXPECT_EQ(out.size() >= 2 && out.substr(out.size() - 2) == "\r\n", row.ends_with_crlf);
    }
    EXPECT_EQ(encode(bytes_of("abc"), 76), "YWJj");
    EXPECT_EQ(encode(bytes_of("abc"), 4), "YWJj\r\n");
    EXPECT_EQ(encode(bytes_of("a"), 4), "YQ==");
    EXPECT_EQ(encode(bytes_of("ab"), 0), "YWI=");
    EXPECT_EQ(encode(bytes_of("abcd"), 4), "YWJj\r\nZA==");
}

TEST(Base64Encode, MatchesTheLiteralStepsAndTheOutputSize) {
    std::mt19937 rng(601);
    for (std::uint32_t width : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 64u, 76u, 77u, 1000u, 0xFFFFFFFFu}) {
        for (std::size_t length : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 114u, 1000u, 20001u}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, width " << width);
            const Bytes in = reference::random_bytes(rng, length);
            const std::string out = encode(in, width);
            ASSERT_EQ(out, reference::base64_encode(in.data(), static_cast<std::uint32_t>(length),
                                                    width));
            const std::size_t g = width >= 4 ? width / 4 : 16;
            ASSERT_EQ(out.size(), 4 * ((length + 2) / 3) + 2 * ((length / 3) / g));
            ASSERT_EQ(decode(out, static_cast<std::uint32_t>(out.size())), in);
        }
    }
}

TEST(Base64Decode, KnownRows) {
    struct Row {
        std::string text;
        std::uint32_t n; // characters given; the rest of text lies behind them
        std::string want;
    };
    const Row rows[] = {
        {"YWJj", 4, "abc"},
        {"YQ==", 4, "a"},
        {"YWI=", 4, "ab"},
        {" Y W\r\nJ\tj ", 10, "abc"},
        {"YQ==YWJj", 8, "aabc"},
        {"YWJj\r\n", 6, "abc"},
        {"YWJjYWJj", 6, "abcabc"},   // a group once begun is completed past n
        {"YWJj  YWJj", 5, "abc"},    // white space reaching n ends the decoding
        {"YW=j", 4, "a"},            // a third '=' gives one byte whatever follows
        {"YWJjY*Jj", 8, "abcabc"},   // '*' keeps the place's value from the group before
        {"YWJjYQ==Y*", 10, "abcaa"}, // ... even when that was a pad: g2 pad gives one byte
        {"", 0, ""},
        {" \r\n\t", 4, ""},
        {"YWJj", 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("\"" + row.text + "\" n=" + std::to_string(row.n));
        const Bytes got = decode(row.text, row.n);
        EXPECT_EQ(std::string(got.begin(), got.end()), row.want);
        EXPECT_EQ(got, reference::base64_decode(row.text.c_str(), row.n));
    }
}

TEST(Base64Decode, MatchesTheLiteralStepsOnMixedText) {
    // Runs of alphabet characters (so the fast path engages) broken by white space, pads and
    // characters outside the alphabet, cut at any length.
    std::mt19937 rng(602);
    const std::string specials = " \t\r\n=*-\x80\x01.";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int pieces = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < pieces; ++k) {
            const int run = static_cast<int>(rng() % 30);
            for (int c = 0; c < run; ++c) {
                text += reference::kAlphabet[rng() % 64];
            }
            const int extra = static_cast<int>(rng() % 3);
            for (int c = 0; c < extra; ++c) {
                text += specials[rng() % specials.size()];
            }
        }
        const auto n = static_cast<std::uint32_t>(rng() % (text.size() + 1));
        text += "AAA"; // completes any group under way at n
        SCOPED_TRACE(testing::Message() << "round " << round << " n=" << n);
        ASSERT_EQ(decode(text, n), reference::base64_decode(text.c_str(), n));
    }
}

} // namespace
