// The operating system's cryptographic random source.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Fills Buffer with bytes from the system's cryptographic random source. False when the source
// could not deliver them all; the buffer's contents are then unspecified.
bool SecureRandom(std::span<uint8_t> Buffer);

} // namespace platform
