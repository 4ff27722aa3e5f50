/*
 * Encrypts and decrypts whole files with libsodium and reports each result as a Status with a
 * sentence in the engine's language. Both directions follow the same course: run the checks, open
 * the source, prepare the target, derive the file keys on a side thread while the observer serves
 * events, create the target, then feed the data through a ChunkPipeline in run_chunks. The target
 * is committed only once every chunk is written. Encryption writes a header carrying its own MAC
 * and seals each chunk separately, under a nonce made from a random prefix and the chunk index, so
 * chunks can run on several workers. Decryption checks that MAC with the derived key, then opens
 * format 2 chunks the same way, or format 1 through one secretstream on a single worker.
 */
#include "file_crypt.h"

#include "chunk_pipeline.h"
#include "engine_language.h"
#include "file_io.h"
#include "secure_memory.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

namespace tervun_engine {

namespace {

// Format 2: every chunk sealed on its own; format 1 (read only): one secretstream.
constexpr std::size_t kSealBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeyBytes);
// With libsodium's 24-byte XChaCha20 nonce, this check leaves 16 bytes for the header's random
// prefix and 8 for the chunk index.
static_assert(kNoncePrefixBytes + sizeof(uint64_t) == kNonceBytes);
using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr std::size_t kStreamAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == kStreamHeaderBytes);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == kKeyBytes);
static_assert(crypto_pwhash_SALTBYTES == kSaltBytes);

// How long the caller's events may wait while the pipeline is busy.
constexpr auto kServeEvery = std::chrono::milliseconds(20);

