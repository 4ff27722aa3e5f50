/*
 * Converts between UTF-8 and UTF-16 by going through QString in both directions, so Qt's decoding
 * and encoding decide what happens to invalid input.
 */
#include "logic/text_convert.h"

namespace text_convert {

std::u16string ToUtf16(std::string_view Utf8) {
    return ToQString(Utf8).toStdU16String();
}

std::string ToUtf8(std::u16string_view Utf16) {
    return ToQString(Utf16).toStdString();
}

QString ToQString(std::string_view Utf8) {
    // The explicit length keeps zero bytes inside the view.
    return QString::fromUtf8(Utf8.data(), qsizetype(Utf8.size()));
}

QString ToQString(std::u16string_view Utf16) {
    return QString::fromUtf16(Utf16.data(), qsizetype(Utf16.size()));
}

} // namespace text_convert
