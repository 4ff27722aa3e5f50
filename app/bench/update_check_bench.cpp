// Cost of splitting an update list at the size limit: a list of ordinary entries, and the
// worst case for the splitter, nothing but line breaks.
#include "logic/update_check.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ListOf(const std::string &Line) {
    std::string Text = "[UPDATEFILES]\r\n";
    while (Text.size() + Line.size() <= update_check::MaxListSize)
        Text += Line;
    return Text;
}

void Split(benchmark::State &State, const std::string &Text) {
    size_t Lines = 0;
    for (auto _ : State) {
        const std::vector<std::string> Pieces = update_check::SplitText("\r\n", Text, 0);
        Lines = Pieces.size();
        benchmark::DoNotOptimize(Pieces.data());
    }
    State.counters["lines"] = double(Lines);
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}

void BM_SplitEntries(benchmark::State &State) {
    Split(State, ListOf("libtrvcore.so;6.4.2.0\r\n"));
}
void BM_SplitEmptyLines(benchmark::State &State) {
    Split(State, ListOf("\r\n"));
}

BENCHMARK(BM_SplitEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitEmptyLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
