// Helpers shared by the routines that build and advance code matrices, and the tables of their
// forms.
#pragma once

#include <cstdint>
#include <cstring>

namespace trvcore {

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

// Low byte of the character and the h term of the text mixing step, per text form.
struct Narrow {
    using Char = char;
    static std::uint8_t ch(char c) noexcept { return static_cast<std::uint8_t>(c); }
    // Arithmetic shift of the signed byte: bit 7 stays set for 0x80 and above.
    static std::uint8_t h(char c) noexcept {
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(c) >> 1);
    }
};

struct Wide {
    using Char = char16_t;
    static std::uint8_t ch(char16_t c) noexcept { return static_cast<std::uint8_t>(c); }
    // Logical shift of the whole unit: bit 7 of h is bit 8 of the unit.
    static std::uint8_t h(char16_t c) noexcept { return static_cast<std::uint8_t>(c >> 1); }
};

// The vector forms of the change step and the text mixing, best last. Each yields exactly the
// bytes of the portable form.
enum class VectorLevel { portable, avx2, avx512vbmi };

// One change step of m (S bytes) under key, in place.
using ChangeStep = void (*)(const std::uint8_t *key, std::uint8_t *m) noexcept;

// Mixes every character of the text into o (S bytes), reading the base snapshot q (S bytes).
template <class Char>
using MixText = void (*)(const Char *text, const std::uint8_t *q, std::uint8_t *o) noexcept;

// One form's routines for one matrix size. The vector forms' change step takes only a key that
// does not overlap m; the portable one reads the key in place and takes any.
struct SizeForms {
    ChangeStep change_step;
    MixText<char> mix_text_a;
    MixText<char16_t> mix_text_w;
};

// The routines of one instruction set, one file and one table each, as libsodium keeps its
// implementations. A file names its routines for size S in a class template Impl<S> and builds
// its table with make_forms<Impl>.
struct MatrixForms {
    VectorLevel level;
    SizeForms by_size[4]; // 128, 256, 512, 1024, in the order of size_slot
};

constexpr int size_slot(int size) noexcept {
    return size == 1024 ? 3 : size == 512 ? 2 : size == 256 ? 1 : 0;
}

template <template <int> class Impl, int S> constexpr SizeForms size_forms() noexcept {
    return {Impl<S>::change_step, Impl<S>::template mix_text<Narrow>,
            Impl<S>::template mix_text<Wide>};
}

template <template <int> class Impl> constexpr MatrixForms make_forms(VectorLevel level) noexcept {
    return {level,
            {size_forms<Impl, 128>(), size_forms<Impl, 256>(), size_forms<Impl, 512>(),
             size_forms<Impl, 1024>()}};
}

extern const MatrixForms portable_forms;
#if defined(__x86_64__)
extern const MatrixForms avx2_forms;
extern const MatrixForms avx512vbmi_forms;

// Byte i holds i: the positions of the lanes in the vector forms.
alignas(64) inline constexpr std::uint8_t kLanes[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
#endif

// The table of the best form that the CPU runs, no higher than the cap (see set_vector_cap).
// The CPU is asked once, on first use.
const MatrixForms &matrix_forms() noexcept;

// The level of matrix_forms().
VectorLevel vector_level() noexcept;

// Caps the level, so that the tests can hold every form against the literal definitions on a
// CPU that has the higher ones. Not for use while other threads run matrix routines.
void set_vector_cap(VectorLevel cap) noexcept;

inline bool disjoint(const std::uint8_t *key, const std::uint8_t *m, int size) noexcept {
    const auto k = reinterpret_cast<std::uintptr_t>(key);
    const auto p = reinterpret_cast<std::uintptr_t>(m);
    return k + static_cast<std::uintptr_t>(size) <= p || p + static_cast<std::uintptr_t>(size) <= k;
}

// The form of the change step for this key and matrix; a key that overlaps the matrix takes the
// portable form, which reads the key in place as the step rewrites it. Loops that make many
// steps on one pair choose once.
template <int S>
inline ChangeStep change_step_for(const std::uint8_t *key, const std::uint8_t *m) noexcept {
    const MatrixForms &forms = disjoint(key, m, S) ? matrix_forms() : portable_forms;
    return forms.by_size[size_slot(S)].change_step;
}

// One change step of m (size bytes, already normalised) under key, in place.
inline void change_step(const std::uint8_t *key, std::uint8_t *m, int size) noexcept {
    switch (size) {
    case 256:
        change_step_for<256>(key, m)(key, m);
        break;
    case 512:
        change_step_for<512>(key, m)(key, m);
        break;
    case 1024:
        change_step_for<1024>(key, m)(key, m);
        break;
    default:
        change_step_for<128>(key, m)(key, m);
        break;
    }
}

} // namespace trvcore
