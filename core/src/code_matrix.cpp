#include "code_matrix_impl.h"
#include "standard_table.h"

#include <trvcore.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trvcore {
namespace {

// Low byte of the character and the h term of the mixing step, per text form.
struct Narrow {
    static std::uint8_t ch(char c) noexcept { return static_cast<std::uint8_t>(c); }
    // Arithmetic shift of the signed byte: bit 7 stays set for 0x80 and above.
    static std::uint8_t h(char c) noexcept {
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(c) >> 1);
    }
};

struct Wide {
    static std::uint8_t ch(char16_t c) noexcept { return static_cast<std::uint8_t>(c); }
    // Logical shift of the whole unit: bit 7 of h is bit 8 of the unit.
    static std::uint8_t h(char16_t c) noexcept { return static_cast<std::uint8_t>(c >> 1); }
};

VectorLevel vector_cap = VectorLevel::avx512vbmi;

VectorLevel detect_vector_level() noexcept {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        return VectorLevel::avx512vbmi;
    }
    if (__builtin_cpu_supports("avx2")) {
        return VectorLevel::avx2;
    }
#endif
    return VectorLevel::portable;
}

} // namespace

VectorLevel vector_level() noexcept {
    static const VectorLevel detected = detect_vector_level();
    return std::min(detected, vector_cap);
}

void set_vector_cap(VectorLevel cap) noexcept {
    vector_cap = cap;
}

#if defined(__x86_64__)

namespace {

alignas(64) constexpr std::uint8_t kLanes[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
alignas(64) constexpr std::uint8_t kReverse[64] = {
    63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
    41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
    19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};

} // namespace

// ---- AVX2: 32 positions at a time, table lookups by byte shuffles. Every function here carries
// the target attribute, so that the rest of the file stays runnable on any x86-64.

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

} // namespace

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

template void change_step_avx2<128>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<256>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<512>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<1024>(const std::uint8_t *, std::uint8_t *) noexcept;

// ---- AVX-512 VBMI: 64 positions at a time, table lookups by two-register byte permutes.
// GCC 12's own AVX-512 headers start some conversions from an undefined vector on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace {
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

} // namespace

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

template void change_step_vbmi<128>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<256>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<512>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<1024>(const std::uint8_t *, std::uint8_t *) noexcept;

#pragma GCC diagnostic pop

#else

// Without x86 vector units vector_level() stays portable; these only keep the linker content.
template <int S> void change_step_avx2(const std::uint8_t *key, std::uint8_t *m) noexcept {
    change_step_portable<S>(key, m);
}

template <int S> void change_step_vbmi(const std::uint8_t *key, std::uint8_t *m) noexcept {
    change_step_portable<S>(key, m);
}

template void change_step_avx2<128>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<256>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<512>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_avx2<1024>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<128>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<256>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<512>(const std::uint8_t *, std::uint8_t *) noexcept;
template void change_step_vbmi<1024>(const std::uint8_t *, std::uint8_t *) noexcept;

#endif

