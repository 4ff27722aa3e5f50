/*
 * Decodes UTF-8 into UTF-16 by hand. Each step reads a lead byte, gathers its continuation bytes,
 * checks the code point and appends it through append_utf16, which splits values above U+FFFF into
 * surrogate pairs. u16_view turns a record text that may be null into a view.
 */
#include "text_convert.h"

#include <cstdint>

namespace tervun_engine {

namespace {

void append_utf16(std::u16string &out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // For U+1F600, 0x1F600 − 0x10000 gives 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D,
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte or a lead of 0xF8 or above yields one replacement and
            // skips just that byte.
            append_utf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool ok = true;
        for (; taken <= extra; ++taken) {
            // On a break, taken points at the offending byte. Adding it to i on the step below
            // makes that byte the next lead, so a good character after a cut-off sequence is not
            // swallowed.
            if (i + taken >= text.size() ||
                (static_cast<uint8_t>(text[i + taken]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + taken]) & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogate
        // values and anything above U+10FFFF are rejected too.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        append_utf16(out, ok ? cp : kReplacement);
        i += taken;
    }
    return out;
}

std::u16string_view u16_view(const char16_t *text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

} // namespace tervun_engine
