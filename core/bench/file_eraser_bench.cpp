// Costs of the file eraser: the random fill, the per-pass key, and whole erases on tmpfs.
#include "file_eraser_impl.h"

#include <trvcore.h>

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace trvcore::eraser;

// 9216 change steps of the 1024-byte working matrix per 9 MiB.
void BM_FillFromMatrix(benchmark::State &state) {
    std::array<std::uint8_t, 1024> key{};
    InitSTDBuf(key.data());
    std::array<std::uint8_t, 1024> work = key;
    std::vector<std::uint8_t> buffer(kEraseBufferSize);
    for (auto _ : state) {
        FillFromMatrix(buffer, key.data(), work.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_FillFromMatrix)->Unit(benchmark::kMillisecond);

void BM_FillGutmannPattern(benchmark::State &state) {
    std::vector<std::uint8_t> buffer(kEraseBufferSize);
    for (auto _ : state) {
        FillGutmannPattern(buffer, 0); // forget the last pass so every call fills
        FillGutmannPattern(buffer, 7);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_FillGutmannPattern)->Unit(benchmark::kMillisecond);

// What every pass costs before its first byte: a pass key and the matrix built from it.
void BM_PassKey(benchmark::State &state) {
    std::array<std::uint8_t, 1024> key{};
    InitSTDBuf(key.data());
    std::array<std::uint8_t, 1024> work{};
    for (auto _ : state) {
        const std::u16string pass_key = RandomText(80, TextMode::key);
        CreateCodeMatrixW(pass_key.c_str(), key.data(), work.data(), 1024);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_PassKey)->Unit(benchmark::kMicrosecond);

// Whole erases (7 passes) of a file of range(0) bytes on /dev/shm, file creation excluded.
void BM_FileEraser7Passes(benchmark::State &state) {
    namespace fs = std::filesystem;
    const fs::path folder =
        ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path path = folder / ("trv-erase-bench-" + std::to_string(::getpid()));
    const std::vector<char> data(static_cast<std::size_t>(state.range(0)), 'x');
    const std::u16string wide = path.u16string();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
        state.ResumeTiming();
        if (FileEraser(wide.c_str(), 7, nullptr) != TRV_ERASE_OK) {
            state.SkipWithError("FileEraser failed");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * state.range(0) * 7);
}
BENCHMARK(BM_FileEraser7Passes)->Arg(4096)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace
