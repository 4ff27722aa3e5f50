/*
 * Derives an initialisation vector from the code matrix and applies it. CBC_Init_IV picks the
 * matrix size. init_iv copies successive matrix states into the IV and runs the change step
 * between them, so the caller's matrix comes back advanced. CBC_Crypt and its SSE2 form XOR a
 * buffer with the IV, and the copy functions move one whole IV between buffers.
 */
#include "code_matrix_impl.h"

#include <trvcore.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trvcore {
namespace {

constexpr int kIVLength = TRV_IV_BYTES;

// Every block is the matrix read from position 1 to S - 1, then position 0; a change step
// follows each whole block, none follows the cut block at the end.
template <int S> void init_iv(std::uint8_t *iv, const std::uint8_t *key, std::uint8_t *m) noexcept {
    constexpr int blocks = kIVLength / S;
    constexpr int cut = kIVLength % S;
    // The IV length must leave a partial block for every instantiated size, so each call ends with
    // a cut copy and no trailing change step.
    static_assert(cut > 0 && cut < S);
    const ChangeStep step = change_step_for<S>(key, m);
    for (int b = 0; b < blocks; ++b, iv += S) {
        std::memcpy(iv, m + 1, S - 1);
        iv[S - 1] = m[0];
        step(key, m);
    }
    std::memcpy(iv, m + 1, cut);
}

} // namespace
} // namespace trvcore

extern "C" void CBC_Init_IV(uint8_t iv[TRV_IV_BYTES], const uint8_t *key, uint8_t *matrix,
                            int32_t size) {
    // Any normalised size other than 256, 512 or 1024 takes the 128-byte form.
    switch (trvcore::normalize_size(size)) {
    case 256:
        trvcore::init_iv<256>(iv, key, matrix);
        break;
    case 512:
        trvcore::init_iv<512>(iv, key, matrix);
        break;
    case 1024:
        trvcore::init_iv<1024>(iv, key, matrix);
        break;
    default:
        trvcore::init_iv<128>(iv, key, matrix);
        break;
    }
}

extern "C" void CBC_Crypt(uint8_t *data, const uint8_t *iv, int32_t length) {
    if (length <= 0) {
        return;
    }
    // Rounds down to whole 8-byte words: a length of 21 XORs two words (bytes 0..15), then bytes
    // 16..20 one at a time; iv must hold at least length bytes.
    const int whole = length / 8 * 8;
    for (int k = 0; k < whole; k += 8) {
        std::uint64_t d;
        std::uint64_t v;
        std::memcpy(&d, data + k, 8);
        std::memcpy(&v, iv + k, 8);
        d ^= v;
        std::memcpy(data + k, &d, 8);
    }
    for (int k = whole; k < length; ++k) {
        data[k] ^= iv[k];
    }
}

extern "C" void CBC_Crypt_SSE(uint8_t *data, const uint8_t *iv, int32_t length) {
    if (length <= 0) {
        return;
    }
    int k = 0;
#if defined(__SSE2__)
    // _mm_load_si128 and _mm_store_si128 need 16-byte aligned data and iv; without SSE2 the byte
    // loop below does all the work, and k carries over from the vector loop.
    const int whole = length / 16 * 16;
    for (; k < whole; k += 16) {
        auto *d = reinterpret_cast<__m128i *>(data + k);
        const auto *v = reinterpret_cast<const __m128i *>(iv + k);
        _mm_store_si128(d, _mm_xor_si128(_mm_load_si128(d), _mm_load_si128(v)));
    }
#endif
    for (; k < length; ++k) {
        data[k] ^= iv[k];
    }
}

extern "C" void CBC_Copy(uint8_t dst[TRV_IV_BYTES], const uint8_t src[TRV_IV_BYTES]) {
    for (int k = 0; k < trvcore::kIVLength; k += 8) {
        std::uint64_t unit;
        std::memcpy(&unit, src + k, 8);
        std::memcpy(dst + k, &unit, 8);
    }
}

extern "C" void CBC_Copy_SSE(uint8_t dst[TRV_IV_BYTES], const uint8_t src[TRV_IV_BYTES]) {
#if defined(__SSE2__)
    for (int k = 0; k < trvcore::kIVLength; k += 16) {
        const __m128i unit = _mm_load_si128(reinterpret_cast<const __m128i *>(src + k));
        _mm_store_si128(reinterpret_cast<__m128i *>(dst + k), unit);
    }
#else
    std::memcpy(dst, src, trvcore::kIVLength);
#endif
}