namespace {

template <int S, class Form, class Char>
void mix_text(const Char *text, const std::uint8_t *q, std::uint8_t *o) noexcept {
    for (; *text != 0; ++text) {
        const std::uint8_t ch = Form::ch(*text);
        const std::uint8_t h = Form::h(*text);
        const std::uint8_t hm = h ^ TextMixMask;
        for (int j = 0; j < S; ++j) {
            const auto c =
                static_cast<std::uint8_t>((h ^ static_cast<std::uint8_t>(j)) + (hm ^ o[j]));
            o[j] = (q[matrix_index<S>(c)] & ch) ^ c;
        }
    }
}

// The 16 spreading rounds. In one round step j adds the current O[j] to every position. With x
// the bytes at round start, v_j the value of O[j] when step j begins and s_k = sum(v_i, i < k):
//   v_j = x_j + 2 s_j,  s_(k+1) = 3 s_k + x_k,  and the final O[k] = 2 v_k + sum(v_i, i > k)
//   = x_k + s_k + s_S   (mod 256),
// which gives the bytes of the S * S additions in one linear recurrence and one addition.
template <int S> void spread(std::uint8_t *o) noexcept {
    for (int round = 0; round < 16; ++round) {
        unsigned s = 0;
#if defined(__SSE2__)
        // Eight positions at a time in 16-bit lanes, of which only the low bytes count: a scan
        // gives z_k = sum(3^(k-i) x_i, i <= k) within the eight, so s_k = 3^k s + z_(k-1).
        const __m128i zero = _mm_setzero_si128();
        const __m128i powers = _mm_setr_epi16(1, 3, 9, 27, 81, 243, 729, 2187);
        for (int k = 0; k < S; k += 8) {
            const __m128i x =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(o + k)), zero);
            __m128i z = x;
            z = _mm_add_epi16(z, _mm_mullo_epi16(_mm_slli_si128(z, 2), _mm_set1_epi16(3)));
            z = _mm_add_epi16(z, _mm_mullo_epi16(_mm_slli_si128(z, 4), _mm_set1_epi16(9)));
            z = _mm_add_epi16(z, _mm_mullo_epi16(_mm_slli_si128(z, 8), _mm_set1_epi16(81)));
            const __m128i carried = _mm_mullo_epi16(powers, _mm_set1_epi16(static_cast<short>(s)));
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(x, _mm_slli_si128(z, 2)), carried);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o + k),
                             _mm_packus_epi16(_mm_and_si128(sum, _mm_set1_epi16(0xFF)), zero));
            s = (s * 6561 + static_cast<unsigned>(_mm_extract_epi16(z, 7))) & 0xFF; // 6561 = 3^8
        }
#else
        for (int k = 0; k < S; ++k) {
            const std::uint8_t x = o[k];
            o[k] = static_cast<std::uint8_t>(x + s);
            s = (3 * s + x) & 0xFF;
        }
#endif
        for (int k = 0; k < S; ++k) {
            o[k] = static_cast<std::uint8_t>(o[k] + s);
        }
    }
}

template <int S, class Form, class Char>
void create_code_matrix(const Char *text, const std::uint8_t *base, std::uint8_t *out) noexcept {
    // Base and output may be one buffer: the mixing reads the base as it was at the call.
    std::uint8_t q[S];
    std::memcpy(q, base, S);
    std::memcpy(out, q, S);
    if (text[0] == 0) {
        return;
    }
    switch (vector_level()) {
#if defined(__x86_64__)
    case VectorLevel::avx512vbmi:
        mix_text_vbmi<S, Form>(text, q, out);
        break;
    case VectorLevel::avx2:
        mix_text_avx2<S, Form>(text, q, out);
        break;
#endif
    default:
        mix_text<S, Form>(text, q, out);
        break;
    }
    spread<S>(out);
}

template <class Form, class Char>
void create_code_matrix(const Char *text, const std::uint8_t *base, std::uint8_t *out,
                        std::int32_t size) noexcept {
    switch (normalize_size(size)) {
    case 256:
        create_code_matrix<256, Form>(text, base, out);
        break;
    case 512:
        create_code_matrix<512, Form>(text, base, out);
        break;
    case 1024:
        create_code_matrix<1024, Form>(text, base, out);
        break;
    default:
        create_code_matrix<128, Form>(text, base, out);
        break;
    }
}

} // namespace
} // namespace trvcore

extern "C" void ChangeCodeMatrix(const uint8_t *key, uint8_t *matrix, int32_t size) {
    trvcore::change_step(key, matrix, trvcore::normalize_size(size));
}

extern "C" void CreateCodeMatrixA(const char *text, const uint8_t *base, uint8_t *out,
                                  int32_t size) {
    trvcore::create_code_matrix<trvcore::Narrow>(text, base, out, size);
}

extern "C" void CreateCodeMatrixW(const char16_t *text, const uint8_t *base, uint8_t *out,
                                  int32_t size) {
    trvcore::create_code_matrix<trvcore::Wide>(text, base, out, size);
}
