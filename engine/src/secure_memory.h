// Key material lives in libsodium's guarded, locked pages and is wiped when released.
#ifndef TERVUN_ENGINE_SECURE_MEMORY_H
#define TERVUN_ENGINE_SECURE_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

namespace tervun_engine {

// Sets up libsodium once; false when it cannot run on this machine.
bool sodium_ready();

// A block of bytes in sodium_malloc memory (locked, guard pages, zeroed on free).
class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(std::size_t size);
    ~SecureBytes();
    SecureBytes(SecureBytes &&other) noexcept;
    SecureBytes &operator=(SecureBytes &&other) noexcept;
    SecureBytes(const SecureBytes &) = delete;
    SecureBytes &operator=(const SecureBytes &) = delete;

    // False when the allocation failed (or for a default-constructed block).
    bool valid() const { return data_ != nullptr; }
    uint8_t *data() { return data_; }
    const uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<uint8_t> bytes() { return {data_, size_}; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

// One trivially copyable object held in secure memory.
template <typename T> class Secure {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Secure() : bytes_(sizeof(T)) {
        if (bytes_.valid())
            new (bytes_.data()) T{};
    }
    bool valid() const { return bytes_.valid(); }
    T *get() { return reinterpret_cast<T *>(bytes_.data()); }
    T *operator->() { return get(); }
    T &operator*() { return *get(); }

private:
    SecureBytes bytes_;
};

} // namespace tervun_engine

#endif
