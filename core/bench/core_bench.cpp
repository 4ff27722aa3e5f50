// Throughput of the cipher primitives beside their literal forms and outside peers.
#include "reference.h"

#include <trvcore.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Equals TRV_IV_BYTES and TRV_DATASHIFT_BYTES_MAX, so one IV stream, one whole data shift and the
// 5 MB Base64 inputs all use this size.
constexpr std::size_t kFiveMB = 5000000;

const char kText32[] = "Kestrum-passphrase:0123456789abc"; // 32 characters

// The second argument of the matrix benchmarks caps the vector form: 2 AVX-512 VBMI, 1 AVX2,
// 0 portable (a form the CPU lacks falls back to the next lower one).
struct Form {
    // The cap holds for the whole run. The label names the form that vector_level() reports, which
    // can sit below the requested cap on a CPU lacking it.
    explicit Form(benchmark::State &state)
        : cap(static_cast<trvcore::VectorLevel>(state.range(1))) {
        trvcore::set_vector_cap(cap);
        state.SetLabel(reference::form_name(trvcore::vector_level()));
    }
    // Restoring the top cap keeps a benchmark that builds no Form, such as
    // BM_ChangeCodeMatrix_KeyInPlace, from running at the cap of the run before it.
    ~Form() { trvcore::set_vector_cap(trvcore::VectorLevel::avx512vbmi); }
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;
    trvcore::VectorLevel cap;
};

// range(0) is the size and range(1) the level, as the benchmarks and Form read them. For example,
// {128, 1024} registers six runs: (128,2), (1024,2), (128,1), (1024,1), (128,0), (1024,0).
void all_forms(benchmark::internal::Benchmark *b, std::initializer_list<std::int64_t> sizes) {
    for (std::int64_t level : {2, 1, 0}) {
        for (std::int64_t size : sizes) {
            b->Args({size, level});
        }
    }
}

// Seeding is fixed, so benchmarks that pass the same seed, such as 9 for every Base64 input, draw
// from the same generator sequence.
Bytes random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    return reference::random_bytes(rng, n);
}

