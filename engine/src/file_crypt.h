// Encrypting and decrypting whole files: widget-free, driven by the entry points and the tests.
#ifndef TERVUN_ENGINE_FILE_CRYPT_H
#define TERVUN_ENGINE_FILE_CRYPT_H

#include "file_format.h"
#include "key_derivation.h"

#include <cstdint>
#include <string>

namespace tervun_engine {

// Result codes of TervunEncode/TervunDecode: 0 success, 1 stopped on request, above 1 a failure.
enum class Status : int32_t {
    ok = 0,
    aborted = 1,
    invalid_call = 2,
    no_passphrase = 3,
    source_error = 4,
    target_error = 5,
    same_file = 6,
    write_error = 7,
    disk_full = 8,
    not_our_file = 9,
    unsupported_format = 10,
    header_damaged = 11,
    wrong_key = 12,
    data_damaged = 13,
    out_of_memory = 14,
};

struct Outcome {
    Status status = Status::ok;
    std::string message; // German, UTF-8; empty on success and abort
};

// The caller's view of a running operation.
class Observer {
public:
    virtual ~Observer() = default;
    // Called after every chunk, and every few milliseconds while the keys are derived, with the
    // share of the source done (0..100); false stops the operation.
    virtual bool keep_going(int percent) = 0;
};

struct EncryptOptions {
    int32_t strength = kStrengthDefault; // EngineParam2; clamped to 1..9
    uint32_t chunk_bytes = kDefaultChunkBytes;
    // Tests only: explicit Argon2 cost instead of the strength step (still within the limits).
    const KdfParams *kdf_override = nullptr;
};

// Paths are UTF-8. The target appears only when the operation succeeded; the source is read only.
Outcome encrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     const EncryptOptions &options, Observer &observer);
Outcome decrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     Observer &observer);

} // namespace tervun_engine

#endif