// Plaintext passes through these; they are wiped before the memory goes back.
class WipedBuffer {
public:
    // A zero-filled buffer. Size 0 is allowed and is what format 2 decryption uses, since it needs
    // no scratch.
    explicit WipedBuffer(std::size_t size) : bytes_(size) {}
    ~WipedBuffer() { sodium_memzero(bytes_.data(), bytes_.size()); }
    WipedBuffer(const WipedBuffer &) = delete;
    WipedBuffer &operator=(const WipedBuffer &) = delete;
    uint8_t *data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<uint8_t> span() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

Outcome fail(Status status, std::string message) {
    return {status, std::move(message)};
}

// Example: done 250 of total 1000 gives 25. An empty total, or done at or past the total, counts
// as complete.
int percent_of(uint64_t done, uint64_t total) {
    if (total == 0 || done >= total)
        return 100;
    return static_cast<int>(done * 100 / total);
}

// Every source problem maps to Status::source_error. Only read_failed and the default add the
// system reason as %2.
Outcome source_failure(const IoError &e, const std::string &path) {
    switch (e.kind) {
    case IoError::source_missing:
        return fail(Status::source_error, say(Sentence::source_not_found, {path}));
    case IoError::source_not_regular:
        return fail(Status::source_error, say(Sentence::source_not_regular, {path}));
    case IoError::read_failed:
        return fail(Status::source_error,
                    say(Sentence::source_read_failed, {path, system_error_reason(e.errno_value)}));
    default:
        return fail(Status::source_error,
                    say(Sentence::source_unreadable, {path, system_error_reason(e.errno_value)}));
    }
}

// Unlike the source side, the kinds map to several statuses: same_file, disk_full and write_failed
// each get their own. The same_file sentence names no path, and every other kind falls to the
// folder-unwritable sentence.
Outcome target_failure(const IoError &e, const std::string &path) {
    switch (e.kind) {
    case IoError::target_invalid:
        return fail(Status::target_error, say(Sentence::target_name_invalid, {path}));
    case IoError::target_folder_missing:
        return fail(Status::target_error, say(Sentence::target_folder_missing, {path}));
    case IoError::target_is_folder:
        return fail(Status::target_error, say(Sentence::target_is_folder, {path}));
    case IoError::target_not_regular:
        return fail(Status::target_error, say(Sentence::target_not_regular, {path}));
    case IoError::same_file:
        return fail(Status::same_file, say(Sentence::same_file));
    case IoError::disk_full:
        return fail(Status::disk_full,
                    say(Sentence::target_disk_full, {path, system_error_reason(e.errno_value)}));
    case IoError::write_failed:
        return fail(Status::write_error,
                    say(Sentence::target_write_failed, {path, system_error_reason(e.errno_value)}));
    default:
        return fail(Status::target_error, say(Sentence::target_folder_unwritable,
                                              {path, system_error_reason(e.errno_value)}));
    }
}

// Runs before any file is touched. The empty Outcome it returns on success is what callers test
// against Status::ok.
Outcome common_checks(const std::string &source, const std::string &target) {
    if (!sodium_ready())
        return fail(Status::out_of_memory, say(Sentence::crypto_not_started));
    if (source.empty())
        return fail(Status::source_error, say(Sentence::no_source));
    if (target.empty())
        return fail(Status::target_error, say(Sentence::no_target));
    return {};
}

// Either passphrase alone is enough; only both empty is refused.
bool has_passphrase(const Secrets &secrets) {
    return !secrets.passphrase1.empty() || !secrets.passphrase2.empty();
}

enum class Derived { ok, aborted, out_of_memory };

// Argon2 takes up to seconds; it runs beside the caller, who keeps serving its events meanwhile.
Derived derive_serving(const Secrets &given, const FileHeader &header, FileKeys &keys,
                       Observer &observer) {
    // The worker reads its own copy: the caller's events may run while it works.
    const std::size_t n1 = given.passphrase1.size(), n2 = given.passphrase2.size();
    // The copy is laid out as matrix, then passphrase1, then passphrase2. With n1 = 5 and n2 = 3,
    // passphrase1 lies at kMatrixBytes to kMatrixBytes + 5 and passphrase2 at kMatrixBytes + 5 to
    // kMatrixBytes + 8.
    SecureBytes copy(kMatrixBytes + n1 + n2);
    if (!copy.valid())
        return Derived::out_of_memory;
    std::memcpy(copy.data(), given.matrix.data(), kMatrixBytes);
    // Empty passphrases are skipped, so memcpy never gets an empty span's data pointer.
    if (n1)
        std::memcpy(copy.data() + kMatrixBytes, given.passphrase1.data(), n1);
    if (n2)
        std::memcpy(copy.data() + kMatrixBytes + n1, given.passphrase2.data(), n2);
    const Secrets secrets{{copy.data() + kMatrixBytes, n1},
                          {copy.data() + kMatrixBytes + n1, n2},
                          std::span<const uint8_t, kMatrixBytes>(copy.data(), kMatrixBytes)};

    KdfOutcome outcome = KdfOutcome::out_of_memory;
    bool stop = false;
    try {
        // The lambda captures secrets, header and keys by reference. That holds because the loop
        // below does not leave until the task is ready and get() has returned.
        auto task = std::async(std::launch::async, [&] {
            return derive_file_keys(secrets, header.salt, header.kdf, keys);
        });
        // Polls every 5 ms and reports 0 percent, which lets the observer serve events. A refusal
        // only sets stop: derivation is not interrupted, so the loop still waits for it and the
        // abort is reported afterwards.
        while (task.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            if (!observer.keep_going(0))
                stop = true;
        }
        outcome = task.get();
    } catch (const std::system_error &) {
        // No thread to be had: derive on this thread instead.
        outcome = derive_file_keys(secrets, header.salt, header.kdf, keys);
        // Without a side thread, events wait until derivation ends. The observer is then asked
        // once, so an abort pressed meanwhile still counts.
        if (!observer.keep_going(0))
            stop = true;
    }
    // An abort wins even over a successful derivation; the derived keys are then not used.
    if (stop)
        return Derived::aborted;
    return outcome == KdfOutcome::ok ? Derived::ok : Derived::out_of_memory;
}

// An abort carries no message. Any other result is reported as too little memory for key
// derivation.
Outcome derive_failure(Derived d) {
    if (d == Derived::aborted)
        return {Status::aborted, {}};
    return fail(Status::out_of_memory, say(Sentence::key_derivation_memory));
}

// Chunk nonce: the file's random prefix, then the chunk's index (little-endian).
std::array<uint8_t, kNonceBytes> chunk_nonce(const FileHeader &header, uint64_t index) {
    std::array<uint8_t, kNonceBytes> nonce{};
    // The prefix is the first kNoncePrefixBytes of the stream header, which encrypt_file fills
    // with random bytes for each file.
    std::copy_n(header.stream_header.begin(), kNoncePrefixBytes, nonce.begin());
    // Little-endian: index 258 (0x0102) gives 0x02, 0x01, then zeros. No two chunks of one file
    // share a nonce.
    for (std::size_t i = 0; i < sizeof index; ++i)
        nonce[kNoncePrefixBytes + i] = static_cast<uint8_t>(index >> (8 * i));
    return nonce;
}

// The associated data tells the last chunk from the others: a file cut at a chunk boundary, or
// with its chunks reordered, does not authenticate.
uint8_t last_marker(bool last) {
    return last ? 1 : 0;
}

// Captures the header by reference and the key as a raw pointer. Both live in the caller's frame,
// which outlives the pipeline built inside run_chunks.
ChunkPipeline::Transform sealer(const FileHeader &header, const uint8_t *key) {
    return [&header, key](ChunkPipeline::Chunk &c) {
        const auto nonce = chunk_nonce(header, c.index);
        const uint8_t ad = last_marker(c.last);
        unsigned long long sealed = 0;
        // Seals in place: the output starts where the input did and is kSealBytes longer. That is
        // why encrypt_file gives each chunk chunk + kSealBytes of room. The one-byte marker is
        // authenticated but not stored.
        crypto_aead_xchacha20poly1305_ietf_encrypt(c.bytes.data(), &sealed, c.bytes.data(), c.size,
                                                   &ad, 1, nullptr, nonce.data(), key);
        c.size = static_cast<std::size_t>(sealed);
        return ChunkFault::none;
    };
}

ChunkPipeline::Transform opener(const FileHeader &header, const uint8_t *key) {
    return [&header, key](ChunkPipeline::Chunk &c) {
        const auto nonce = chunk_nonce(header, c.index);
        const uint8_t ad = last_marker(c.last);
        unsigned long long plain = 0;
        // A record shorter than the tag cannot hold even an empty chunk. This also catches a file
        // that ends right after its header, because pump then submits one empty last chunk.
        if (c.size < kSealBytes)
            return ChunkFault::cut;
        // Fails for any altered byte, a wrong key, or a chunk whose index or last marker differs
        // from the one it was sealed with. All of these are reported as damaged.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(c.bytes.data(), &plain, nullptr,
                                                       c.bytes.data(), c.size, &ad, 1, nonce.data(),
                                                       key) != 0)
            return ChunkFault::damaged;
        c.size = static_cast<std::size_t>(plain);
        return ChunkFault::none;
    };
}

