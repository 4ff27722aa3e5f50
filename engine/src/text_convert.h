// UTF-16 <-> UTF-8 for the record's 16-bit texts (paths, matrix name) and our messages.
#ifndef TERVUN_ENGINE_TEXT_CONVERT_H
#define TERVUN_ENGINE_TEXT_CONVERT_H

#include "utf16_to_utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace tervun_engine {

// Strict: a lone surrogate gives nullopt, so a bad path never turns into another file's name.
using tervun_text::utf16_to_utf8;

// Invalid or truncated sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// Length of a zero-terminated 16-bit text; 0 for null.
std::u16string_view u16_view(const char16_t *text);

} // namespace tervun_engine

#endif
