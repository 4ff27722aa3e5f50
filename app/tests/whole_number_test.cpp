// Whole numbers as text: the notations, the blanks in front, the ranges of decimal and
// prefixed numbers, and everything that is no number.
#include "logic/whole_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace {

using whole_number::ParseInt64;

constexpr int64_t Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Max = std::numeric_limits<int64_t>::max();

struct Row {
    std::string_view Text;
    std::optional<int64_t> Value;
};

TEST(WholeNumber, Table) {
    const Row Rows[] = {
        // Decimal, with and without a sign; leading zeros stay decimal.
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"-0", 0},
        // Blanks in front are passed over, none behind or after the sign.
        {" \t 12", 12},
        {"\t-12", -12},
        {"12 ", std::nullopt},
        {"12\t", std::nullopt},
        {"- 12", std::nullopt},
        {"\n12", std::nullopt},
        // Prefixes and their digits, with a sign in front.
        {"$1f", 31},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"+0x10", 16},
        {"&17", 15},
        {"%101", 5},
        {"-%1", -1},
        {" $ff", 255},
        // A digit outside the base, or a prefix without digits.
        {"&8", std::nullopt},
        {"%2", std::nullopt},
        {"$g", std::nullopt},
        {"12a", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"&", std::nullopt},
        {"%", std::nullopt},
        {"-$", std::nullopt},
        {"$-1", std::nullopt},
        {"0b101", std::nullopt},
        // No digits at all.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        // Decimal must fit in int64_t.
        {"9223372036854775807", Max},
        {"-9223372036854775808", Min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // Prefixed digits may use all 64 bits; beyond that nothing.
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$8000000000000000", Min},
        {"-$FFFFFFFFFFFFFFFF", 1},
        {"%1111111111111111111111111111111111111111111111111111111111111111", -1},
        {"&1777777777777777777777", -1},
        {"$10000000000000000", std::nullopt},
        {"&2000000000000000000000", std::nullopt},
        // Values above 32 bits come whole; callers cut them.
        {"4294967296", 4294967296},
        {"$100000001", 4294967297},
    };
    for (const Row &R : Rows) {
        SCOPED_TRACE(std::string(R.Text));
        EXPECT_EQ(ParseInt64(R.Text), R.Value);
    }
}

TEST(WholeNumber, ReadsOnlyTheViewItIsGiven) {
    // A view into a longer text ends where the view ends.
    constexpr std::string_view Text = "12345";
    EXPECT_EQ(ParseInt64(Text.substr(0, 2)), 12);
    using namespace std::string_view_literals;
    EXPECT_EQ(ParseInt64("7\08"sv), std::nullopt);
}

} // namespace
