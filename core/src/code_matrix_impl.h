// Helpers shared by the routines that build and advance code matrices.
#pragma once

#include <cstdint>
#include <cstring>

namespace trvcore {

inline constexpr int kMaxMatrixSize = 1024;

// Any size but the four listed ones counts as 128.
constexpr int normalize_size(std::int32_t size) noexcept {
    return (size == 128 || size == 256 || size == 512 || size == 1024) ? size : 128;
}

constexpr bool is_listed_size(std::int32_t size) noexcept {
    return size == 128 || size == 256 || size == 512 || size == 1024;
}

// The position that byte value x selects in a matrix of S bytes: floor(x * S / 256).
template <int S> constexpr int matrix_index(unsigned x) noexcept {
    return static_cast<int>((x * S) >> 8);
}

constexpr int matrix_index(unsigned x, int size) noexcept {
    return static_cast<int>((x * static_cast<unsigned>(size)) >> 8);
}

// One change step of m under key, reading the matrix's own bytes from the snapshot p (the
// state before the step) and writing the new state to m. The key is read in place at every
// use: it may be m itself, and then positions below i already hold their new values. The
// pointers are deliberately not restrict-qualified.
template <int S>
inline void change_step_from(const std::uint8_t *key, const std::uint8_t *p,
                             std::uint8_t *m) noexcept {
    for (int i = 0; i < S; ++i) {
        const std::uint8_t a = p[i];
        const int pi = matrix_index<S>(a);
        const std::uint8_t t =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(~p[pi]) >> 1) ^ a;
        std::uint8_t u;
        if constexpr (S <= 256) {
            u = static_cast<std::uint8_t>(key[pi] ^ i);
        } else {
            u = static_cast<std::uint8_t>(~key[pi] ^ key[S - 1 - i]);
        }
        const std::uint8_t n = static_cast<std::uint8_t>(t + u);
        m[i] = p[matrix_index<S>(n)] ^ n;
    }
}

// One change step of m (S bytes) under key, in place, with the snapshot on the stack.
template <int S>
inline void change_step_portable(const std::uint8_t *key, std::uint8_t *m) noexcept {
    std::uint8_t p[S];
    std::memcpy(p, m, S);
    change_step_from<S>(key, p, m);
}

// The vector forms of the change step and the text mixing, best last. Each yields exactly the
// bytes of the portable form.
enum class VectorLevel { portable, avx2, avx512vbmi };

// The best level that the CPU runs, no higher than the cap (see set_vector_cap).
VectorLevel vector_level() noexcept;

// Caps the level, so that the tests can hold every form against the literal definitions on a
// CPU that has the higher ones. Not for use while other threads run matrix routines.
void set_vector_cap(VectorLevel cap) noexcept;

// The vector forms are compiled for their units function by function (GCC and clang alike), so
// that nothing else in the library needs those units; declaration and definition carry the
// same attribute.
#if defined(__x86_64__)
#define TRV_TARGET_AVX2 __attribute__((target("avx2")))
#define TRV_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define TRV_TARGET_AVX2
#define TRV_TARGET_VBMI
#endif

// The change step with the key in a buffer of its own, 32 or 64 positions at a time. Only for
// a key that does not overlap m, and only at a level that vector_level() allows.
template <int S>
TRV_TARGET_AVX2 void change_step_avx2(const std::uint8_t *key, std::uint8_t *m) noexcept;
template <int S>
TRV_TARGET_VBMI void change_step_vbmi(const std::uint8_t *key, std::uint8_t *m) noexcept;

inline bool disjoint(const std::uint8_t *key, const std::uint8_t *m, int size) noexcept {
    const auto k = reinterpret_cast<std::uintptr_t>(key);
    const auto p = reinterpret_cast<std::uintptr_t>(m);
    return k + static_cast<std::uintptr_t>(size) <= p || p + static_cast<std::uintptr_t>(size) <= k;
}

using ChangeStep = void (*)(const std::uint8_t *key, std::uint8_t *m) noexcept;

// The form of the change step for this key and matrix; a key that overlaps the matrix takes the
// position-by-position form, which reads the key in place as the step rewrites it. Loops that
// make many steps on one pair choose once.
template <int S>
inline ChangeStep change_step_for(const std::uint8_t *key, const std::uint8_t *m) noexcept {
    if (disjoint(key, m, S)) {
        switch (vector_level()) {
        case VectorLevel::avx512vbmi:
            return &change_step_vbmi<S>;
        case VectorLevel::avx2:
            return &change_step_avx2<S>;
        case VectorLevel::portable:
            break;
        }
    }
    return &change_step_portable<S>;
}

// One change step of m (S bytes) under key, in place.
template <int S> inline void change_step(const std::uint8_t *key, std::uint8_t *m) noexcept {
    change_step_for<S>(key, m)(key, m);
}

// size must already be normalised.
inline void change_step(const std::uint8_t *key, std::uint8_t *m, int size) noexcept {
    switch (size) {
    case 256:
        change_step<256>(key, m);
        break;
    case 512:
        change_step<512>(key, m);
        break;
    case 1024:
        change_step<1024>(key, m);
        break;
    default:
        change_step<128>(key, m);
        break;
    }
}

} // namespace trvcore
