/*
 * Maps strength steps to Argon2id costs, bounds the costs a header may ask for, and derives one
 * file's two keys. derive_file_keys packs both passphrases, each with its length, into secure
 * memory and runs Argon2id with the salt to get a master key. Keyed BLAKE2b then hashes the matrix
 * under that master key to 64 bytes, which are split into the stream key and the header MAC key.
 */
#include "key_derivation.h"

#include "secure_memory.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tervun_engine {

namespace {

// Memory limits are in KiB, so 64 * kMiB is 65536 KiB, or 64 MiB.
constexpr uint32_t kMiB = 1024;

// Steps between libsodium's INTERACTIVE (2 passes, 64 MiB) and SENSITIVE (4 passes, 1 GiB).
constexpr std::array<KdfParams, kStrengthMax> kStrengthTable = {{
    {2, 64 * kMiB},
    {2, 96 * kMiB},
    {2, 128 * kMiB},
    {3, 192 * kMiB},
    {3, 256 * kMiB},
    {3, 384 * kMiB},
    {4, 512 * kMiB},
    {4, 768 * kMiB},
    {4, 1024 * kMiB},
}};
// Every table entry therefore passes kdf_params_acceptable.
static_assert(kStrengthTable.back().opslimit == kOpsLimitMax &&
              kStrengthTable.back().memlimit_kib == kMemLimitKibMax);

// Keeps the matrix step apart from any other use of BLAKE2b with the same key.
constexpr uint8_t kPersonal[crypto_generichash_blake2b_PERSONALBYTES] = {
    'T', 'e', 'r', 'v', 'u', 'n', ' ', 'f', 'i', 'l', 'e', ' ', 'k', 'e', 'y', '1'};

// Eight bytes, little-endian.
void put_length(uint8_t *out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

int32_t clamp_strength(int32_t strength) {
    return std::clamp(strength, kStrengthMin, kStrengthMax);
}

KdfParams kdf_params_for_strength(int32_t strength) {
    // Clamp, then offset by one: strength 5 gives index 4, {3, 256 MiB}; 0 gives step 1; 12 gives
    // step 9.
    return kStrengthTable[static_cast<std::size_t>(clamp_strength(strength) - kStrengthMin)];
}

// Both ends inclusive; zero costs fail.
bool kdf_params_acceptable(const KdfParams &params) {
    return params.opslimit >= kOpsLimitMin && params.opslimit <= kOpsLimitMax &&
           params.memlimit_kib >= kMemLimitKibMin && params.memlimit_kib <= kMemLimitKibMax;
}

KdfOutcome derive_file_keys(const Secrets &secrets, std::span<const uint8_t, kSaltBytes> salt,
                            const KdfParams &params, FileKeys &keys) {
    // len(p1) | p1 | len(p2) | p2, so that "ab"+"c" and "a"+"bc" give different keys.
    const std::size_t length = 16 + secrets.passphrase1.size() + secrets.passphrase2.size();
    // For "ab" and "c" the length is 16 + 2 + 1 = 19: 8, "ab", 8, "c".
    SecureBytes password(length);
    Secure<std::array<uint8_t, kKeyBytes>> master;
    Secure<std::array<uint8_t, 2 * kKeyBytes>> both;
    // A failed secure allocation reports the same outcome as a failed Argon2 run.
    if (!password.valid() || !master.valid() || !both.valid())
        return KdfOutcome::out_of_memory;

    uint8_t *p = password.data();
    put_length(p, secrets.passphrase1.size());
    p += 8;
    // Skipped for empty passphrases, whose data() may be null.
    if (!secrets.passphrase1.empty())
        std::memcpy(p, secrets.passphrase1.data(), secrets.passphrase1.size());
    p += secrets.passphrase1.size();
    put_length(p, secrets.passphrase2.size());
    p += 8;
    if (!secrets.passphrase2.empty())
        std::memcpy(p, secrets.passphrase2.data(), secrets.passphrase2.size());

    // KiB become bytes in size_t: 1048576 KiB is 1 GiB. Any nonzero return is reported as
    // out_of_memory.
    if (crypto_pwhash(master->data(), master->size(),
                      reinterpret_cast<const char *>(password.data()), length, salt.data(),
                      params.opslimit, static_cast<std::size_t>(params.memlimit_kib) * 1024u,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return KdfOutcome::out_of_memory;

    // The matrix is a second factor: the same passphrases under another matrix give other keys.
    crypto_generichash_blake2b_salt_personal(both->data(), both->size(), secrets.matrix.data(),
                                             secrets.matrix.size(), master->data(), master->size(),
                                             nullptr, kPersonal);
    // Both keys come from one 64-byte BLAKE2b output: the first half is the stream key, the second
    // half the header MAC key.
    std::memcpy(keys.stream_key, both->data(), kKeyBytes);
    std::memcpy(keys.header_mac_key, both->data() + kKeyBytes, kKeyBytes);
    return KdfOutcome::ok;
}

} // namespace tervun_engine