void BM_CreateCodeMatrixA(benchmark::State &state) {
    const Form form(state);
    const int size = static_cast<int>(state.range(0));
    const Bytes base = random(1024, 1);
    // 1024 bytes hold the largest matrix size, so every registered size fits.
    Bytes out(1024);
    for (auto _ : state) {
        CreateCodeMatrixA(kText32, base.data(), out.data(), size);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CreateCodeMatrixA)->Apply([](auto *b) { all_forms(b, {128, 1024}); });

void BM_CreateCodeMatrixA_Literal(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    const Bytes base = random(1024, 1);
    Bytes out(1024);
    for (auto _ : state) {
        reference::create_code_matrix(kText32, base.data(), out.data(), size);
        benchmark::DoNotOptimize(out.data());
    }
}
// Only size 1024 is run; compare it with the 1024 rows of BM_CreateCodeMatrixA.
BENCHMARK(BM_CreateCodeMatrixA_Literal)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ChangeCodeMatrix(benchmark::State &state) {
    const Form form(state);
    const int size = static_cast<int>(state.range(0));
    const Bytes key = random(1024, 2);
    // m is changed in place, so each step works on the previous step's output under the same key.
    Bytes m = random(1024, 3);
    for (auto _ : state) {
        ChangeCodeMatrix(key.data(), m.data(), size);
        benchmark::DoNotOptimize(m.data());
    }
    // Counted in matrix bytes, e.g. 1024 per step at size 1024.
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ChangeCodeMatrix)->Apply([](auto *b) { all_forms(b, {128, 256, 512, 1024}); });

void BM_ChangeCodeMatrix_KeyInPlace(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    Bytes m = random(1024, 3);
    for (auto _ : state) {
        // The header allows key to be the matrix itself; this run measures that aliased case.
        ChangeCodeMatrix(m.data(), m.data(), size);
        benchmark::DoNotOptimize(m.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ChangeCodeMatrix_KeyInPlace)->Arg(128)->Arg(1024);

void BM_CBC_Init_IV(benchmark::State &state) {
    const Form form(state);
    const int size = static_cast<int>(state.range(0));
    const Bytes key = random(1024, 4);
    Bytes m = random(1024, 5);
    // The size is kept at 5 MB because CBC_Init_IV fills a whole TRV_IV_BYTES stream regardless of
    // the matrix size.
    Bytes iv(kFiveMB);
    for (auto _ : state) {
        CBC_Init_IV(iv.data(), key.data(), m.data(), size);
        benchmark::DoNotOptimize(iv.data());
    }
    // Throughput is counted in IV bytes produced, not in matrix bytes.
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_CBC_Init_IV)->Apply([](auto *b) {
                             all_forms(b, {128, 256, 512, 1024});
                         }) -> Unit(benchmark::kMillisecond);

constexpr std::size_t kCryptLength = 1 << 20;

// One keystream pass over 1 MiB per iteration, the matrix evolving from call to call.
template <void (*Crypt)(uint8_t *, const uint8_t *, uint8_t *, int32_t, int32_t)>
void crypt_pass(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    const Bytes key = random(1024, 6);
    Bytes m = random(1024, 7);
    // The 8 spare bytes cover ByteCryptMMX, which needs 8*(length/8+1) bytes: 8*(131072+1) =
    // 1048584 for this length.
    Bytes data = random(kCryptLength + 8, 8);
    for (auto _ : state) {
        Crypt(data.data(), key.data(), m.data(), size, kCryptLength);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kCryptLength);
}

// Wrapping gives crypt_pass a function of exactly its template parameter's type.
void literal_byte_crypt(uint8_t *d, const uint8_t *k, uint8_t *m, int32_t size, int32_t n) {
    reference::byte_crypt(d, k, m, size, n);
}

void BM_ByteCrypt(benchmark::State &state) {
    // Form is built before the pass so the cap covers every iteration and is reset when the
    // benchmark returns.
    const Form form(state);
    crypt_pass<ByteCrypt>(state);
}
BENCHMARK(BM_ByteCrypt)->Apply([](auto *b) { all_forms(b, {128, 256, 512, 1024}); });

void BM_ByteCryptMMX(benchmark::State &state) {
    const Form form(state);
    crypt_pass<ByteCryptMMX>(state);
}
BENCHMARK(BM_ByteCryptMMX)->Apply([](auto *b) { all_forms(b, {128, 256, 512, 1024}); });

// No Form here, so the single argument is only read as range(0), the size.
BENCHMARK(crypt_pass<literal_byte_crypt>)->Name("BM_ByteCrypt_Literal")->Arg(128)->Arg(1024);

void BM_Peer_ChaCha20Xor(benchmark::State &state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    // Only the first byte of key and nonce is set and the rest are zero. The same 1 MiB is XORed
    // in place, matching crypt_pass's byte count.
    unsigned char key[crypto_stream_chacha20_KEYBYTES] = {1};
    unsigned char nonce[crypto_stream_chacha20_NONCEBYTES] = {2};
    Bytes data = random(kCryptLength, 8);
    for (auto _ : state) {
        crypto_stream_chacha20_xor(data.data(), data.data(), kCryptLength, nonce, key);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kCryptLength);
}
BENCHMARK(BM_Peer_ChaCha20Xor);

void BM_Base64EncodeBinCR(benchmark::State &state) {
    const Bytes src = random(kFiveMB, 9);
    // Width 76 gives 19 groups per line. 5,000,000 bytes make 1,666,667 groups (6,666,668
    // characters) plus 87,719 CR LF pairs, 6,842,106 in all, within twice kFiveMB.
    std::string dst(kFiveMB * 2, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base64EncodeBinCR(src.data(), dst.data(), kFiveMB, 76));
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Base64EncodeBinCR)->Unit(benchmark::kMillisecond);

void BM_Peer_EVP_EncodeBlock(benchmark::State &state) {
    const Bytes src = random(kFiveMB, 9);
    std::vector<unsigned char> dst(kFiveMB * 2);
    for (auto _ : state) {
        // EVP_EncodeBlock writes one unbroken line, so it does less work than the CR LF form.
        benchmark::DoNotOptimize(EVP_EncodeBlock(dst.data(), src.data(), kFiveMB));
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Peer_EVP_EncodeBlock)->Unit(benchmark::kMillisecond);

// Decoding is counted in decoded bytes, the same 5 MB for both.
void BM_Base64DecodeBinCR(benchmark::State &state) {
    const Bytes src = random(kFiveMB, 9);
    std::string text(kFiveMB * 2, '\0');
    // The resize trims text to the characters written, so the decoder sees only encoded data. With
    // width 0xFFFFFFFF there are 1,073,741,823 groups per line, more than the 1,666,666 triples,
    // so no break is written.
    text.resize(
        Base64EncodeBinCR(src.data(), text.data(), kFiveMB, static_cast<uint32_t>(state.range(0))));
    Bytes dst(kFiveMB + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Base64DecodeBinCR(text.data(), dst.data(), static_cast<uint32_t>(text.size())));
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Base64DecodeBinCR)->Arg(76)->Arg(0xFFFFFFFF)->Unit(benchmark::kMillisecond);

void BM_Peer_EVP_DecodeBlock(benchmark::State &state) {
    const Bytes src = random(kFiveMB, 9);
    std::vector<unsigned char> text(kFiveMB * 2);
    // n is the encoded length without OpenSSL's terminating zero.
    const int n = EVP_EncodeBlock(text.data(), src.data(), kFiveMB);
    std::vector<unsigned char> dst(kFiveMB + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(dst.data(), text.data(), n));
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Peer_EVP_DecodeBlock)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeBinCR_Literal(benchmark::State &state) {
    const Bytes src = random(kFiveMB, 9);
    std::string text(kFiveMB * 2, '\0');
    // This uses the same 76-width text as the first BM_Base64DecodeBinCR row.
    text.resize(Base64EncodeBinCR(src.data(), text.data(), kFiveMB, 76));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            reference::base64_decode(text.data(), static_cast<uint32_t>(text.size())));
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Base64DecodeBinCR_Literal)->Unit(benchmark::kMillisecond);

void BM_CBC_Crypt(benchmark::State &state) {
    const Bytes iv = random(kFiveMB, 10);
    Bytes data = random(kFiveMB, 11);
    for (auto _ : state) {
        // XORing with the same iv each time flips data between two states, so every iteration does
        // identical work.
        CBC_Crypt(data.data(), iv.data(), kFiveMB);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_CBC_Crypt)->Unit(benchmark::kMicrosecond);

void BM_Peer_Memcpy(benchmark::State &state) {
    const Bytes iv = random(kFiveMB, 10);
    Bytes data(kFiveMB);
    for (auto _ : state) {
        // Copying the same 5 MB gives the floor of one pass that reads one buffer and writes
        // another.
        std::memcpy(data.data(), iv.data(), kFiveMB);
        benchmark::DoNotOptimize(data.data());
        // Clobbering memory keeps the copy from being dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_Peer_Memcpy)->Unit(benchmark::kMicrosecond);

void BM_DataShift_Encode(benchmark::State &state) {
    Bytes data = random(kFiveMB, 12);
    for (auto _ : state) {
        // For 5,000,000 bytes the shift permutes 16*min(312500, 312500) = 5,000,000, the whole
        // buffer, each call reshuffling the last call's output.
        DataShift_Encode(data.data(), kFiveMB);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * kFiveMB);
}
BENCHMARK(BM_DataShift_Encode)->Unit(benchmark::kMicrosecond);

} // namespace
