#include "file_crypt.h"

#include "file_io.h"
#include "pipelined_output.h"
#include "secure_memory.h"

#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace tervun_engine {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr std::size_t kAbytes = crypto_secretstream_xchacha20poly1305_ABYTES;
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == kStreamHeaderBytes);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == kKeyBytes);
static_assert(crypto_pwhash_SALTBYTES == kSaltBytes);

// Plaintext passes through these; they are wiped before the memory goes back.
class WipedBuffer {
public:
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

std::string quoted(const std::string &path) {
    return "„" + path + "“";
}

std::string reason(int err) {
    switch (err) {
    case ENOENT:
        return "nicht vorhanden";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case EROFS:
        return "Datenträger ist schreibgeschützt";
    case ENOSPC:
        return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
        return "Speicherkontingent erschöpft";
    case EFBIG:
        return "Datei zu groß für das Ziel";
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENOTDIR:
        return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG:
        return "Name zu lang";
    case ELOOP:
        return "zu viele symbolische Verknüpfungen";
    case EISDIR:
        return "ist ein Ordner";
    default:
        return "Systemfehler " + std::to_string(err);
    }
}

Outcome fail(Status status, std::string message) {
    return {status, std::move(message)};
}

int percent_of(uint64_t done, uint64_t total) {
    if (total == 0 || done >= total)
        return 100;
    return static_cast<int>(done * 100 / total);
}

Outcome source_failure(const IoError &e, const std::string &path) {
    switch (e.kind) {
    case IoError::source_missing:
        return fail(Status::source_error,
                    "Die Quelldatei " + quoted(path) + " wurde nicht gefunden.");
    case IoError::source_not_regular:
        return fail(Status::source_error,
                    quoted(path) + " ist keine gewöhnliche Datei und kann nicht gelesen werden.");
    case IoError::read_failed:
        return fail(Status::source_error, "Beim Lesen der Quelldatei " + quoted(path) +
                                              " ist ein Fehler aufgetreten (" +
                                              reason(e.errno_value) + ").");
    default:
        return fail(Status::source_error, "Die Quelldatei " + quoted(path) +
                                              " kann nicht gelesen werden (" +
                                              reason(e.errno_value) + ").");
    }
}

Outcome target_failure(const IoError &e, const std::string &path) {
    const std::string kept = " Eine vorhandene Zieldatei bleibt unverändert.";
    switch (e.kind) {
    case IoError::target_invalid:
        return fail(Status::target_error,
                    "Der Name der Zieldatei " + quoted(path) + " ist ungültig.");
    case IoError::target_folder_missing:
        return fail(Status::target_error,
                    "Der Ordner der Zieldatei " + quoted(path) + " existiert nicht.");
    case IoError::target_is_folder:
        return fail(Status::target_error, "Das Ziel " + quoted(path) + " ist ein Ordner.");
    case IoError::target_not_regular:
        return fail(Status::target_error,
                    "Das Ziel " + quoted(path) + " ist keine gewöhnliche Datei.");
    case IoError::same_file:
        return fail(Status::same_file, "Quelldatei und Zieldatei sind dieselbe Datei. Bitte "
                                       "wählen Sie eine andere Zieldatei.");
    case IoError::disk_full:
        return fail(Status::disk_full, "Auf dem Datenträger der Zieldatei " + quoted(path) +
                                           " ist nicht genug Platz (" + reason(e.errno_value) +
                                           ")." + kept);
    case IoError::write_failed:
        return fail(Status::write_error, "Beim Schreiben der Zieldatei " + quoted(path) +
                                             " ist ein Fehler aufgetreten (" +
                                             reason(e.errno_value) + ")." + kept);
    default:
        return fail(Status::target_error, "In den Ordner der Zieldatei " + quoted(path) +
                                              " kann nicht geschrieben werden (" +
                                              reason(e.errno_value) + ").");
    }
}

Outcome common_checks(const std::string &source, const std::string &target) {
    if (!sodium_ready())
        return fail(Status::out_of_memory, "Die Kryptobibliothek konnte nicht gestartet werden.");
    if (source.empty())
        return fail(Status::source_error, "Es ist keine Quelldatei angegeben.");
    if (target.empty())
        return fail(Status::target_error, "Es ist keine Zieldatei angegeben.");
    return {};
}

bool has_passphrase(const Secrets &secrets) {
    return !secrets.passphrase1.empty() || !secrets.passphrase2.empty();
}

enum class Derived { ok, aborted, out_of_memory };

// Argon2 takes up to seconds; it runs beside the caller, who keeps serving its events meanwhile.
Derived derive_serving(const Secrets &given, const FileHeader &header, FileKeys &keys,
                       Observer &observer) {
    // The worker reads its own copy: the caller's events may run while it works.
    const std::size_t n1 = given.passphrase1.size(), n2 = given.passphrase2.size();
    SecureBytes copy(kMatrixBytes + n1 + n2);
    if (!copy.valid())
        return Derived::out_of_memory;
    std::memcpy(copy.data(), given.matrix.data(), kMatrixBytes);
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
        auto task = std::async(std::launch::async, [&] {
            return derive_file_keys(secrets, header.salt, header.kdf, keys);
        });
        while (task.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            if (!observer.keep_going(0))
                stop = true;
        }
        outcome = task.get();
    } catch (const std::system_error &) {
        // No thread to be had: derive on this thread instead.
        outcome = derive_file_keys(secrets, header.salt, header.kdf, keys);
        if (!observer.keep_going(0))
            stop = true;
    }
    if (stop)
        return Derived::aborted;
    return outcome == KdfOutcome::ok ? Derived::ok : Derived::out_of_memory;
}

