#include <trvcore.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace trvcore {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for every 12-bit value, in output order.
constexpr std::array<std::array<char, 2>, 4096> make_pairs() {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (int v = 0; v < 4096; ++v) {
        pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
    }
    return pairs;
}
constexpr auto kPairs = make_pairs();

inline char *encode_triple(char *out, const std::uint8_t *in) noexcept {
    const unsigned v = (unsigned{in[0]} << 16) | (unsigned{in[1]} << 8) | in[2];
    std::memcpy(out, kPairs[v >> 12].data(), 2);
    std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
    return out + 4;
}

// Decoder classes beside the alphabet values 0..63.
constexpr std::uint8_t kPad = 255;   // '='
constexpr std::uint8_t kSpace = 254; // TAB, LF, CR, space
constexpr std::uint8_t kOther = 253; // takes a place, sets no value

constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(kOther);
    for (int v = 0; v < 64; ++v) {
        values[static_cast<std::uint8_t>(kAlphabet[v])] = static_cast<std::uint8_t>(v);
    }
    values['='] = kPad;
    for (char c : {'\t', '\n', '\r', ' '}) {
        values[static_cast<std::uint8_t>(c)] = kSpace;
    }
    return values;
}
constexpr auto kValues = make_values();

// For the fast path: a character's share of the three output bytes of its group, laid out so
// that the little-endian word of the four shares ORed together holds the bytes in output
// order; bit 24 marks anything outside the alphabet.
constexpr std::uint32_t kNotAlphabet = 1u << 24;
constexpr std::array<std::array<std::uint32_t, 256>, 4> make_places() {
    std::array<std::array<std::uint32_t, 256>, 4> places{};
    for (int c = 0; c < 256; ++c) {
        const std::uint32_t v = kValues[c];
        if (v >= 64) {
            for (auto &place : places) {
                place[c] = kNotAlphabet;
            }
            continue;
        }
        places[0][c] = v << 2;
        places[1][c] = (v >> 4) | ((v & 0x0F) << 12);
        places[2][c] = ((v >> 2) << 8) | ((v & 0x03) << 22);
        places[3][c] = v << 16;
    }
    return places;
}
constexpr auto kPlaces = make_places();

inline std::uint32_t group_word(const std::uint8_t *c) noexcept {
    return kPlaces[0][c[0]] | kPlaces[1][c[1]] | kPlaces[2][c[2]] | kPlaces[3][c[3]];
}

inline void store3(std::uint8_t *out, std::uint32_t w) noexcept {
    out[0] = static_cast<std::uint8_t>(w);
    out[1] = static_cast<std::uint8_t>(w >> 8);
    out[2] = static_cast<std::uint8_t>(w >> 16);
}

inline bool is_space(std::uint8_t c) noexcept {
    return kValues[c] == kSpace;
}

} // namespace
} // namespace trvcore

extern "C" int32_t Base64EncodeBinCR(const uint8_t *src, char *dst, uint32_t srclen,
                                     uint32_t width) {
    using trvcore::encode_triple;
    using trvcore::kAlphabet;
    const std::uint64_t groups_per_line = width >= 4 ? width / 4 : 16;
    std::uint64_t triples = srclen / 3;
    char *out = dst;
    // Every G-th whole triple ends a line with CR LF, the last one included; the padded tail
    // never gets one.
    while (triples >= groups_per_line) {
        for (std::uint64_t g = 0; g < groups_per_line; ++g, src += 3) {
            out = encode_triple(out, src);
        }
        *out++ = '\r';
        *out++ = '\n';
        triples -= groups_per_line;
    }
    for (; triples > 0; --triples, src += 3) {
        out = encode_triple(out, src);
    }
    switch (srclen % 3) {
    case 1:
        *out++ = kAlphabet[src[0] >> 2];
        *out++ = kAlphabet[(src[0] & 0x03) << 4];
        *out++ = '=';
        *out++ = '=';
        break;
    case 2:
        *out++ = kAlphabet[src[0] >> 2];
        *out++ = kAlphabet[((src[0] & 0x03) << 4) | (src[1] >> 4)];
        *out++ = kAlphabet[(src[1] & 0x0F) << 2];
        *out++ = '=';
        break;
    default:
        break;
    }
    return static_cast<int32_t>(out - dst);
}

extern "C" int32_t Base64DecodeBinCR(const char *src, uint8_t *dst, uint32_t srclen) {
    using trvcore::group_word;
    using trvcore::is_space;
    using trvcore::kOther;
    using trvcore::kPad;
    using trvcore::kValues;
    using trvcore::store3;
    const auto *text = reinterpret_cast<const std::uint8_t *>(src);
    const std::uint64_t n = srclen;
    // Group values carry over from one group to the next: a character outside the alphabet
    // keeps its place's previous value. The first group starts from zeros.
    std::uint8_t g[4] = {0, 0, 0, 0};
    std::uint64_t p = 0;
    std::uint8_t *out = dst;
    if (n == 0) {
        return 0;
    }
    for (;;) {
        if (is_space(text[p])) {
            if (++p >= n) {
                break;
            }
            continue;
        }
        // Fast path: whole groups of four alphabet characters inside the given length. Of two
        // groups the first is stored as one word whose spare byte the second overwrites, so
        // nothing is written beyond the decoded bytes.
        const std::uint8_t *last = nullptr;
        while (p + 8 <= n) {
            const std::uint8_t *c = text + p;
            const std::uint32_t w0 = group_word(c);
            const std::uint32_t w1 = group_word(c + 4);
            if ((w0 | w1) & trvcore::kNotAlphabet) {
                break;
            }
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out, &w0, 4);
            } else {
                store3(out, w0);
            }
            store3(out + 3, w1);
            out += 6;
            p += 8;
            last = c + 4;
        }
        if (p + 4 <= n) {
            const std::uint8_t *c = text + p;
            const std::uint32_t w = group_word(c);
            if (!(w & trvcore::kNotAlphabet)) {
                store3(out, w);
                out += 3;
                p += 4;
                last = c;
            }
        }
        if (last != nullptr) {
            for (int k = 0; k < 4; ++k) {
                g[k] = kValues[last[k]];
            }
            if (p >= n) {
                break;
            }
            continue; // white space or a group for the slow path
        }
        // A group once begun takes all four of its characters, past the given length if need be.
        for (int place = 0; place < 4; ++place) {
            while (is_space(text[p])) {
                ++p;
            }
            const std::uint8_t v = kValues[text[p++]];
            if (v != kOther) {
                g[place] = v;
            }
        }
        *out++ = static_cast<std::uint8_t>((g[0] << 2) | (g[1] >> 4));
        if (g[2] != kPad) {
            *out++ = static_cast<std::uint8_t>((g[1] << 4) | (g[2] >> 2));
            if (g[3] != kPad) {
                *out++ = static_cast<std::uint8_t>((g[2] << 6) | g[3]);
            }
        }
        if (p >= n) {
            break;
        }
    }
    return static_cast<int32_t>(out - dst);
}
