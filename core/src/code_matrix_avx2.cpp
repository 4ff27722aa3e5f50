// The AVX2 form of the matrix routines: 32 positions at a time, table lookups by byte shuffles.
// Every function here carries the target attribute (GCC and clang alike), so that nothing else
// in the library, nor an inline function that this file shares with others, needs AVX2.
#include "code_matrix_impl.h"
#include "standard_table.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

#define TRV_TARGET_AVX2 __attribute__((target("avx2")))

namespace trvcore {
namespace {

// lookup(x) = src[MatrixIndex(x)] for the byte values 0..255: the 256 reachable bytes in 16
// chunks of 16, each chunk in both halves of a register. A lookup shuffles every chunk by the
// low four bits of x and then picks among the 16 results by bits 4, 5, 6 and 7.
template <int S> struct Avx2Table {
    __m256i chunk[16];

    TRV_TARGET_AVX2 explicit Avx2Table(const std::uint8_t *src) noexcept {
        for (int t = 0; t < 16; ++t) {
            chunk[t] = _mm256_broadcastsi128_si256(reachable(src, t));
        }
    }

    // Entries 16t .. 16t + 15: the bytes at MatrixIndex of those values.
    TRV_TARGET_AVX2 static __m128i reachable(const std::uint8_t *src, int t) noexcept {
        const auto *v = reinterpret_cast<const __m128i *>(src);
        if constexpr (S == 128) {
            const __m128i half = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + 8 * t));
            return _mm_unpacklo_epi8(half, half); // each byte twice
        } else if constexpr (S == 256) {
            return _mm_loadu_si128(v + t);
        } else if constexpr (S == 512) {
            const __m128i low = _mm_set1_epi16(0x00FF); // even bytes
            return _mm_packus_epi16(_mm_and_si128(_mm_loadu_si128(v + 2 * t), low),
                                    _mm_and_si128(_mm_loadu_si128(v + 2 * t + 1), low));
        } else {
            const __m128i low = _mm_set1_epi32(0x000000FF); // every fourth byte
            const __m128i a = _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(v + 4 * t), low),
                                               _mm_and_si128(_mm_loadu_si128(v + 4 * t + 1), low));
            const __m128i b = _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(v + 4 * t + 2), low),
                                               _mm_and_si128(_mm_loadu_si128(v + 4 * t + 3), low));
            return _mm_packus_epi16(a, b);
        }
    }

    TRV_TARGET_AVX2 __m256i lookup(__m256i x) const noexcept {
        const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
        __m256i r[16];
        for (int t = 0; t < 16; ++t) {
            r[t] = _mm256_shuffle_epi8(chunk[t], low);
        }
        // The blend reads bit 7 of each byte; the 16-bit shifts bring bits 4, 5, 6 there.
        for (int bit = 4, count = 8; bit < 8; ++bit, count /= 2) {
            const __m256i select = _mm256_slli_epi16(x, 7 - bit);
            for (int t = 0; t < count; ++t) {
                r[t] = _mm256_blendv_epi8(r[2 * t], r[2 * t + 1], select);
            }
        }
        return r[0];
    }
};

// (complement of x) shifted right by one bit within each byte.
TRV_TARGET_AVX2 inline __m256i complement_shr1(__m256i x) noexcept {
    return _mm256_andnot_si256(_mm256_srli_epi16(x, 1), _mm256_set1_epi8(0x7F));
}

TRV_TARGET_AVX2 inline __m256i reversed(__m256i x) noexcept {
    const __m256i in_halves = _mm256_shuffle_epi8(
        x, _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
                           6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    return _mm256_permute4x64_epi64(in_halves, 0x4E);
}

template <int S, class Form, class Char>
TRV_TARGET_AVX2 void mix_text_avx2(const Char *text, const std::uint8_t *q,
                                   std::uint8_t *o) noexcept {
    const Avx2Table<S> table(q);
    const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i *>(kLanes));
    // Each block of 32 positions stays in a register through all characters.
    for (int jb = 0; jb < S; jb += 32) {
        __m256i ob = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(o + jb));
        const __m256i j = _mm256_add_epi8(lanes, _mm256_set1_epi8(static_cast<char>(jb & 0xFF)));
        for (const Char *c = text; *c != 0; ++c) {
            const std::uint8_t h = Form::h(*c);
            const __m256i cc = _mm256_add_epi8(
                _mm256_xor_si256(_mm256_set1_epi8(static_cast<char>(h)), j),
                _mm256_xor_si256(_mm256_set1_epi8(static_cast<char>(h ^ TextMixMask)), ob));
            ob = _mm256_xor_si256(
                _mm256_and_si256(table.lookup(cc),
                                 _mm256_set1_epi8(static_cast<char>(Form::ch(*c)))),
                cc);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + jb), ob);
    }
}

// The change step, only for a key that does not overlap m.
template <int S>
TRV_TARGET_AVX2 void change_step_avx2(const std::uint8_t *key, std::uint8_t *m) noexcept {
    // The tables hold the state before the step; m's own block is loaded before it is rewritten.
    const Avx2Table<S> p(m);
    const Avx2Table<S> k(key);
    const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i *>(kLanes));
    for (int i = 0; i < S; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m + i));
        const __m256i t = _mm256_xor_si256(complement_shr1(p.lookup(a)), a);
        const __m256i kp = k.lookup(a);
        __m256i u;
        if constexpr (S <= 256) {
            u = _mm256_xor_si256(kp,
                                 _mm256_add_epi8(lanes, _mm256_set1_epi8(static_cast<char>(i))));
        } else {
            // key[S - 1 - i - lane] for the 32 lanes: one load, reversed.
            const __m256i back =
                reversed(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(key + S - 32 - i)));
            u = _mm256_xor_si256(_mm256_xor_si256(kp, _mm256_set1_epi8(-1)), back);
        }
        const __m256i n = _mm256_add_epi8(t, u);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(m + i), _mm256_xor_si256(p.lookup(n), n));
    }
}

template <int S> struct Avx2 {
    static constexpr ChangeStep change_step = &change_step_avx2<S>;
    template <class Form>
    static constexpr MixText<typename Form::Char> mix_text =
        &mix_text_avx2<S, Form, typename Form::Char>;
};

} // namespace

constinit const MatrixForms avx2_forms = make_forms<Avx2>(VectorLevel::avx2);

} // namespace trvcore

#endif
