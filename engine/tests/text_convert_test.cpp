/*
 * Checks utf16_to_utf8 and utf8_to_utf16 in both directions on ASCII, accented, CJK and non-BMP
 * text. UTF-16 with an unpaired surrogate must give nullopt, while bad UTF-8 is still decoded with
 * U+FFFD standing for each bad sequence. u16_view must turn a null pointer into an empty view.
 */
#include "text_convert.h"

#include <gtest/gtest.h>

namespace tervun_engine {
namespace {

TEST(TextConvert, Utf16AndUtf8RoundTrip) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", ""},
        {u"/tmp/plain.txt", "/tmp/plain.txt"},
        {u"/home/jörg/Übung ß.trv", "/home/j\xc3\xb6rg/\xc3\x9c"
                                    "bung \xc3\x9f.trv"},
        {u"日本", "\xe6\x97\xa5\xe6\x9c\xac"},
        {u"a\U0001F511b", "a\xf0\x9f\x94\x91"
                          "b"},
    };
    // Every pair must convert both ways, so a converter correct in only one direction fails.
    for (const auto &[utf16, utf8] : cases) {
        EXPECT_EQ(utf16_to_utf8(utf16), utf8);
        EXPECT_EQ(utf8_to_utf16(utf8), utf16);
    }
}

TEST(TextConvert, LoneSurrogatesAreRefused) {
    // The cases are a high surrogate at the end, a low one at the start, and a high one followed
    // by a plain letter.
    for (const std::u16string &bad :
         {std::u16string(u"a") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)) + u"b",
          std::u16string(u"x") + char16_t(0xD83D) + u"y"})
        EXPECT_EQ(utf16_to_utf8(bad), std::nullopt);
}

TEST(TextConvert, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(utf8_to_utf16("a\xff"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8_to_utf16("\xc3"), u"\uFFFD");         // cut sequence
    // The overlong form and the encoded surrogate must each become a single U+FFFD, not one per
    // byte.
    EXPECT_EQ(utf8_to_utf16("\xc0\xaf"), u"\uFFFD");     // overlong
    EXPECT_EQ(utf8_to_utf16("\xed\xa0\x80"), u"\uFFFD"); // encoded surrogate
    EXPECT_EQ(utf8_to_utf16("\xe6\x97"
                            "A"),
              u"\uFFFDA"); // continuation missing
}

TEST(TextConvert, NullTextIsEmpty) {
    EXPECT_TRUE(u16_view(nullptr).empty());
    EXPECT_EQ(u16_view(u"ab"), u"ab");
}

} // namespace
} // namespace tervun_engine
