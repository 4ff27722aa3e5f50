/*
 * Tests the strength scale and key derivation. Requested strengths are clamped into 1 to 9.
 * Strengths 1, 5 and 9 match the interactive, moderate and sensitive limits of libsodium's
 * crypto_pwhash. Memory grows with each step up the scale. derive_file_keys must give the same
 * bytes for the same inputs, and different bytes whenever any single input changes.
 */
#include "key_derivation.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace tervun_engine {
namespace {

std::span<const uint8_t> bytes_of(const std::string &text) {
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

TEST(KeyDerivation, StrengthScaleSpansInteractiveToSensitive) {
    // Each pair is a requested strength and the one used. Values below 1 become 1, values above 9
    // become 9, and the int32 extremes check that nothing wraps.
    const std::pair<int32_t, int32_t> clamps[] = {{INT_MIN, 1}, {-3, 1}, {0, 1},  {1, 1},
                                                  {5, 5},       {9, 9},  {10, 9}, {INT_MAX, 9}};
    for (auto [given, used] : clamps)
        EXPECT_EQ(clamp_strength(given), used) << given;

    // libsodium gives memory limits in bytes, while KdfParams holds KiB, hence the division by
    // 1024.
    EXPECT_EQ(kdf_params_for_strength(1),
              (KdfParams{crypto_pwhash_OPSLIMIT_INTERACTIVE,
                         static_cast<uint32_t>(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)}));
    EXPECT_EQ(kdf_params_for_strength(5),
              (KdfParams{crypto_pwhash_OPSLIMIT_MODERATE,
                         static_cast<uint32_t>(crypto_pwhash_MEMLIMIT_MODERATE / 1024)}));
    EXPECT_EQ(kdf_params_for_strength(9),
              (KdfParams{crypto_pwhash_OPSLIMIT_SENSITIVE,
                         static_cast<uint32_t>(crypto_pwhash_MEMLIMIT_SENSITIVE / 1024)}));
    // Each step is compared with the next, so memory must grow strictly from 1 to 9 while opslimit
    // may stay level.
    for (int32_t s = kStrengthMin; s < kStrengthMax; ++s) {
        const KdfParams lower = kdf_params_for_strength(s), higher = kdf_params_for_strength(s + 1);
        EXPECT_TRUE(kdf_params_acceptable(lower));
        EXPECT_LE(lower.opslimit, higher.opslimit);
        EXPECT_LT(lower.memlimit_kib, higher.memlimit_kib);
    }
}

TEST(KeyDerivation, KeysDependOnEveryInput) {
    const std::array<uint8_t, kSaltBytes> salt{1, 2, 3};
    // These are one pass and 8 KiB, the lowest memory the header parser accepts, which keeps each
    // derivation fast.
    const KdfParams fast{1, 8};
    auto derive = [&](const std::string &p1, const std::string &p2,
                      const std::array<uint8_t, kMatrixBytes> &matrix,
                      const std::array<uint8_t, kSaltBytes> &s, const KdfParams &params) {
        FileKeys keys{};
        EXPECT_EQ(derive_file_keys({bytes_of(p1), bytes_of(p2), matrix}, s, params, keys),
                  KdfOutcome::ok);
        // The whole FileKeys struct is copied into a string, so the comparisons below cover every
        // key byte.
        return std::string(reinterpret_cast<const char *>(&keys), sizeof keys);
    };
    const auto base = derive("ab", "c", kStandardMatrix, salt, fast);
    EXPECT_EQ(derive("ab", "c", kStandardMatrix, salt, fast), base);
    // The bytes after the first key must differ from the first key.
    EXPECT_NE(base.substr(0, kKeyBytes), base.substr(kKeyBytes));

    auto other_matrix = kStandardMatrix;
    other_matrix[512] ^= 0x80;
    auto other_salt = salt;
    other_salt[15] = 9;
    // The first three variants all join to "abc", just as the base does. They differ only in how
    // or in which order the passphrases are split, so the derivation must keep the two apart. The
    // rest flip one bit of the matrix, change the last salt byte, or raise opslimit or memory
    // alone.
    const std::vector<std::string> variants = {
        derive("a", "bc", kStandardMatrix, salt, fast),
        derive("c", "ab", kStandardMatrix, salt, fast),
        derive("abc", "", kStandardMatrix, salt, fast),
        derive("ab", "c", other_matrix, salt, fast),
        derive("ab", "c", kStandardMatrix, other_salt, fast),
        derive("ab", "c", kStandardMatrix, salt, KdfParams{2, 8}),
        derive("ab", "c", kStandardMatrix, salt, KdfParams{1, 16}),
    };
    // Beyond differing from the base, no two variants may collide with each other.
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << i;
        for (std::size_t j = i + 1; j < variants.size(); ++j)
            EXPECT_NE(variants[i], variants[j]) << i << " " << j;
    }
}

} // namespace
} // namespace tervun_engine
