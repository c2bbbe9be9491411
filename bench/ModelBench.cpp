// Throughput of the message model's per-line work: what opening and showing a large area
// costs beyond the file reads.
#include <benchmark/benchmark.h>

#include "model/FtnAddr.h"
#include "model/FtnDates.h"
#include "model/TextUtils.h"

namespace {

// Feeds fixed, made-up input to the model's text, address and date functions and times each on its
// own. OemLine supplies the conversion and wrapping benchmarks: every seventh byte, from index 0
// on, is a space and the others lie between 0x81 and 0xEF, so no word holds plain ASCII. The lines
// are built before the timed loops, and the rates count input, not output.
std::string OemLine(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(i % 7 == 0 ? ' ' : 0x80 + (i % 0x70));
    return s;
}

void BM_OemToAnsiText(benchmark::State& state) {
    const std::string line = OemLine(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OemToAnsiText(line));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OemToAnsiText)->Arg(80)->Arg(4096);

void BM_AnsiToUtf8(benchmark::State& state) {
    const std::string line = OemToAnsiText(OemLine(4096));
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiToUtf8(line));
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_AnsiToUtf8);

void BM_WrapLines(benchmark::State& state) {
    StringList source;
    for (int i = 0; i < 100; ++i)
        source.push_back(" AB> " + OemToAnsiText(OemLine(300)));
    for (auto _ : state) {
        // A new list for each pass, so none starts with the lines of the one before.
        StringList dest;
        WrapLines(dest, source, 80);
        benchmark::DoNotOptimize(dest);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_WrapLines);

void BM_StrToAddr(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToAddr("2:5020/1234.56@fidonet"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToAddr);

void BM_FtsDateToDateTime(benchmark::State& state) {
    // The length 20 takes in the 19 visible characters and the NUL; without it the string would
    // end before that NUL.
    const std::string text("05 Mar 99  07:04:09\0", 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(FtsDateToDateTime(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FtsDateToDateTime);

} // namespace

BENCHMARK_MAIN();
