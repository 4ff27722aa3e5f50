// The portable form of the matrix routines: position by position, for any CPU, and the change
// step for a key that overlaps the matrix.
#include "code_matrix_impl.h"
#include "standard_table.h"

#include <cstring>

namespace trvcore {
namespace {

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

template <int S> struct Portable {
    static constexpr ChangeStep change_step = &change_step_portable<S>;
    template <class Form>
    static constexpr MixText<typename Form::Char> mix_text =
        &trvcore::mix_text<S, Form, typename Form::Char>;
};

} // namespace

constinit const MatrixForms portable_forms = make_forms<Portable>(VectorLevel::portable);

} // namespace trvcore
