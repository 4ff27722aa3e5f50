// Whole numbers written as text, in the notations the program's text files use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace whole_number {

// Reads Text as one whole number:
// - spaces and tabs in front are passed over (none behind: the rest must be digits);
// - then an optional "+" or "-";
// - then either decimal digits, or a prefix and digits of its base: "$", "0x" or "0X"
//   hexadecimal (either letter case), "&" octal, "%" binary.
// No digits, any other character, or a value out of range gives nullopt. A decimal value must
// fit in int64_t; prefixed digits may use all 64 bits (taken as uint64_t and reinterpreted, so
// "$FFFFFFFFFFFFFFFF" is -1). The sign applies after that, modulo 2^64. Callers that keep 32-bit
// numbers take the low 32 bits of the result.
std::optional<int64_t> ParseInt64(std::string_view Text);

} // namespace whole_number
