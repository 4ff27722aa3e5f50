#include "logic/whole_number.h"

#include <limits>

namespace whole_number {

namespace {

// The value of Char as a digit; a value of Base or more when it is none.
unsigned DigitValue(char Char) {
    if (Char >= '0' && Char <= '9')
        return unsigned(Char - '0');
    if (Char >= 'a' && Char <= 'f')
        return unsigned(Char - 'a' + 10);
    if (Char >= 'A' && Char <= 'F')
        return unsigned(Char - 'A' + 10);
    return 99;
}

} // namespace

std::optional<int64_t> ParseInt64(std::string_view Text) {
    size_t Pos = Text.find_first_not_of(" \t");
    if (Pos == std::string_view::npos)
        return std::nullopt;
    bool Negative = false;
    if (Text[Pos] == '+' || Text[Pos] == '-')
        Negative = Text[Pos++] == '-';

    unsigned Base = 10;
    const std::string_view Rest = Text.substr(Pos);
    if (Rest.starts_with('$')) {
        Base = 16;
        Pos += 1;
    } else if (Rest.starts_with("0x") || Rest.starts_with("0X")) {
        Base = 16;
        Pos += 2;
    } else if (Rest.starts_with('&')) {
        Base = 8;
        Pos += 1;
    } else if (Rest.starts_with('%')) {
        Base = 2;
        Pos += 1;
    }
    if (Pos == Text.size())
        return std::nullopt;

    constexpr uint64_t Max = std::numeric_limits<uint64_t>::max();
    uint64_t Value = 0;
    for (; Pos < Text.size(); ++Pos) {
        const unsigned Digit = DigitValue(Text[Pos]);
        if (Digit >= Base || Value > (Max - Digit) / Base)
            return std::nullopt;
        Value = Value * Base + Digit;
    }

    if (Base == 10) {
        // The magnitude of int64_t's smallest value is one above its largest.
        const uint64_t Limit = uint64_t(std::numeric_limits<int64_t>::max()) + (Negative ? 1 : 0);
        if (Value > Limit)
            return std::nullopt;
    }
    // Unsigned negation: defined for every value, and the smallest int64_t comes out whole.
    return int64_t(Negative ? 0 - Value : Value);
}

} // namespace whole_number