Outcome derive_failure(Derived d) {
    if (d == Derived::aborted)
        return {Status::aborted, {}};
    return fail(Status::out_of_memory,
                "Für die Schlüsselableitung ist nicht genug Arbeitsspeicher frei.");
}

} // namespace

Outcome encrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     const EncryptOptions &options, Observer &observer) {
    if (Outcome o = common_checks(source, target); o.status != Status::ok)
        return o;
    if (!has_passphrase(secrets))
        return fail(Status::no_passphrase, "Zum Verschlüsseln ist eine Passphrase nötig. Bitte "
                                           "geben Sie in den Einstellungen eine Passphrase ein.");
    FileHeader header;
    header.strength = static_cast<uint8_t>(clamp_strength(options.strength));
    header.kdf =
        options.kdf_override ? *options.kdf_override : kdf_params_for_strength(options.strength);
    header.chunk_bytes = options.chunk_bytes;
    if (!kdf_params_acceptable(header.kdf) || header.chunk_bytes < kChunkBytesMin ||
        header.chunk_bytes > kChunkBytesMax)
        return fail(Status::invalid_call, "Ungültige Verschlüsselungsparameter.");

    SourceFile in;
    if (IoError e = in.open(source))
        return source_failure(e, source);
    AtomicOutput out;
    if (IoError e = out.prepare(target, in.id()))
        return target_failure(e, target);

    randombytes_buf(header.salt.data(), header.salt.size());
    Secure<FileKeys> keys;
    Secure<Stream> stream;
    if (!keys.valid() || !stream.valid())
        return derive_failure(Derived::out_of_memory);
    if (Derived d = derive_serving(secrets, header, *keys, observer); d != Derived::ok)
        return derive_failure(d);
    if (IoError e = out.create())
        return target_failure(e, target);

    crypto_secretstream_xchacha20poly1305_init_push(stream.get(), header.stream_header.data(),
                                                    keys->stream_key);
    HeaderBytes bytes = serialize_header(header);
    const auto mac = header_mac(bytes, keys->header_mac_key);
    std::copy(mac.begin(), mac.end(), bytes.begin() + kHeaderMacOffset);
    if (IoError e = out.write(bytes))
        return target_failure(e, target);

    const std::size_t chunk = header.chunk_bytes;
    WipedBuffer current(chunk), next(chunk);
    PipelinedOutput pipe(out, chunk + kAbytes);
    uint8_t *cur = current.data();
    uint8_t *nxt = next.data();
    std::size_t have = 0;
    if (IoError e = in.read_full(current.span(), have))
        return source_failure(e, source);
    uint64_t done = 0;
    for (;;) {
        // One chunk of look-ahead tells whether this chunk is the last one.
        std::size_t following = 0;
        bool last = have < chunk;
        if (!last) {
            if (IoError e = in.read_full({nxt, chunk}, following))
                return source_failure(e, source);
            last = following == 0;
        }
        PipelinedOutput::Buffer *sealed = pipe.acquire();
        if (!sealed)
            return target_failure(pipe.error(), target);
        unsigned long long sealed_len = 0;
        crypto_secretstream_xchacha20poly1305_push(
            stream.get(), sealed->bytes.data(), &sealed_len, cur, have, nullptr, 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                 : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        pipe.submit(sealed, static_cast<std::size_t>(sealed_len));
        done += have;
        if (!observer.keep_going(percent_of(done, in.size())))
            return {Status::aborted, {}};
        if (last)
            break;
        std::swap(cur, nxt);
        have = following;
    }
    if (IoError e = pipe.finish())
        return target_failure(e, target);
    if (IoError e = out.commit())
        return target_failure(e, target);
    return {};
}

Outcome decrypt_file(const std::string &source, const std::string &target, const Secrets &secrets,
                     Observer &observer) {
    if (Outcome o = common_checks(source, target); o.status != Status::ok)
        return o;
    if (!has_passphrase(secrets))
        return fail(Status::no_passphrase,
                    "Bitte geben Sie in den Einstellungen die Passphrase ein, mit der die Datei "
                    "verschlüsselt wurde.");
    SourceFile in;
    if (IoError e = in.open(source))
        return source_failure(e, source);

    HeaderBytes bytes{};
    std::size_t got = 0;
    if (IoError e = in.read_full(bytes, got))
        return source_failure(e, source);
    FileHeader header;
    switch (parse_header({bytes.data(), got}, header)) {
    case HeaderCheck::ok:
        break;
    case HeaderCheck::not_ours:
        return fail(Status::not_our_file,
                    "Die Datei " + quoted(source) + " ist keine mit Tervun verschlüsselte Datei.");
    case HeaderCheck::unsupported:
        return fail(
            Status::unsupported_format,
            "Die Datei " + quoted(source) +
                " wurde in einem Dateiformat verschlüsselt, das diese Version nicht kennt.");
    case HeaderCheck::truncated:
    case HeaderCheck::invalid:
        return fail(Status::header_damaged,
                    "Der Dateikopf von " + quoted(source) + " ist beschädigt oder unvollständig.");
    }

    AtomicOutput out;
    if (IoError e = out.prepare(target, in.id()))
        return target_failure(e, target);

    Secure<FileKeys> keys;
    Secure<Stream> stream;
    if (!keys.valid() || !stream.valid())
        return derive_failure(Derived::out_of_memory);
    if (Derived d = derive_serving(secrets, header, *keys, observer); d != Derived::ok)
        return derive_failure(d);

    const auto expected = header_mac(bytes, keys->header_mac_key);
    if (sodium_memcmp(expected.data(), header.mac.data(), kHeaderMacBytes) != 0 ||
        crypto_secretstream_xchacha20poly1305_init_pull(stream.get(), header.stream_header.data(),
                                                        keys->stream_key) != 0)
        return fail(Status::wrong_key,
                    "Die Datei " + quoted(source) +
                        " lässt sich nicht entschlüsseln: Passphrasen oder "
                        "Matrix sind falsch, oder der Dateikopf ist beschädigt.");
    if (IoError e = out.create())
        return target_failure(e, target);

    const std::size_t chunk = header.chunk_bytes;
    const std::size_t record = chunk + kAbytes;
    std::vector<uint8_t> sealed(record);
    PipelinedOutput pipe(out, chunk);
    uint64_t done = kHeaderBytes;
    for (uint64_t block = 1;; ++block) {
        std::size_t have = 0;
        if (IoError e = in.read_full(sealed, have))
            return source_failure(e, source);
        if (have < kAbytes)
            return fail(Status::data_damaged,
                        "Die Datei " + quoted(source) +
                            " ist unvollständig: das Ende der verschlüsselten Daten fehlt.");
        PipelinedOutput::Buffer *plain = pipe.acquire();
        if (!plain)
            return target_failure(pipe.error(), target);
        unsigned long long plain_len = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(stream.get(), plain->bytes.data(),
                                                       &plain_len, &tag, sealed.data(), have,
                                                       nullptr, 0) != 0)
            return fail(Status::data_damaged, "Die Datei " + quoted(source) +
                                                  " ist beschädigt, unvollständig oder wurde "
                                                  "verändert (Block " +
                                                  std::to_string(block) + ").");
        const bool last = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // Our writer fills every chunk but the last, and tags nothing else.
        if (!last && (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || have < record))
            return fail(Status::data_damaged, "Die Datei " + quoted(source) +
                                                  " ist beschädigt oder wurde verändert (Block " +
                                                  std::to_string(block) + ").");
        if (last) {
            uint8_t extra = 0;
            std::size_t more = 0;
            if (IoError e = in.read_full({&extra, 1}, more))
                return source_failure(e, source);
            if (more != 0)
                return fail(Status::data_damaged,
                            "Hinter dem Ende der verschlüsselten Daten in " + quoted(source) +
                                " folgen weitere Bytes; die Datei wurde verändert.");
        }
        pipe.submit(plain, static_cast<std::size_t>(plain_len));
        done += have;
        if (!observer.keep_going(percent_of(done, in.size())))
            return {Status::aborted, {}};
        if (last)
            break;
    }
    if (IoError e = pipe.finish())
        return target_failure(e, target);
    if (IoError e = out.commit())
        return target_failure(e, target);
    return {};
}

} // namespace tervun_engine
