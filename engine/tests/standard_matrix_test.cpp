#include "standard_matrix.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace tervun_engine {
namespace {

// Files encrypted under the standard matrix need exactly these bytes forever.
TEST(StandardMatrix, EqualsItsDocumentedDerivation) {
    ASSERT_GE(sodium_init(), 0);
    std::array<uint8_t, kMatrixBytes> expected{};
    for (uint8_t i = 0; i < 16; ++i) {
        std::string seed = "Tervun Standard Matrix";
        seed += static_cast<char>(i);
        crypto_generichash_blake2b(expected.data() + 64 * i, 64,
                                   reinterpret_cast<const uint8_t *>(seed.data()), seed.size(),
                                   nullptr, 0);
    }
    EXPECT_EQ(kStandardMatrix, expected);
}

} // namespace
} // namespace tervun_engine
