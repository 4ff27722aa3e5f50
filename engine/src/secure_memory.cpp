/*
 * Keeps secret bytes in sodium_malloc blocks. Every SecureBytes constructor checks sodium_ready
 * first, so a failed libsodium setup leaves an invalid, empty block instead of calling into an
 * uninitialised library. Moves hand the pointer over and null the source, so each block has a
 * single owner that frees it.
 */
#include "secure_memory.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace tervun_engine {

bool sodium_ready() {
    // A function-local static is initialised once, even across threads. A failed sodium_init is
    // cached too, so later calls return false at once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

SecureBytes::SecureBytes(std::size_t size) {
    if (!sodium_ready())
        return;
    // sodium_malloc(0) is allowed but gives nothing usable; keep one byte so valid() means valid.
    data_ = static_cast<uint8_t *>(sodium_malloc(size == 0 ? 1 : size));
    if (data_) {
        size_ = size;
        // For a zero-byte request the one spare byte is zeroed but size_ stays 0: bytes() is empty
        // while valid() is true.
        std::memset(data_, 0, size == 0 ? 1 : size);
    }
}

SecureBytes::~SecureBytes() {
    if (data_)
        sodium_free(data_);
}

SecureBytes::SecureBytes(SecureBytes &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBytes &SecureBytes::operator=(SecureBytes &&other) noexcept {
    if (this != &other) {
        // The target's own block is freed before it takes the other's. The self-move check on the
        // line above keeps a block from freeing itself.
        if (data_)
            sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace tervun_engine
