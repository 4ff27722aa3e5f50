// The library's fixed data: the standard table behind InitSTDBuf and the text mixing mask.
#pragma once

#include <trvcore.h>

#include <cstdint>

namespace trvcore {

inline constexpr int kStandardTableSize = TRV_STDBUF_BYTES;

// Four permutations of 0..255, one after another (see standard_table.cpp).
extern const std::uint8_t standard_table[kStandardTableSize];

// XORed into one term of every text mixing step; the file eraser's key derivation relies on
// the same value through CreateCodeMatrixW.
inline constexpr std::uint8_t TextMixMask = 0xA7;

} // namespace trvcore