// Format 1: the chunks must be pulled in order, so this runs on a single worker. Every chunk
// but the last is tagged MESSAGE, the last FINAL.
ChunkPipeline::Transform stream_opener(Stream &stream, WipedBuffer &scratch) {
    // The stream state advances with every pull, so records must arrive in file order. run_chunks
    // ensures this by giving this transform one worker.
    return [&stream, &scratch](ChunkPipeline::Chunk &c) {
        unsigned long long plain = 0;
        unsigned char tag = 0;
        if (c.size < kStreamAbytes)
            return ChunkFault::cut;
        // Pulls into scratch rather than in place. Scratch holds chunk_bytes, the most plaintext
        // one record can yield.
        if (crypto_secretstream_xchacha20poly1305_pull(&stream, scratch.data(), &plain, &tag,
                                                       c.bytes.data(), c.size, nullptr, 0) != 0)
            return ChunkFault::damaged;
        const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        if (final && !c.last)
            return ChunkFault::data_after_end;
        // A last record without FINAL, or a non-final tag other than MESSAGE, is not what the
        // writer produces, so it counts as damage.
        if (!final && (c.last || tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE))
            return ChunkFault::damaged;
        // Copies the plaintext back over the record, so the writer finds it in the chunk like any
        // other transform's output.
        std::memcpy(c.bytes.data(), scratch.data(), static_cast<std::size_t>(plain));
        c.size = static_cast<std::size_t>(plain);
        return ChunkFault::none;
    };
}

