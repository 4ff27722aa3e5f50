// Slow literal forms of the library's routines, written straight from their step lists; the
// tests hold the fast forms against them.
#pragma once

#include "code_matrix_impl.h"
#include "standard_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace reference {

// Any size outside the four supported ones becomes 128; for example, 300 and 0 both give 128.
inline int normalize(int size) {
    return (size == 128 || size == 256 || size == 512 || size == 1024) ? size : 128;
}

inline int matrix_index(int x, int size) {
    // Scales a byte value 0..255 onto 0..size-1; for example, 200 with size 128 gives 200 * 128 /
    // 256 = 100.
    return x * size / 256;
}

// One change step; key is read in place at each use and may be m itself.
inline void change_step(const std::uint8_t *key, std::uint8_t *m, int size) {
    const int s = normalize(size);
    std::uint8_t p[1024];
    // p is a snapshot of the matrix taken before the step, so every lookup through pos reads old
    // values while m is being rewritten. The key is read live, so when key is m, later positions
    // see bytes this step has already changed.
    std::memcpy(p, m, s);
    for (int i = 0; i < s; ++i) {
        const std::uint8_t a = m[i];
        const int pos = matrix_index(a, s);
        std::uint8_t t = static_cast<std::uint8_t>(~p[pos]);
        t = static_cast<std::uint8_t>(t >> 1);
        t ^= a;
        std::uint8_t u;
        // For sizes 128 and 256 the key byte is mixed with the position i. For 512 and 1024 the
        // inverted key byte is mixed with the mirrored key byte key[s - 1 - i].
        if (s == 128 || s == 256) {
            u = static_cast<std::uint8_t>(key[pos] ^ i);
        } else {
            u = static_cast<std::uint8_t>(static_cast<std::uint8_t>(~key[pos]) ^ key[s - 1 - i]);
        }
        // The sum wraps modulo 256 before it picks a new entry from the snapshot.
        const auto n = static_cast<std::uint8_t>((t + u) % 256);
        m[i] = p[matrix_index(n, s)] ^ n;
    }
}

// The text builder with the literal S * S spreading loops. Char is char or char16_t.
template <class Char>
void create_code_matrix(const Char *text, const std::uint8_t *base, std::uint8_t *out, int size) {
    const int s = normalize(size);
    std::vector<std::uint8_t> q(s);
    for (int k = 0; k < s; ++k) {
        q[k] = base[k];
        // out starts as a copy of base, and q keeps base for the lookups below.
        out[k] = q[k];
    }
    // An empty text leaves out as the plain copy of base: no character mixing and no spreading
    // rounds take place.
    if (text[0] == 0) {
        return;
    }
    for (const Char *c = text; *c != 0; ++c) {
        std::uint8_t ch;
        std::uint8_t h;
        if constexpr (sizeof(Char) == 1) {
            ch = static_cast<std::uint8_t>(*c);
            // A signed shift, so a char at or above 0x80 brings its sign bit into h; for example,
            // 0xC8 (-56) gives -28, which is 0xE4.
            h = static_cast<std::uint8_t>(static_cast<std::int8_t>(*c) >> 1);
        } else {
            ch = static_cast<std::uint8_t>(*c & 0xFF);
            // For 16-bit units the low byte is ch, and bit 8 of the unit becomes the top bit of h.
            h = static_cast<std::uint8_t>((static_cast<unsigned>(*c) >> 1) & 0xFF);
        }
        for (int j = 0; j < s; ++j) {
            const auto cc = static_cast<std::uint8_t>(
                ((h ^ (j % 256)) + (h ^ out[j] ^ trvcore::TextMixMask)) % 256);
            out[j] = (q[matrix_index(cc, s)] & ch) ^ cc;
        }
    }
    for (int round = 0; round < 16; ++round) {
        for (int j = 0; j < s; ++j) {
            for (int k = 0; k < s; ++k) {
                // out[j] is read fresh for each k, so when k equals j it doubles, and every later
                // k adds the doubled value; changing this order changes the result.
                out[k] = static_cast<std::uint8_t>((out[k] + out[j]) % 256);
            }
        }
    }
}

