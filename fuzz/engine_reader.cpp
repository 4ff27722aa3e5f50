// libFuzzer target for the engine's reader: hostile files and damaged copies of good ones. Every
// input must end in a clean result: the good file decrypts to its plaintext, anything else is
// refused with a failure code and leaves the existing target as it was and nothing beside it.
//
// Input: the first byte chooses the mode. Even: the rest is the file as it stands. Odd: the rest
// is a list of 4-byte edits (kind, position low, position high, value) applied to one of a few
// good files, chosen by the first byte's other bits.
#include "file_crypt.h"
#include "standard_matrix.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tervun_engine;

constexpr uint32_t kChunk = kChunkBytesMin; // small chunks: several of them in a short input
const KdfParams kFastKdf{1, 8};
constexpr std::size_t kRecord = kChunk + crypto_aead_xchacha20poly1305_ietf_ABYTES;
const std::string kOld = "the target as it was";

struct Quiet : Observer {
    bool keep_going(int) override { return true; }
};

struct Sample {
    std::string plain;
    std::string sealed;
};

std::string folder;
std::vector<Sample> samples;

const Secrets &secrets() {
    static const std::string p1 = "Goldene Regel", p2 = "zweite Zeile";
    static const Secrets s{{reinterpret_cast<const uint8_t *>(p1.data()), p1.size()},
                           {reinterpret_cast<const uint8_t *>(p2.data()), p2.size()},
                           kStandardMatrix};
    return s;
}

std::string path(const char *name) {
    return folder + "/" + name;
}

void put(const std::string &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

std::string get(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// Argon2 itself is not what is fuzzed: a cost above a cheap one is lowered (the reader refuses
// costs beyond its limits before any work, so those stay as they are).
void cheapen(std::string &file) {
    if (file.size() < kHeaderBytes)
        return;
    FileHeader header;
    if (parse_header({reinterpret_cast<const uint8_t *>(file.data()), kHeaderBytes}, header) !=
        HeaderCheck::ok)
        return;
    if (header.kdf.opslimit > 1 || header.kdf.memlimit_kib > 64) {
        const char fast[8] = {1, 0, 0, 0, 8, 0, 0, 0};
        file.replace(16, 8, fast, 8);
    }
}

void edit(std::string &file, const uint8_t *e) {
    const std::size_t position = e[1] | (e[2] << 8);
    const uint8_t value = e[3];
    switch (e[0] % 4) {
    case 0:
        if (!file.empty())
            file[position % file.size()] ^= static_cast<char>(value ? value : 1);
        break;
    case 1:
        file.resize(position % (file.size() + 1));
        break;
    case 2:
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(position % (file.size() + 1)),
                    static_cast<char>(value));
        break;
    default: {
        // Two chunk records trade places.
        if (file.size() <= kHeaderBytes)
            break;
        const std::size_t records = (file.size() - kHeaderBytes) / kRecord;
        if (records < 2)
            break;
        const std::size_t a = kHeaderBytes + (position % records) * kRecord;
        const std::size_t b = kHeaderBytes + (value % records) * kRecord;
        std::string first = file.substr(a, kRecord);
        file.replace(a, kRecord, file.substr(b, kRecord));
        file.replace(b, kRecord, first);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Memory-backed where there is such a folder: every input ends in an fsync.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tervun-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    folder = pattern;
    std::atexit(cleanup);
    for (std::size_t size :
         {std::size_t{0}, std::size_t{100}, std::size_t{kChunk}, std::size_t{3 * kChunk + 5}}) {
        Sample s;
        s.plain.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            s.plain[i] = static_cast<char>(i * 131 + size);
        put(path("plain"), s.plain);
        EncryptOptions options;
        options.chunk_bytes = kChunk;
        options.kdf_override = &kFastKdf;
        Quiet quiet;
        if (encrypt_file(path("plain"), path("sealed"), secrets(), options, quiet).status !=
            Status::ok)
            std::abort();
        s.sealed = get(path("sealed"));
        samples.push_back(std::move(s));
    }
    std::filesystem::remove(path("plain"));
    std::filesystem::remove(path("sealed"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool raw = (data[0] & 1) == 0;
    const Sample &sample = samples[(data[0] >> 1) % samples.size()];
    std::string file;
    if (raw) {
        file.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    } else {
        file = sample.sealed;
        for (std::size_t at = 1; at + 4 <= size; at += 4)
            edit(file, data + at);
    }
    cheapen(file);
    put(path("in"), file);
    put(path("out"), kOld);

    Quiet quiet;
    const Outcome o = decrypt_file(path("in"), path("out"), secrets(), quiet);
    const std::string out = get(path("out"));
    if (!raw && file == sample.sealed) {
        if (o.status != Status::ok || out != sample.plain)
            __builtin_trap();
    } else if (o.status == Status::ok) {
        // Only an untouched good file decrypts; a raw input may be one of the seeds.
        if (!raw)
            __builtin_trap();
    } else if (static_cast<int>(o.status) <= 1 || o.message.empty() || out != kOld) {
        __builtin_trap();
    }
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    if (names != std::set<std::string>{"in", "out"})
        __builtin_trap();
    return 0;
}
