// The program's one conversion between its two text forms: UTF-8 in std::string and UTF-16 in
// std::u16string (and QString at the widget boundary). No widgets.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace text_convert {

// Bytes that are not UTF-8 become U+FFFD.
std::u16string ToUtf16(std::string_view Utf8);
// A lone surrogate becomes "?".
std::string ToUtf8(std::u16string_view Utf16);

QString ToQString(std::string_view Utf8);
QString ToQString(std::u16string_view Utf16);

} // namespace text_convert
