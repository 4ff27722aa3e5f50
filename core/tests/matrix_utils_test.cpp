/*
 * Tests the digest utilities (compare, copy, and the four printers) against reference::normalize,
 * under which any size other than 128, 256, 512 or 1024 is treated as 128. Buffers are 2048 bytes,
 * and their bytes past the normalised size are set to marked or differing values, so a routine
 * that reads or writes too far shows up. The printers are checked against local builders: alnum_of
 * keeps ASCII letters and digits, and hex_of writes lowercase hex. The last test checks that a
 * text returned by PrintDigestA is not overwritten by calls to the other three printers.
 */
#include "reference.h"

#include <trvcore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CompareDigest, ComparesExactlyTheNormalisedSize) {
    struct Row {
        int size;
        int differ_at; // -1: equal
        int want;
    };
    // A result of 1 means equal. Worked rows: {128, 128, 1} differs just past the compared bytes;
    // {2048, 128, 1} normalises 2048 to 128; {0, 127, 0} normalises 0 to 128, so byte 127 is
    // compared; {512, 600, 1} differs outside the 512 compared bytes.
    const Row rows[] = {
        {128, -1, 1}, {128, 0, 0},   {128, 127, 0},   {128, 128, 1}, {2048, 128, 1},
        {0, 127, 0},  {256, 200, 0}, {1024, 1023, 0}, {1024, -1, 1}, {512, 600, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " differ at " << row.differ_at);
        Bytes a(2048, 0x42);
        Bytes b = a;
        if (row.differ_at >= 0) {
            b[row.differ_at] ^= 1;
        }
        EXPECT_EQ(CompareDigest(a.data(), b.data(), row.size), row.want);
    }
}

TEST(CopyDigest, CopiesTheNormalisedSizeInBothForms) {
    std::mt19937 rng(201);
    alignas(16) std::uint8_t src[2048];
    for (auto &b : src) {
        b = static_cast<std::uint8_t>(rng());
    }
    // The sizes 0, -7 and 2048 all normalise to 128, so each of them copies 128 bytes.
    for (int size : {128, 256, 512, 1024, 0, -7, 2048}) {
        const int copied = reference::normalize(size);
        for (bool sse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (sse ? " SSE" : ""));
            alignas(16) std::uint8_t dst[2048];
            // The 0xCC fill marks bytes that were not written; the byte just past the copied
            // length and the last byte must both keep it.
            std::memset(dst, 0xCC, sizeof dst);
            (sse ? CopyDigest_SSE : CopyDigest)(src, dst, size);
            EXPECT_EQ(std::memcmp(dst, src, copied), 0);
            EXPECT_EQ(dst[copied], 0xCC);
            EXPECT_EQ(dst[sizeof dst - 1], 0xCC);
        }
    }
}

template <class Char> std::basic_string<Char> alnum_of(const Bytes &m, int size) {
    std::basic_string<Char> t;
    for (int k = 0; k < reference::normalize(size); ++k) {
        const int b = m[k];
        // Only ASCII digits and letters pass, so bytes just outside these ranges, such as '@' and
        // '{', are dropped.
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            t.push_back(static_cast<Char>(b));
        }
    }
    return t;
}

template <class Char> std::basic_string<Char> hex_of(const Bytes &m, int size) {
    std::basic_string<Char> t;
    for (int k = 0; k < reference::normalize(size); ++k) {
        t.push_back(static_cast<Char>("0123456789abcdef"[m[k] >> 4]));
        t.push_back(static_cast<Char>("0123456789abcdef"[m[k] & 15]));
    }
    return t;
}

TEST(PrintDigest, PrintsFromTheNormalisedSize) {
    std::mt19937 rng(202);
    const Bytes m = reference::random_bytes(rng, 1024);
    // The sizes 300, 0 and 2048 all print the first 128 bytes.
    for (int size : {128, 256, 512, 1024, 300, 0, 2048}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(std::string(PrintDigestA(m.data(), size)), alnum_of<char>(m, size));
        EXPECT_EQ(std::u16string(PrintDigestW(m.data(), size)), alnum_of<char16_t>(m, size));
        EXPECT_EQ(std::string(PrintDigestHexA(m.data(), size)), hex_of<char>(m, size));
        EXPECT_EQ(std::u16string(PrintDigestHexW(m.data(), size)), hex_of<char16_t>(m, size));
    }
}

TEST(PrintDigest, KnownForms) {
    // The 0x80 filler is not a letter or digit, so only the bytes set below can appear in the
    // letter-and-digit text.
    Bytes m(128, 0x80);
    m[0] = 0xA5;
    m[1] = 0x0F;
    m[2] = '0';
    m[3] = 'Z';
    m[4] = 'a';
    m[5] = '@'; // just below 'A'
    m[6] = '{'; // just above 'z'
    const std::string hex = PrintDigestHexA(m.data(), 128);
    EXPECT_EQ(hex.size(), 256u);
    EXPECT_EQ(hex.substr(0, 4), "a50f");
    EXPECT_EQ(std::u16string(PrintDigestHexW(m.data(), 128)).substr(0, 4), u"a50f");
    // 0xA5, 0x0F, '@', '{' and the filler are dropped, leaving "0Za".
    EXPECT_STREQ(PrintDigestA(m.data(), 128), "0Za");

    // With no printable byte, the printers still return a valid pointer to an empty, terminated
    // text.
    const Bytes none(128, 0xFF);
    const char *empty = PrintDigestA(none.data(), 128);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    const char16_t *empty_w = PrintDigestW(none.data(), 128);
    ASSERT_NE(empty_w, nullptr);
    EXPECT_EQ(empty_w[0], 0);
}

TEST(PrintDigest, EachFunctionKeepsItsOwnText) {
    Bytes first(128, 'x');
    Bytes second(128, 'y');
    const char *a = PrintDigestA(first.data(), 128);
    const std::string copy = a;
    PrintDigestW(second.data(), 128);
    PrintDigestHexA(second.data(), 128);
    PrintDigestHexW(second.data(), 128);
    EXPECT_EQ(std::string(a), copy) << "other printing functions leave the text alone";
    // A second call of PrintDigestA with new input must return the new text.
    EXPECT_EQ(std::string(PrintDigestA(second.data(), 128)), std::string(128, 'y'));
}

} // namespace
