// The AVX-512 VBMI form of the matrix routines: 64 positions at a time, table lookups by
// two-register byte permutes. Every function here carries the target attribute, as in the AVX2
// form.
#include "code_matrix_impl.h"
#include "standard_table.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>

#define TRV_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// GCC 12's own AVX-512 headers start some conversions from an undefined vector on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace trvcore {
namespace {

alignas(64) constexpr std::uint8_t kReverse[64] = {
    63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
    41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
    19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};

// The bytes of a matrix that MatrixIndex can reach, as a table over the byte values 0..255:
// lookup(x) = src[MatrixIndex(x)]. For S = 128 the table is the 128 bytes themselves, indexed by
// x >> 1; for 512 and 1024 the even or every fourth byte is gathered into 256 entries.
template <int S> struct IndexTable {
    __m512i t[4];

    TRV_TARGET_VBMI explicit IndexTable(const std::uint8_t *src) noexcept {
        for (int k = 0; k < 4; ++k) {
            if constexpr (S == 128) {
                t[k] = k < 2 ? _mm512_loadu_si512(src + 64 * k) : _mm512_setzero_si512();
            } else if constexpr (S == 256) {
                t[k] = _mm512_loadu_si512(src + 64 * k);
            } else if constexpr (S == 512) {
                const __m256i lo = _mm512_cvtepi16_epi8(_mm512_loadu_si512(src + 128 * k));
                const __m256i hi = _mm512_cvtepi16_epi8(_mm512_loadu_si512(src + 128 * k + 64));
                t[k] = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
            } else {
                const std::uint8_t *q = src + 256 * k;
                __m512i v = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(_mm512_loadu_si512(q)));
                v = _mm512_inserti32x4(v, _mm512_cvtepi32_epi8(_mm512_loadu_si512(q + 64)), 1);
                v = _mm512_inserti32x4(v, _mm512_cvtepi32_epi8(_mm512_loadu_si512(q + 128)), 2);
                v = _mm512_inserti32x4(v, _mm512_cvtepi32_epi8(_mm512_loadu_si512(q + 192)), 3);
                t[k] = v;
            }
        }
    }

    TRV_TARGET_VBMI __m512i lookup(__m512i x) const noexcept {
        if constexpr (S == 128) {
            // The permute reads the low seven index bits only, so the bit that the 16-bit shift
            // carries into bit 7 does no harm.
            return _mm512_permutex2var_epi8(t[0], _mm512_srli_epi16(x, 1), t[1]);
        } else {
            const __m512i lo = _mm512_permutex2var_epi8(t[0], x, t[1]);
            const __m512i hi = _mm512_permutex2var_epi8(t[2], x, t[3]);
            return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
        }
    }
};

// (complement of x) shifted right by one bit within each byte.
TRV_TARGET_VBMI inline __m512i complement_shr1(__m512i x) noexcept {
    return _mm512_andnot_si512(_mm512_srli_epi16(x, 1), _mm512_set1_epi8(0x7F));
}

template <int S, class Form, class Char>
TRV_TARGET_VBMI void mix_text_vbmi(const Char *text, const std::uint8_t *q,
                                   std::uint8_t *o) noexcept {
    const IndexTable<S> table(q);
    const __m512i lanes = _mm512_load_si512(kLanes);
    // Each block of 64 positions stays in a register through all characters.
    for (int jb = 0; jb < S; jb += 64) {
        __m512i ob = _mm512_loadu_si512(o + jb);
        const __m512i j = _mm512_add_epi8(lanes, _mm512_set1_epi8(static_cast<char>(jb & 0xFF)));
        for (const Char *c = text; *c != 0; ++c) {
            const std::uint8_t h = Form::h(*c);
            const __m512i cc = _mm512_add_epi8(
                _mm512_xor_si512(_mm512_set1_epi8(static_cast<char>(h)), j),
                _mm512_xor_si512(_mm512_set1_epi8(static_cast<char>(h ^ TextMixMask)), ob));
            ob = _mm512_xor_si512(
                _mm512_and_si512(table.lookup(cc),
                                 _mm512_set1_epi8(static_cast<char>(Form::ch(*c)))),
                cc);
        }
        _mm512_storeu_si512(o + jb, ob);
    }
}

// The change step, only for a key that does not overlap m.
template <int S>
TRV_TARGET_VBMI void change_step_vbmi(const std::uint8_t *key, std::uint8_t *m) noexcept {
    // The tables hold the state before the step; m's own block is loaded before it is rewritten.
    const IndexTable<S> p(m);
    const IndexTable<S> k(key);
    const __m512i lanes = _mm512_load_si512(kLanes);
    const __m512i reverse = _mm512_load_si512(kReverse);
    for (int i = 0; i < S; i += 64) {
        const __m512i a = _mm512_loadu_si512(m + i);
        const __m512i t = _mm512_xor_si512(complement_shr1(p.lookup(a)), a);
        const __m512i kp = k.lookup(a);
        __m512i u;
        if constexpr (S <= 256) {
            u = _mm512_xor_si512(kp,
                                 _mm512_add_epi8(lanes, _mm512_set1_epi8(static_cast<char>(i))));
        } else {
            // key[S - 1 - i - lane] for the 64 lanes: one load, reversed.
            const __m512i back =
                _mm512_permutexvar_epi8(reverse, _mm512_loadu_si512(key + S - 64 - i));
            u = _mm512_xor_si512(_mm512_xor_si512(kp, _mm512_set1_epi8(-1)), back);
        }
        const __m512i n = _mm512_add_epi8(t, u);
        _mm512_storeu_si512(m + i, _mm512_xor_si512(p.lookup(n), n));
    }
}

template <int S> struct Avx512Vbmi {
    static constexpr ChangeStep change_step = &change_step_vbmi<S>;
    template <class Form>
    static constexpr MixText<typename Form::Char> mix_text =
        &mix_text_vbmi<S, Form, typename Form::Char>;
};

} // namespace

constinit const MatrixForms avx512vbmi_forms = make_forms<Avx512Vbmi>(VectorLevel::avx512vbmi);

} // namespace trvcore

#pragma GCC diagnostic pop

#endif
