// The one way the program overwrites secrets before their memory is reused or released:
// passphrases, key matrices, generated passwords and decrypted texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class QString;

namespace secure_wipe {

// Zeroes Size bytes at Bytes; the stores are never dropped as dead.
void Wipe(void *Bytes, std::size_t Size);

// The whole capacity, not only the characters in use: a shorter text assigned earlier leaves
// the tail of a longer one behind. The text is empty afterwards and keeps its buffer.
void Wipe(std::string &Text);
void Wipe(std::u16string &Text);
// A text the program alone holds (not shared with another QString) is overwritten; a shared
// one is only emptied, as its characters are still in use elsewhere.
void Wipe(QString &Text);

template <typename T, std::size_t N> void Wipe(std::array<T, N> &Bytes) {
    Wipe(Bytes.data(), sizeof(T) * N);
}
template <typename T, std::size_t N> void Wipe(T (&Bytes)[N]) {
    Wipe(Bytes, sizeof(T) * N);
}

// Replaces Secret by Fresh, wiping what Secret held; Fresh is taken first, so it may view
// Secret's own characters.
void Replace(std::string &Secret, std::string_view Fresh);

// Wipes Text when the scope ends.
template <typename Text> class WipeOnExit {
public:
    explicit WipeOnExit(Text &Secret) : Secret(Secret) {}
    WipeOnExit(const WipeOnExit &) = delete;
    WipeOnExit &operator=(const WipeOnExit &) = delete;
    ~WipeOnExit() { Wipe(Secret); }

private:
    Text &Secret;
};

} // namespace secure_wipe
