// Encrypting and decrypting whole files: widget-free, driven by the entry points and the tests.
#ifndef TERVUN_ENGINE_FILE_CRYPT_H
#define TERVUN_ENGINE_FILE_CRYPT_H

#include "file_format.h"
#include "key_derivation.h"
#include "tervun_data.h"

#include <cstdint>
#include <string>

namespace tervun_engine {

// The results of TervunEncode/TervunDecode, as the program reads them.
enum class Status : int32_t {
    ok = TERVUN_RESULT_OK,
    aborted = TERVUN_RESULT_ABORTED,
    invalid_call = TERVUN_RESULT_INVALID_CALL,
    no_passphrase = TERVUN_RESULT_NO_PASSPHRASE,
    source_error = TERVUN_RESULT_SOURCE_ERROR,
    target_error = TERVUN_RESULT_TARGET_ERROR,
    same_file = TERVUN_RESULT_SAME_FILE,
    write_error = TERVUN_RESULT_WRITE_ERROR,
    disk_full = TERVUN_RESULT_DISK_FULL,
    not_our_file = TERVUN_RESULT_NOT_OUR_FILE,
    unsupported_format = TERVUN_RESULT_UNSUPPORTED_FORMAT,
    header_damaged = TERVUN_RESULT_HEADER_DAMAGED,
    wrong_key = TERVUN_RESULT_WRONG_KEY,
    data_damaged = TERVUN_RESULT_DATA_DAMAGED,
    out_of_memory = TERVUN_RESULT_OUT_OF_MEMORY,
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

// The words for a system error number, filled into the messages as their reason; the same words
// as the program's for that error, or "Systemfehler N" where the engine has none of its own.
std::string system_error_reason(int err);

// Paths are UTF-8. The target appears only when the operation succeeded; the source is read only.
Outcome encrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     const EncryptOptions &options, Observer &observer);
Outcome decrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     Observer &observer);

} // namespace tervun_engine

#endif
