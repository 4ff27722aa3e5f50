/*
 * Compares, copies and prints digests held in code-matrix buffers, each working on
 * normalize_size(size) bytes. The four print entry points share two templates: one keeps only
 * ASCII letters and digits, the other writes two lowercase hex digits per byte. Each returns a
 * pointer into its own function-local static string, narrow or UTF-16.
 */
#include "code_matrix_impl.h"

#include <trvcore.h>

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trvcore {
namespace {

// Only ASCII ranges count; bytes 0x80 and above are never kept.
constexpr bool is_alnum_ascii(std::uint8_t b) noexcept {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

constexpr char kHexDigits[] = "0123456789abcdef";

template <class Text>
const typename Text::value_type *print_alnum(Text &text, const std::uint8_t *m, int size) {
    // Other bytes are dropped, not replaced: bytes 0x41 0x2D 0x39 print as "A9", so the text can
    // be shorter than size, or empty.
    text.clear();
    for (int k = 0; k < size; ++k) {
        if (is_alnum_ascii(m[k])) {
            text.push_back(static_cast<typename Text::value_type>(m[k]));
        }
    }
    return text.c_str();
}

template <class Text>
const typename Text::value_type *print_hex(Text &text, const std::uint8_t *m, int size) {
    using Char = typename Text::value_type;
    text.clear();
    for (int k = 0; k < size; ++k) {
        // High nibble first: byte 0x3F gives "3f", so the text is always 2 * size characters.
        text.push_back(static_cast<Char>(kHexDigits[m[k] >> 4]));
        text.push_back(static_cast<Char>(kHexDigits[m[k] & 0x0F]));
    }
    return text.c_str();
}

// One result text per printing function: created on its first call, replaced by each later
// call of the same function, released when the library unloads.
std::string &print_a_result() {
    static std::string text;
    return text;
}

std::u16string &print_w_result() {
    static std::u16string text;
    return text;
}

std::string &print_hex_a_result() {
    static std::string text;
    return text;
}

std::u16string &print_hex_w_result() {
    static std::u16string text;
    return text;
}

} // namespace
} // namespace trvcore

// Stops at the first differing byte and returns 0; 1 only when all n bytes match.
extern "C" uint8_t CompareDigest(const uint8_t *a, const uint8_t *b, int32_t size) {
    const int n = trvcore::normalize_size(size);
    for (int k = 0; k < n; ++k) {
        if (a[k] != b[k]) {
            return 0;
        }
    }
    return 1;
}

extern "C" void CopyDigest(const uint8_t *src, uint8_t *dst, int32_t size) {
    const int n = trvcore::normalize_size(size);
    // Copies n rounded up to a multiple of 8 bytes, one 8-byte unit at a time.
    for (int k = 0; k < n; k += 8) {
        std::uint64_t unit;
        std::memcpy(&unit, src + k, 8);
        std::memcpy(dst + k, &unit, 8);
    }
}

extern "C" void CopyDigest_SSE(const uint8_t *src, uint8_t *dst, int32_t size) {
    const int n = trvcore::normalize_size(size);
#if defined(__SSE2__)
    // Aligned loads and stores need src and dst on 16-byte boundaries; the loop copies n rounded
    // up to a multiple of 16.
    for (int k = 0; k < n; k += 16) {
        const __m128i unit = _mm_load_si128(reinterpret_cast<const __m128i *>(src + k));
        _mm_store_si128(reinterpret_cast<__m128i *>(dst + k), unit);
    }
#else
    std::memcpy(dst, src, static_cast<std::size_t>(n));
#endif
}

// Narrow and wide, alnum and hex forms keep separate texts, so this result survives calls of the
// other three printers.
extern "C" const char *PrintDigestA(const uint8_t *matrix, int32_t size) {
    return trvcore::print_alnum(trvcore::print_a_result(), matrix, trvcore::normalize_size(size));
}

extern "C" const char16_t *PrintDigestW(const uint8_t *matrix, int32_t size) {
    return trvcore::print_alnum(trvcore::print_w_result(), matrix, trvcore::normalize_size(size));
}

extern "C" const char *PrintDigestHexA(const uint8_t *matrix, int32_t size) {
    return trvcore::print_hex(trvcore::print_hex_a_result(), matrix, trvcore::normalize_size(size));
}

extern "C" const char16_t *PrintDigestHexW(const uint8_t *matrix, int32_t size) {
    return trvcore::print_hex(trvcore::print_hex_w_result(), matrix, trvcore::normalize_size(size));
}
