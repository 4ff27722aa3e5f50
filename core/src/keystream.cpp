#include "code_matrix_impl.h"

#include <trvcore.h>

#include <algorithm>

namespace trvcore {
namespace {

// D = M XOR (complement of D), byte by byte; the loop vectorises.
inline void xor_complement(std::uint8_t *d, const std::uint8_t *m, int count) noexcept {
    for (int k = 0; k < count; ++k) {
        d[k] = static_cast<std::uint8_t>(m[k] ^ ~d[k]);
    }
}

// The run value: the byte at the position that the middle byte M[S/2 - 1] selects.
template <int S> inline std::uint8_t run_value(const std::uint8_t *m) noexcept {
    return m[matrix_index<S>(m[S / 2 - 1])];
}

// Runs are handled whole: one XOR over the run's matrix bytes, then the change step.
template <int S>
void byte_crypt(std::uint8_t *data, const std::uint8_t *key, std::uint8_t *m, int length) noexcept {
    const ChangeStep step = change_step_for<S>(key, m);
    int run = 1;
    for (int done = 0; done < length;) {
        const int count = std::min(run, length - done);
        xor_complement(data + done, m, count);
        done += count;
        if (count == run) {
            step(key, m);
            run = matrix_index<S>(run_value<S>(m)) + 1;
        }
    }
}

// The word form's word count: length div 8 plus one, except exactly the words of a whole IV
// stream for its length.
constexpr std::int64_t byte_crypt_words(std::int32_t length) noexcept {
    return length == TRV_IV_BYTES ? TRV_IV_BYTES / 8 : std::int64_t{length} / 8 + 1;
}

template <int S>
void byte_crypt_words(std::uint8_t *data, const std::uint8_t *key, std::uint8_t *m,
                      std::int64_t words) noexcept {
    // A run with limit L covers ceil(L / 8) + 1 words; the first has L = S - 8, the whole matrix.
    const ChangeStep step = change_step_for<S>(key, m);
    int limit = S - 8;
    for (std::int64_t done = 0; done < words;) {
        const int run = (limit + 7) / 8 + 1;
        const auto count = static_cast<int>(std::min<std::int64_t>(run, words - done));
        xor_complement(data + 8 * done, m, 8 * count);
        done += count;
        if (count == run) {
            step(key, m);
            limit = std::min(matrix_index<S>(run_value<S>(m)), S - 8);
        }
    }
}

} // namespace
} // namespace trvcore

extern "C" void ByteCrypt(uint8_t *data, const uint8_t *key, uint8_t *matrix, int32_t size,
                          int32_t length) {
    // No size normalisation here: an unlisted size changes nothing.
    if (length <= 0) {
        return;
    }
    switch (size) {
    case 128:
        trvcore::byte_crypt<128>(data, key, matrix, length);
        break;
    case 256:
        trvcore::byte_crypt<256>(data, key, matrix, length);
        break;
    case 512:
        trvcore::byte_crypt<512>(data, key, matrix, length);
        break;
    case 1024:
        trvcore::byte_crypt<1024>(data, key, matrix, length);
        break;
    default:
        break;
    }
}

extern "C" void ByteCryptMMX(uint8_t *data, const uint8_t *key, uint8_t *matrix, int32_t size,
                             int32_t length) {
    // A negative length is outside the callers' use; it changes nothing, as in the byte form.
    if (length < 0) {
        return;
    }
    const std::int64_t words = trvcore::byte_crypt_words(length);
    switch (size) {
    case 128:
        trvcore::byte_crypt_words<128>(data, key, matrix, words);
        break;
    case 256:
        trvcore::byte_crypt_words<256>(data, key, matrix, words);
        break;
    case 512:
        trvcore::byte_crypt_words<512>(data, key, matrix, words);
        break;
    case 1024:
        trvcore::byte_crypt_words<1024>(data, key, matrix, words);
        break;
    default:
        break;
    }
}