// How many chunks `payload` bytes make: full ones and a last one, which is empty only when all
// is empty.
uint64_t pieces_of(uint64_t payload, std::size_t piece) {
    // Ceiling division: a payload of 10 with piece 4 gives 3. A payload of 0 gives 1, so even an
    // empty source yields one last chunk to seal or check.
    return payload == 0 ? 1 : (payload + piece - 1) / piece;
}

enum class Pumped { ok, aborted, failed };

// Hands the source from `first` on to the pipeline in pieces of `piece` bytes, the one at the
// end marked last, and serves the observer until everything is written. The source counts as
// it was when it was opened.
Pumped pump(SourceFile &in, ChunkPipeline &pipe, uint64_t first, std::size_t piece,
            Observer &observer) {
    // The payload is 0 when the source is no longer than first.
    const uint64_t payload = in.size() > first ? in.size() - first : 0;
    const uint64_t pieces = pieces_of(payload, piece);
    // The skipped header counts as done. With size 1000, first 100 and 450 bytes written, progress
    // is 55 percent.
    const auto progress = [&] { return percent_of(first + pipe.consumed_written(), in.size()); };
    for (uint64_t i = 0; i < pieces; ++i) {
        ChunkPipeline::Chunk *c = nullptr;
        // acquire returns null on timeout or failure. Failure is checked first, so a failed
        // pipeline ends the loop instead of being polled again.
        while (!(c = pipe.acquire(kServeEvery))) {
            if (pipe.failure())
                return Pumped::failed;
            if (!observer.keep_going(progress()))
                return Pumped::aborted;
        }
        // With a payload of 10 and piece 4, chunks start at first, first + 4 and first + 8, with
        // lengths 4, 4 and 2.
        c->offset = first + i * piece;
        c->length = static_cast<std::size_t>(std::min<uint64_t>(piece, payload - i * piece));
        c->last = i + 1 == pieces;
        pipe.submit(c);
        // The observer is asked after every submit, so an abort acts without waiting for a free
        // slot.
        if (!observer.keep_going(progress()))
            return Pumped::aborted;
    }
    while (!pipe.drained(kServeEvery))
        if (!observer.keep_going(progress()))
            return Pumped::aborted;
    // drained also returns true when the pipeline has failed, hence this check after it.
    if (pipe.failure())
        return Pumped::failed;
    // One more question after draining, so an abort during the last write still comes back as
    // aborted and the target is not committed.
    return observer.keep_going(progress()) ? Pumped::ok : Pumped::aborted;
}

// Runs the source from `first` on through a pipeline, in pieces of `piece` bytes, and puts the
// target in place. `chunk_failure` words a fault that a chunk was found to have.
Outcome run_chunks(SourceFile &in, AtomicOutput &out, uint64_t first, std::size_t piece,
                   std::size_t chunk_capacity, bool in_order, ChunkPipeline::Transform transform,
                   Observer &observer, const std::string &source, const std::string &target,
                   const std::function<Outcome(const ChunkPipeline::Failure &)> &chunk_failure) {
    // Ordered transforms get one worker. Otherwise the count follows how many chunks the source
    // holds.
    const unsigned workers =
        in_order ? 1 : ChunkPipeline::workers_for(pieces_of(in.size() - first, piece));
    {
        // Scoped so that the pipeline's threads are stopped and its chunks wiped before commit.
        // Every early return leaves through the destructor without reaching commit.
        ChunkPipeline pipe(in, out, chunk_capacity, workers, std::move(transform));
        switch (pump(in, pipe, first, piece, observer)) {
        case Pumped::ok:
            break;
        case Pumped::aborted:
            return {Status::aborted, {}};
        case Pumped::failed: {
            // Order of precedence: a write error, then a read error, then a shortened source, and
            // only then the transform's own fault as worded by chunk_failure.
            const ChunkPipeline::Failure f = pipe.failure();
            if (f.io)
                return target_failure(f.io, target);
            if (f.read)
                return source_failure(f.read, source);
            if (f.fault == ChunkFault::source_changed)
                return fail(Status::source_error, say(Sentence::source_shortened, {source}));
            return chunk_failure(f);
        }
        }
    }
    // Reached only after every chunk was written. A failing commit is still reported as a target
    // error.
    if (IoError e = out.commit())
        return target_failure(e, target);
    return {};
}

} // namespace

