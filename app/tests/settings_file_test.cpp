/*
 * Checks the settings text both ways: FormatSettings writes six KEY=value lines ending in CRLF,
 * and ParseSettings turns text into Entry values in file order. The helpers for splitting,
 * trimming and upper-casing are checked on their own with tables of inputs. A number that cannot
 * be read still yields its key's entry, with a default value, and a round trip checks that extreme
 * values survive.
 */
#include "settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings_file {
// Lets GoogleTest print an Entry in a failed comparison; it sits in Entry's namespace so the
// lookup finds it.
void PrintTo(const Entry &E, std::ostream *Out) {
    *Out << "{" << int(E.Which) << ", " << E.Number << ", \"" << E.Text << "\"}";
}
} // namespace settings_file

namespace {

using settings_file::Entry;
using settings_file::Key;

TEST(SettingsFile, WritesSixLinesWithCrLf) {
    settings_file::TTRVINIData Data;
    Data.ClientHeight = 600;
    Data.ClientWidth = 1024;
    Data.ClientXPos = -8;
    Data.ClientYPos = 0;
    Data.ClientState = 3;
    Data.ClientLanguage = "lng.english.so";
    EXPECT_EQ(settings_file::FormatSettings(Data),
              "CLIENTHEIGHT=600\r\nCLIENTWIDTH=1024\r\nCLIENTXPOS=-8\r\nCLIENTYPOS=0\r\n"
              "CLIENTSTATE=3\r\nCLIENTLANGUAGE=lng.english.so\r\n");
    // An empty language still gives its line, with nothing after the equals sign.
    Data.ClientLanguage.clear();
    EXPECT_TRUE(settings_file::FormatSettings(Data).ends_with("\r\nCLIENTLANGUAGE=\r\n"));
}

TEST(SettingsFile, SplitsFieldsAtEqualsWithQuotes) {
    using Fields = std::vector<std::string>;
    // Quotes count only at a field's start: inside them an equals sign does not split, a doubled
    // quote is one quote, and a missing closing quote runs to the end of the line. The last row
    // shows a quote after a space kept as plain text, so that value splits at its equals sign.
    const struct {
        const char *Line;
        Fields Expected;
    } Rows[] = {
        {"", {}},
        {"CLIENTHEIGHT=", {"CLIENTHEIGHT", ""}},
        {"a=b", {"a", "b"}},
        {" a = b ", {" a ", " b "}},
        {"a=b=c", {"a", "b", "c"}},
        {"=", {"", ""}},
        {"==", {"", "", ""}},
        {"//", {"//"}},
        {"a=\"x=y\"", {"a", "x=y"}},
        {"a=\"say \"\"hi\"\"\"", {"a", "say \"hi\""}},
        {"a=\"open=ended", {"a", "open=ended"}},
        {"\"k\"v", {"k", "v"}},
        {"\"k\"=", {"k", ""}},
        {"a= \"x=y\"", {"a", " \"x", "y\""}},
    };
    for (const auto &Row : Rows)
        EXPECT_EQ(settings_file::SplitFields(Row.Line), Row.Expected) << Row.Line;
}

TEST(SettingsFile, LinesEndAtCrLfLfOrCr) {
    using Lines = std::vector<std::string_view>;
    // CRLF is one break but LF followed by CR is two, so "\n\r" gives two empty lines; a final
    // break adds no empty line after it.
    EXPECT_EQ(settings_file::SplitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(settings_file::SplitLines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(settings_file::SplitLines(""), Lines{});
    EXPECT_EQ(settings_file::SplitLines("\n\r"), (Lines{"", ""}));
}

TEST(SettingsFile, TrimsControlsAndUpperCasesAsciiOnly) {
    // Control characters and spaces go from both ends while the inner space stays; only ASCII
    // letters are raised, so UTF-8 bytes pass unchanged.
    EXPECT_EQ(settings_file::Trim("\t\x01 a b \x1f\r"), "a b");
    EXPECT_EQ(settings_file::Trim(" \t "), "");
    EXPECT_EQ(settings_file::UpperAscii("clientwidth\xc3\xa4"), "CLIENTWIDTH\xc3\xa4");
}

struct ParseRow {
    const char *Text;
    std::vector<Entry> Expected;
};

// Keys match after trimming and in any case. The defaults for an unreadable number are 900 for
// width, 600 for height, 100 for each position and 0 for state.
TEST(SettingsFile, ReadsEntriesInFileOrderWithDefaults) {
    const Key H = Key::ClientHeight, W = Key::ClientWidth, X = Key::ClientXPos, Y = Key::ClientYPos,
              S = Key::ClientState, L = Key::ClientLanguage;
    // Numbers may carry a plus sign or be written as $ or 0x hexadecimal, & octal or % binary:
    // $2A0 is 2*256+10*16 = 672. 4294968296 is 2^32+1000 and keeps its low 32 bits, 1000. An
    // unquoted language containing an equals sign has three fields and gives no entry.
    const ParseRow Rows[] = {
        {"", {}},
        {"CLIENTHEIGHT=700\r\nCLIENTWIDTH=1000\r\nCLIENTXPOS=10\r\nCLIENTYPOS=20\r\n"
         "CLIENTSTATE=2\r\nCLIENTLANGUAGE=lng.german.so\r\n",
         {{H, 700}, {W, 1000}, {X, 10}, {Y, 20}, {S, 2}, {L, 0, "lng.german.so"}}},
        {"  clientwidth  =  1000  ", {{W, 1000}}},
        {"\tClientXpos=-8\n", {{X, -8}}},
        {"CLIENTWIDTH=wide\nCLIENTWIDTH=\nCLIENTWIDTH=12px\nCLIENTWIDTH=1.5",
         {{W, 900}, {W, 900}, {W, 900}, {W, 900}}},
        {"CLIENTHEIGHT=x\rCLIENTXPOS=x\rCLIENTYPOS=x\rCLIENTSTATE=x",
         {{H, 600}, {X, 100}, {Y, 100}, {S, 0}}},
        {"CLIENTHEIGHT=+640\nCLIENTHEIGHT=$2A0\nCLIENTHEIGHT=0x2a0\nCLIENTHEIGHT=&1240\n"
         "CLIENTHEIGHT=%1010100000",
         {{H, 640}, {H, 672}, {H, 672}, {H, 672}, {H, 672}}},
        // The low 32 bits of a 64-bit number; a larger one is no number.
        {"CLIENTXPOS=4294967295\nCLIENTXPOS=4294968296\nCLIENTXPOS=99999999999999999999",
         {{X, -1}, {X, 1000}, {X, 100}}},
        {"CLIENTLANGUAGE=\"lng.a=b.so\"\nCLIENTLANGUAGE=lng.a=b.so", {{L, 0, "lng.a=b.so"}}},
        {"CLIENTLANGUAGE=  LNG.German.SO \r\n", {{L, 0, "LNG.German.SO"}}},
        {"CLIENTLANGUAGE=", {{L, 0, ""}}},
        {"//\n// CLIENTWIDTH=1000\n//CLIENTWIDTH=1000\n[section]\nCLIENTWIDTH\nOTHER=1", {}},
        {"CLIENTHEIGHT=700\nCLIENTHEIGHT=800", {{H, 700}, {H, 800}}},
        {"CLIENTLANGUAGE=lng.english.so\nCLIENTWIDTH=1000", {{L, 0, "lng.english.so"}, {W, 1000}}},
        // A UTF-8 byte order mark is passed over at the start only.
        {"\357\273\277CLIENTWIDTH=1000\r\n\357\273\277CLIENTHEIGHT=700", {{W, 1000}}},
        {"\357\273\277", {}},
        {"\357\273CLIENTWIDTH=1000", {}},
    };
    // Comments, section headers, a key without an equals sign and unknown keys give nothing; a
    // repeated key gives one entry per line; only a whole BOM at the very start is passed over,
    // while a later or shortened one leaves its line unknown.
    for (const ParseRow &Row : Rows)
        EXPECT_EQ(settings_file::ParseSettings(Row.Text), Row.Expected) << Row.Text;
}

TEST(SettingsFile, WhatIsWrittenReadsBack) {
    // The positions take the smallest and largest 32-bit values, so both the sign and the full
    // width must survive the round trip.
    settings_file::TTRVINIData Data{612, 901, -2147483647 - 1, 2147483647, 1, "lng.x.so"};
    const std::vector<Entry> Expected = {{Key::ClientHeight, 612},
                                         {Key::ClientWidth, 901},
                                         {Key::ClientXPos, -2147483647 - 1},
                                         {Key::ClientYPos, 2147483647},
                                         {Key::ClientState, 1},
                                         {Key::ClientLanguage, 0, "lng.x.so"}};
    EXPECT_EQ(settings_file::ParseSettings(settings_file::FormatSettings(Data)), Expected);
}

} // namespace
