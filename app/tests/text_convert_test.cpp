// The program's conversion between UTF-8 and UTF-16: every code point both ways, and what
// becomes of text that is not well formed.
#include "logic/text_convert.h"

#include <gtest/gtest.h>

namespace {

using text_convert::ToQString;
using text_convert::ToUtf16;
using text_convert::ToUtf8;

TEST(TextConvert, WellFormedTextsGoBothWaysUnchanged) {
    const struct {
        std::string Utf8;
        std::u16string Utf16;
    } Cases[] = {
        {"", u""},
        {"TERVUN Kestrum", u"TERVUN Kestrum"},
        {"Größe \xE2\x82\xAC", u"Größe €"},
        {"\xF0\x9F\x94\x91", u"\U0001F511"}, // beyond the first plane: a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto &Case : Cases) {
        EXPECT_EQ(ToUtf16(Case.Utf8), Case.Utf16);
        EXPECT_EQ(ToUtf8(Case.Utf16), Case.Utf8);
        EXPECT_EQ(ToQString(Case.Utf8), ToQString(Case.Utf16));
        EXPECT_EQ(ToQString(Case.Utf8).size(), qsizetype(Case.Utf16.size()));
    }
}

TEST(TextConvert, MalformedTextIsReplacedNotDropped) {
    EXPECT_EQ(ToUtf16("a\xFF"
                      "b"),
              u"a\uFFFDb");
    EXPECT_EQ(ToUtf16("\xC3"), u"\uFFFD"); // cut inside a character
    EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
}

} // namespace
