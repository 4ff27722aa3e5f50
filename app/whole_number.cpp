/*
 * Parses a whole number from text: it skips leading spaces and tabs, takes one sign, picks the
 * base from a prefix, then adds up the digits in uint64, testing for overflow before each step.
 * Decimal results must fit int64; prefixed ones keep all 64 bits as two's complement, and a minus
 * sign negates them modulo 2^64.
 */
#include "whole_number.h"

namespace whole_number {

std::optional<int64_t> ParseInt64(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    bool Negative = false;
    if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
        Negative = Text.front() == '-';
        Text.remove_prefix(1);
    }
    unsigned Base = 10;
    if (!Text.empty() && Text.front() == '$') {
        Base = 16;
        Text.remove_prefix(1);
    } else if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        Base = 16;
        Text.remove_prefix(2);
    } else if (!Text.empty() && Text.front() == '&') {
        Base = 8;
        Text.remove_prefix(1);
    } else if (!Text.empty() && Text.front() == '%') {
        Base = 2;
        Text.remove_prefix(1);
    }
    if (Text.empty())
        return std::nullopt;
    uint64_t Value = 0;
    for (const char C : Text) {
        unsigned Digit;
        if (C >= '0' && C <= '9')
            Digit = unsigned(C - '0');
        else if (C >= 'a' && C <= 'f')
            Digit = unsigned(C - 'a' + 10);
        else if (C >= 'A' && C <= 'F')
            Digit = unsigned(C - 'A' + 10);
        else
            return std::nullopt;
        // Rejects any step past UINT64_MAX: for "$10000000000000000" the value after sixteen
        // digits is 0x1000000000000000, which exceeds (2^64-1)/16.
        if (Digit >= Base || Value > (UINT64_MAX - Digit) / Base)
            return std::nullopt;
        Value = Value * Base + Digit;
    }
    if (Base == 10) {
        // The magnitude of INT64_MIN is one more than INT64_MAX.
        if (Value > uint64_t(INT64_MAX) + (Negative ? 1u : 0u))
            return std::nullopt;
    }
    const int64_t Signed = int64_t(Value);
    // Negation goes through uint64 to stay defined: "-$FFFFFFFFFFFFFFFF" gives Signed -1, and 0 -
    // (2^64-1) wraps to 1.
    return Negative ? int64_t(0 - uint64_t(Signed)) : Signed;
}

} // namespace whole_number