Outcome encrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     const EncryptOptions &options, Observer &observer) {
    if (Outcome o = common_checks(source, target); o.status != Status::ok)
        return o;
    if (!has_passphrase(secrets))
        return fail(Status::no_passphrase, say(Sentence::encrypt_needs_passphrase));
    FileHeader header;
    header.strength = static_cast<uint8_t>(clamp_strength(options.strength));
    header.kdf =
        options.kdf_override ? *options.kdf_override : kdf_params_for_strength(options.strength);
    header.chunk_bytes = options.chunk_bytes;
    // Checked before any file is opened.
    if (!kdf_params_acceptable(header.kdf) || header.chunk_bytes < kChunkBytesMin ||
        header.chunk_bytes > kChunkBytesMax)
        return fail(Status::invalid_call, say(Sentence::invalid_parameters));

    SourceFile in;
    if (IoError e = in.open(source))
        return source_failure(e, source);
    AtomicOutput out;
    // The target is checked before the slow key derivation, so a bad target is reported at once.
    if (IoError e = out.prepare(target, in.id(), in.path()))
        return target_failure(e, target);

    // A fresh salt for each file makes the derived keys differ even for the same passphrases and
    // matrix.
    randombytes_buf(header.salt.data(), header.salt.size());
    Secure<FileKeys> keys;
    if (!keys.valid())
        return derive_failure(Derived::out_of_memory);
    if (Derived d = derive_serving(secrets, header, *keys, observer); d != Derived::ok)
        return derive_failure(d);
    // Created only after derivation succeeded. An abort or memory failure during derivation
    // returns before this point.
    if (IoError e = out.create())
        return target_failure(e, target);

    // Only the prefix is random, because chunk nonces use nothing else of the stream header.
    randombytes_buf(header.stream_header.data(), kNoncePrefixBytes);
    HeaderBytes bytes = serialize_header(header);
    // The MAC is computed over the serialized header and then placed inside it. decrypt_file
    // recomputes it from the bytes it reads back.
    const auto mac = header_mac(bytes, keys->header_mac_key);
    std::copy(mac.begin(), mac.end(), bytes.begin() + kHeaderMacOffset);
    if (IoError e = out.write(bytes))
        return target_failure(e, target);

    const std::size_t chunk = header.chunk_bytes;
    // Sealing finds no fault in a chunk; only reading and writing can fail.
    const auto nothing_else = [&target](const ChunkPipeline::Failure &) {
        return target_failure({IoError::write_failed, 0}, target);
    };
    // first is 0 because the plain source starts at its first byte. Each chunk gets chunk +
    // kSealBytes of room for in-place sealing, and false allows several workers.
    return run_chunks(in, out, 0, chunk, chunk + kSealBytes, false,
                      sealer(header, keys->stream_key), observer, source, target, nothing_else);
}

