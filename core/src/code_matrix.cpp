// The C interface of the code matrix routines, and the choice of their form: the CPU is asked
// once which instruction sets it runs, and every later call takes that form's table.
#include "code_matrix_impl.h"

#include <trvcore.h>

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trvcore {
namespace {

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

// The table of a level; without x86 vector units every level takes the portable one.
const MatrixForms &forms_at(VectorLevel level) noexcept {
    switch (level) {
#if defined(__x86_64__)
    case VectorLevel::avx512vbmi:
        return avx512vbmi_forms;
    case VectorLevel::avx2:
        return avx2_forms;
#endif
    default:
        return portable_forms;
    }
}

// Chosen on the first call; the initialisation of a local static is thread-safe.
const MatrixForms &best_forms() noexcept {
    static const MatrixForms &best = forms_at(detect_vector_level());
    return best;
}

} // namespace

const MatrixForms &matrix_forms() noexcept {
    const MatrixForms &best = best_forms();
    return vector_cap < best.level ? forms_at(vector_cap) : best;
}

VectorLevel vector_level() noexcept {
    return matrix_forms().level;
}

void set_vector_cap(VectorLevel cap) noexcept {
    vector_cap = cap;
}

namespace {

// The 16 spreading rounds. In one round step j adds the current O[j] to every position. With x
// the bytes at round start, v_j the value of O[j] when step j begins and s_k = sum(v_i, i < k):
//   v_j = x_j + 2 s_j,  s_(k+1) = 3 s_k + x_k,  and the final O[k] = 2 v_k + sum(v_i, i > k)
//   = x_k + s_k + s_S   (mod 256),
// which gives the bytes of the S * S additions in one linear recurrence and one addition. The
// same for every form: SSE2 belongs to every x86-64 CPU.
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

template <int S, class Char>
void create_code_matrix(const Char *text, const std::uint8_t *base, std::uint8_t *out) noexcept {
    // Base and output may be one buffer: the mixing reads the base as it was at the call.
    std::uint8_t q[S];
    std::memcpy(q, base, S);
    std::memcpy(out, q, S);
    if (text[0] == 0) {
        return;
    }
    const SizeForms &forms = matrix_forms().by_size[size_slot(S)];
    if constexpr (std::is_same_v<Char, char>) {
        forms.mix_text_a(text, q, out);
    } else {
        forms.mix_text_w(text, q, out);
    }
    spread<S>(out);
}

template <class Char>
void create_code_matrix(const Char *text, const std::uint8_t *base, std::uint8_t *out,
                        std::int32_t size) noexcept {
    switch (normalize_size(size)) {
    case 256:
        create_code_matrix<256>(text, base, out);
        break;
    case 512:
        create_code_matrix<512>(text, base, out);
        break;
    case 1024:
        create_code_matrix<1024>(text, base, out);
        break;
    default:
        create_code_matrix<128>(text, base, out);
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
    trvcore::create_code_matrix(text, base, out, size);
}

extern "C" void CreateCodeMatrixW(const char16_t *text, const uint8_t *base, uint8_t *out,
                                  int32_t size) {
    trvcore::create_code_matrix(text, base, out, size);
}
