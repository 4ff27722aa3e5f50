// The engine's built-in key matrix, handed out by TervunGetMatrix.
#ifndef TERVUN_ENGINE_STANDARD_MATRIX_H
#define TERVUN_ENGINE_STANDARD_MATRIX_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace tervun_engine {

inline constexpr std::size_t kMatrixBytes = 1024;
inline constexpr char16_t kStandardMatrixName[] = u"Standard Matrix";

extern const std::array<uint8_t, kMatrixBytes> kStandardMatrix;

} // namespace tervun_engine

#endif