// Keystream cipher, byte form.
inline void byte_crypt(std::uint8_t *d, const std::uint8_t *key, std::uint8_t *m, int size, int n) {
    // Unlike the other routines, an unsupported size is not normalised here: the call does
    // nothing, as it does when n is zero or less.
    if ((size != 128 && size != 256 && size != 512 && size != 1024) || n <= 0) {
        return;
    }
    // The first run is one byte long, so the matrix is changed right after the first data byte.
    int run = 1;
    int pos = 0;
    for (int k = 0; k < n; ++k) {
        d[k] = m[pos] ^ static_cast<std::uint8_t>(~d[k]);
        ++pos;
        if (pos == run) {
            change_step(key, m, size);
            pos = 0;
            // The middle byte, for example m[63] at size 128, picks a matrix byte v, and the next
            // run is v * size / 256 + 1 bytes: v = 0 gives 1, and v = 255 at size 128 gives 128.
            const std::uint8_t v = m[matrix_index(m[size / 2 - 1], size)];
            run = v * size / 256 + 1;
        }
    }
}

inline long byte_crypt_words(int n) {
    // n / 8 + 1 words, except that exactly 5,000,000 gives 625,000 with no extra word. For
    // example, n = 16 gives 3 words, so 24 data bytes are processed.
    return n == 5000000 ? 625000 : n / 8 + 1;
}

// Keystream cipher, word form.
inline void byte_crypt_mmx(std::uint8_t *d, const std::uint8_t *key, std::uint8_t *m, int size,
                           int n) {
    // n is not checked: n = 0 still processes one 8-byte word.
    if (size != 128 && size != 256 && size != 512 && size != 1024) {
        return;
    }
    const long words = byte_crypt_words(n);
    // The first pass reads the whole matrix: at size 128, off climbs from 0 to 120 over 16 words
    // before the first change. After that, limit is capped at size - 8, so the word pos never
    // reads past the end of the matrix, and a limit of 0 changes the matrix after every word.
    int limit = size - 8;
    int off = 0;
    int pos = 0;
    for (long w = 0; w < words; ++w) {
        for (int b = 0; b < 8; ++b) {
            d[8 * w + b] = m[8 * pos + b] ^ static_cast<std::uint8_t>(~d[8 * w + b]);
        }
        ++pos;
        if (off < limit) {
            off += 8;
        } else {
            change_step(key, m, size);
            pos = 0;
            off = 0;
            const std::uint8_t v = m[matrix_index(m[size / 2 - 1], size)];
            limit = std::min(v * size / 256, size - 8);
        }
    }
}

inline constexpr int kIVLength = 5000000;

inline void init_iv(std::uint8_t *v, const std::uint8_t *key, std::uint8_t *m, int size) {
    const int s = normalize(size);
    // Each byte is read before the matrix changes. The first s - 1 bytes come from m[1] to m[s -
    // 1]; at n = s, m[0] is taken and then the step runs. For example, with s = 128, v[127] = m[0]
    // and the first change follows.
    for (int n = 1; n <= kIVLength; ++n) {
        const int r = n % s;
        v[n - 1] = m[r];
        if (r == 0) {
            change_step(key, m, s);
        }
    }
}

inline long quarter(long length) {
    // Lengths under 16 give 0, so nothing moves. The cap of 312,500 limits the shuffle to 16 *
    // 312,500 = 5,000,000 bytes, and bytes past 16 * q stay where they are; for example, length
    // 100 gives q = 6, so 96 bytes are shuffled and the last 4 stay.
    return length < 16 ? 0 : std::min(length / 16, 312500L);
}

inline void data_shift_encode(std::uint8_t *data, long length) {
    const long q = quarter(length);
    // 1,250,000 bytes is four times the largest quarter, the size of one segment.
    std::vector<std::uint8_t> t(1250000);
    for (long s = 0; q > 0 && s < 4; ++s) {
        std::uint8_t *seg = data + 4 * q * s;
        for (long j = 0; j < q; ++j) {
            // Within each of the four segments of 4q bytes, the quarters are read backwards and
            // interleaved in the order 2, 0, 3, 1; with q = 1, a segment A B C D becomes C A D B.
            t[4 * j] = seg[2 * q + q - 1 - j];
            t[4 * j + 1] = seg[0 * q + q - 1 - j];
            t[4 * j + 2] = seg[3 * q + q - 1 - j];
            t[4 * j + 3] = seg[1 * q + q - 1 - j];
        }
        for (long k = 0; k < 4 * q; ++k) {
            seg[k] = t[k];
        }
    }
}

