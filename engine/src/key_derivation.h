// From two passphrases and the key matrix to the keys of one file.
#ifndef TERVUN_ENGINE_KEY_DERIVATION_H
#define TERVUN_ENGINE_KEY_DERIVATION_H

#include "standard_matrix.h"

#include <cstdint>
#include <span>

namespace tervun_engine {

inline constexpr int32_t kStrengthMin = 1;
inline constexpr int32_t kStrengthMax = 9;
inline constexpr int32_t kStrengthDefault = 5;

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kKeyBytes = 32;

// Argon2id cost: passes over memory and memory in KiB.
struct KdfParams {
    uint32_t opslimit = 0;
    uint32_t memlimit_kib = 0;
    bool operator==(const KdfParams &) const = default;
};

// What we accept from a file header; anything beyond is refused before any memory is taken. The
// upper ends are the highest strength step's: no writer of ours ever asks for more.
inline constexpr uint32_t kOpsLimitMin = 1;
inline constexpr uint32_t kOpsLimitMax = 4;
inline constexpr uint32_t kMemLimitKibMin = 8;
inline constexpr uint32_t kMemLimitKibMax = 1024 * 1024; // 1 GiB, libsodium's SENSITIVE

// EngineParam2 as given; values outside 1..9 count as the nearest end.
int32_t clamp_strength(int32_t strength);
// The cost of one strength step (after clamping).
KdfParams kdf_params_for_strength(int32_t strength);
bool kdf_params_acceptable(const KdfParams &params);

struct FileKeys {
    uint8_t stream_key[kKeyBytes];
    uint8_t header_mac_key[kKeyBytes];
};

// The secrets of one operation; the passphrases are the record's bytes up to their zero.
struct Secrets {
    std::span<const uint8_t> passphrase1;
    std::span<const uint8_t> passphrase2;
    std::span<const uint8_t, kMatrixBytes> matrix;
};

enum class KdfOutcome { ok, out_of_memory };

// Argon2id over both passphrases, each length-prefixed, then the matrix through keyed BLAKE2b.
KdfOutcome derive_file_keys(const Secrets &secrets, std::span<const uint8_t, kSaltBytes> salt,
                            const KdfParams &params, FileKeys &keys);

} // namespace tervun_engine

#endif
