// Whole numbers in the forms the settings file and the update list accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace whole_number {

// Leading spaces and tabs are passed over (trailing ones are not); then an optional "+" or
// "-", then decimal digits, or "$", "0x" or "0X" and hexadecimal digits, "&" and octal digits,
// "%" and binary digits, up to the end of the text. Decimal numbers must fit in int64;
// prefixed digits may use all 64 bits (taken as uint64). Anything else gives nullopt.
std::optional<int64_t> ParseInt64(std::string_view Text);

} // namespace whole_number