inline const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline std::string base64_encode(const std::uint8_t *s, std::uint32_t n, std::uint32_t width) {
    // g is the number of four-character groups per line; a width under 4 gives 16 groups, which is
    // 64 characters.
    const std::uint32_t g = width >= 4 ? width / 4 : 16;
    std::uint32_t c = 0;
    const std::uint32_t t = n / 3;
    std::string d;
    for (std::uint32_t k = 0; k < t; ++k) {
        // A line break goes before a group only when the line is full, so the text never starts
        // with one.
        if (c == g) {
            d += "\r\n";
            c = 0;
        }
        const std::uint8_t a = s[3 * k], b = s[3 * k + 1], e = s[3 * k + 2];
        d += kAlphabet[a >> 2];
        d += kAlphabet[((a & 3) << 4) | (b >> 4)];
        d += kAlphabet[((b & 15) << 2) | (e >> 6)];
        d += kAlphabet[e & 63];
        ++c;
    }
    // A full last line still gets a break: 48 bytes at width 64 give 16 groups followed by "\r\n",
    // even when no remainder follows.
    if (c == g) {
        d += "\r\n";
    }
    const std::uint32_t r = n - 3 * t;
    if (r == 1) {
        const std::uint8_t a = s[3 * t];
        d += kAlphabet[a >> 2];
        d += kAlphabet[(a & 3) << 4];
        d += "==";
    } else if (r == 2) {
        const std::uint8_t a = s[3 * t], b = s[3 * t + 1];
        d += kAlphabet[a >> 2];
        d += kAlphabet[((a & 3) << 4) | (b >> 4)];
        d += kAlphabet[(b & 15) << 2];
        d += "=";
    }
    return d;
}

inline bool is_white(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The decoder, character by character; group values start at zero.
inline std::vector<std::uint8_t> base64_decode(const char *t, std::uint32_t n) {
    std::vector<std::uint8_t> d;
    if (n == 0) {
        return d;
    }
    std::uint64_t p = 0;
    int g[4] = {0, 0, 0, 0};
    for (;;) {
        // Whitespace before a group is skipped; the loop ends here only when that skipping reaches
        // n, or after a whole group once p has reached n. Each group reads four characters, so p
        // can go past n.
        if (is_white(t[p])) {
            ++p;
            if (p >= n) {
                break;
            }
            continue;
        }
        for (int place = 0; place < 4; ++place) {
            while (is_white(t[p])) {
                ++p;
            }
            const char c = t[p];
            ++p;
            if (c == '=') {
                g[place] = 255;
            } else if (const char *f = std::strchr(kAlphabet, c); f != nullptr && c != 0) {
                g[place] = static_cast<int>(f - kAlphabet);
            }
        }
        // Four 6-bit values make up to three bytes. '=' stores 255, so padding in the third place
        // yields one byte and padding in the fourth yields two.
        d.push_back(static_cast<std::uint8_t>(((g[0] << 2) | (g[1] >> 4)) & 0xFF));
        if (g[2] != 255) {
            d.push_back(static_cast<std::uint8_t>(((g[1] << 4) | (g[2] >> 2)) & 0xFF));
            if (g[3] != 255) {
                d.push_back(static_cast<std::uint8_t>(((g[2] << 6) | g[3]) & 0xFF));
            }
        }
        if (p >= n) {
            break;
        }
    }
    return d;
}

// Random bytes, eight per draw of a SplitMix64 stream seeded from rng (cheap in sanitizer builds).
inline std::vector<std::uint8_t> random_bytes(std::mt19937 &rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // A 64-bit starting state built from two 32-bit draws.
    std::uint64_t state = (std::uint64_t{rng()} << 32) | rng();
    for (std::size_t k = 0; k < n; k += 8) {
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        // The last draw copies only the bytes still needed, so n need not be a multiple of 8.
        std::memcpy(v.data() + k, &z, std::min<std::size_t>(8, n - k));
    }
    return v;
}

inline constexpr int kSizes[] = {128, 256, 512, 1024};

// The matrix routines take the best vector form that the CPU runs; the tests go through each
// form in turn (a form the CPU lacks falls back to the next lower one). Capped for the body of
// a loop, restored afterwards.
using trvcore::VectorLevel;
// Listed from highest to lowest, so each case runs first with the widest form allowed.
inline constexpr VectorLevel kForms[] = {VectorLevel::avx512vbmi, VectorLevel::avx2,
                                         VectorLevel::portable};
inline const char *form_name(VectorLevel level) {
    switch (level) {
    case VectorLevel::avx512vbmi:
        return "AVX-512 VBMI forms";
    case VectorLevel::avx2:
        return "AVX2 forms";
    default:
        return "portable forms";
    }
}
// Caps the vector form for the object's lifetime. The destructor resets the cap to the highest
// level rather than to the one set before, so these objects do not nest.
struct UseForm {
    explicit UseForm(VectorLevel cap) { trvcore::set_vector_cap(cap); }
    ~UseForm() { trvcore::set_vector_cap(VectorLevel::avx512vbmi); }
    UseForm(const UseForm &) = delete;
    UseForm &operator=(const UseForm &) = delete;
};

} // namespace reference
