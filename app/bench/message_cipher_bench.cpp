// Cost of one message operation against one IV fill, whose change steps every operation makes
// in full.
#include "logic/message_cipher.h"

#include "trvcore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns the passphrase strings, so the raw pointers in data live as long as the record. A fixed
// seed of 1 fills every matrix byte, so every run uses the same key matrix. One cipher round is
// used.
struct BenchRecord {
    std::string pass1 = "Kestrum";
    std::string pass2 = "zweites Passwort";
    TTervunData data{};

    explicit BenchRecord(int32_t size) {
        data.Passphrase1 = pass1.c_str();
        data.Passphrase2 = pass2.c_str();
        data.CipherRounds = 1;
        data.MatrixSize = size;
        data.UseMMX = 0;
        std::mt19937 gen(1);
        for (auto &b : data.Matrix)
            b = static_cast<uint8_t>(gen());
    }
};

// gen() % 255 + 1 gives bytes 1 to 255, so the text never holds a zero byte. Seed 2 makes the text
// the same on each run.
std::string bench_text(std::size_t n) {
    std::mt19937 gen(2);
    std::string text(n, '\0');
    for (auto &c : text)
        c = static_cast<char>(gen() % 255 + 1);
    return text;
}

// Times only the IV fill at matrix size S.
void BM_CBC_Init_IV(benchmark::State &state) {
    const BenchRecord record(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> iv(message_cipher::IVStreamBytes);
    uint8_t matrix[1024];
    for (auto _ : state) {
        // The working matrix is restored from the record before each call, so every fill starts
        // from the same bytes.
        std::copy(std::begin(record.data.Matrix), std::end(record.data.Matrix), matrix);
        CBC_Init_IV(iv.data(), record.data.Matrix, matrix, record.data.MatrixSize);
        benchmark::DoNotOptimize(iv.data());
    }
}

void BM_EncodeMessage(benchmark::State &state) {
    const BenchRecord record(static_cast<int32_t>(state.range(0)));
    const std::string text = bench_text(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(message_cipher::EncodeMessage(record.data, text));
    // Counts plaintext bytes, so the throughput reads as message bytes per second.
    state.SetBytesProcessed(state.iterations() * state.range(1));
}

void BM_DecodeMessage(benchmark::State &state) {
    const BenchRecord record(static_cast<int32_t>(state.range(0)));
    // The block is encoded once, outside the loop, so only decoding is timed.
    const std::string block = message_cipher::EncodeMessage(
        record.data, bench_text(static_cast<std::size_t>(state.range(1))));
    for (auto _ : state)
        benchmark::DoNotOptimize(message_cipher::DecodeMessage(record.data, block));
    state.SetBytesProcessed(state.iterations() * state.range(1));
}

// One IV fill and one operation on a message, alternately, so that both meet the same load;
// "ratio" is the operation's time over the fill's.
template <bool Decode> void BM_AgainstFill(benchmark::State &state) {
    using clock = std::chrono::steady_clock;
    // Times the two steps by hand with steady_clock, beside the library's own timing of the whole
    // iteration.
    const BenchRecord record(static_cast<int32_t>(state.range(0)));
    const std::string text = bench_text(static_cast<std::size_t>(state.range(1)));
    const std::string block = message_cipher::EncodeMessage(record.data, text);
    std::vector<uint8_t> iv(message_cipher::IVStreamBytes);
    uint8_t matrix[1024];
    // Both durations add up over all iterations. The ratio is their quotient: for example, 30 ms
    // of operations against 10 ms of fills gives 3.
    clock::duration fill{}, operation{};
    for (auto _ : state) {
        const auto start = clock::now();
        std::copy(std::begin(record.data.Matrix), std::end(record.data.Matrix), matrix);
        CBC_Init_IV(iv.data(), record.data.Matrix, matrix, record.data.MatrixSize);
        benchmark::DoNotOptimize(iv.data());
        const auto filled = clock::now();
        // if constexpr picks decoding or encoding at compile time, so each instantiation times
        // only one of them.
        if constexpr (Decode)
            benchmark::DoNotOptimize(message_cipher::DecodeMessage(record.data, block));
        else
            benchmark::DoNotOptimize(message_cipher::EncodeMessage(record.data, text));
        const auto done = clock::now();
        fill += filled - start;
        operation += done - filled;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(operation) / std::chrono::duration<double>(fill);
}

// S is the matrix size and n the text length. Both comparisons run at S = 1024 with a 1024-byte
// text.
BENCHMARK(BM_AgainstFill<false>)
    ->Name("BM_EncodeAgainstFill")
    ->ArgNames({"S", "n"})
    ->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainstFill<true>)
    ->Name("BM_DecodeAgainstFill")
    ->ArgNames({"S", "n"})
    ->Args({1024, 1024})
    ->Unit(benchmark::kMillisecond);
// One run with a 128-byte matrix and one with a 1024-byte matrix.
BENCHMARK(BM_CBC_Init_IV)->ArgName("S")->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond);
// ArgsProduct gives four runs: S in {128, 1024} crossed with n in {1024, 2,000,000}.
BENCHMARK(BM_EncodeMessage)
    ->ArgNames({"S", "n"})
    ->ArgsProduct({{128, 1024}, {1024, 2'000'000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMessage)
    ->ArgNames({"S", "n"})
    ->ArgsProduct({{128, 1024}, {1024, 2'000'000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which parses the benchmark flags and runs every registration above.
BENCHMARK_MAIN();