Outcome decrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     Observer &observer) {
    if (Outcome o = common_checks(source, target); o.status != Status::ok)
        return o;
    if (!has_passphrase(secrets))
        return fail(Status::no_passphrase, say(Sentence::decrypt_needs_passphrase));
    SourceFile in;
    if (IoError e = in.open(source))
        return source_failure(e, source);

    // Zeroed, then filled with as much of the header as the file holds. got tells parse_header how
    // many bytes are real.
    HeaderBytes bytes{};
    std::size_t got = 0;
    if (IoError e = in.read_at(bytes, 0, got))
        return source_failure(e, source);
    FileHeader header;
    switch (parse_header({bytes.data(), got}, header)) {
    case HeaderCheck::ok:
        break;
    case HeaderCheck::not_ours:
        return fail(Status::not_our_file, say(Sentence::not_our_file, {source}));
    case HeaderCheck::unsupported:
        return fail(Status::unsupported_format, say(Sentence::unsupported_format, {source}));
    case HeaderCheck::truncated:
    case HeaderCheck::invalid:
        return fail(Status::header_damaged, say(Sentence::header_damaged, {source}));
    }

    AtomicOutput out;
    if (IoError e = out.prepare(target, in.id(), in.path()))
        return target_failure(e, target);

    Secure<FileKeys> keys;
    Secure<Stream> stream;
    if (!keys.valid() || !stream.valid())
        return derive_failure(Derived::out_of_memory);
    if (Derived d = derive_serving(secrets, header, *keys, observer); d != Derived::ok)
        return derive_failure(d);

    // Wrong passphrases or a wrong matrix give a different key and so a mismatch here. The code
    // cannot tell that from a damaged header, and the sentence names both.
    const auto expected = header_mac(bytes, keys->header_mac_key);
    const bool streamed = header.version == kFormatVersionSecretstream;
    if (sodium_memcmp(expected.data(), header.mac.data(), kHeaderMacBytes) != 0 ||
        (streamed && crypto_secretstream_xchacha20poly1305_init_pull(
                         stream.get(), header.stream_header.data(), keys->stream_key) != 0))
        return fail(Status::wrong_key, say(Sentence::wrong_key, {source}));
    // Created only after the key is confirmed; a wrong key returns before this point.
    if (IoError e = out.create())
        return target_failure(e, target);

    // A record on disk is one chunk plus its tag overhead. Opening in place only shrinks it, so
    // record also serves as each chunk's room.
    const std::size_t record = header.chunk_bytes + (streamed ? kStreamAbytes : kSealBytes);
    WipedBuffer scratch(streamed ? header.chunk_bytes : 0);
    // The message counts blocks from 1: a fault in chunk index 0 is reported as block 1.
    const auto chunk_failure = [&source](const ChunkPipeline::Failure &f) {
        if (f.fault == ChunkFault::cut)
            return fail(Status::data_damaged, say(Sentence::data_cut, {source}));
        if (f.fault == ChunkFault::data_after_end)
            return fail(Status::data_damaged, say(Sentence::data_after_end, {source}));
        return fail(Status::data_damaged,
                    say(Sentence::data_damaged, {source, std::to_string(f.index + 1)}));
    };
    // Records start after the header. Format 1 runs in order on one worker through the shared
    // stream; format 2 runs in parallel.
    return run_chunks(in, out, kHeaderBytes, record, record, streamed,
                      streamed ? stream_opener(*stream, scratch) : opener(header, keys->stream_key),
                      observer, source, target, chunk_failure);
}

// Maps errno values to the reason sentences, with EACCES and EPERM sharing one. An unlisted value
// such as 123 gives the generic sentence with "123" as %1.
std::string system_error_reason(int err) {
    switch (err) {
    case ENOENT:
        return say(Sentence::reason_missing);
    case EACCES:
    case EPERM:
        return say(Sentence::reason_access_denied);
    case EROFS:
        return say(Sentence::reason_write_protected);
    case ENOSPC:
        return say(Sentence::reason_disk_full);
    case EDQUOT:
        return say(Sentence::reason_quota);
    case EFBIG:
        return say(Sentence::reason_file_too_large);
    case EIO:
        return say(Sentence::reason_io);
    case ENOTDIR:
        return say(Sentence::reason_not_a_folder);
    case ENAMETOOLONG:
        return say(Sentence::reason_name_too_long);
    case ELOOP:
        return say(Sentence::reason_symlink_loop);
    case EISDIR:
        return say(Sentence::reason_is_a_folder);
    case ENOMEM:
        return say(Sentence::reason_memory);
    default:
        return say(Sentence::reason_system_error, {std::to_string(err)});
    }
}

} // namespace tervun_engine
