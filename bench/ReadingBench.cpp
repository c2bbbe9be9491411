// Reading a large area: the list's orders, the threads, and the search over every text, each
// against the core work it is measured by (the open of the area, the loading of every text).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "SquishGen.h"
#include "bases/SquishBase.h"
#include "model/Area.h"
#include "model/MessageSearch.h"
#include "model/MessageSort.h"
#include "model/Threads.h"

namespace {

// Measures threading, sorting and searching over one generated Squish area of 100,000 messages.
// TheArea writes it on first use and the benchmarks share it, each opening bases of its own and
// skipping itself if the write failed. The threading and plain text search benchmarks also time
// the core work in every iteration and report the ratio of the two sums, which depends less on the
// machine than the times do.
constexpr uint32_t kMessages = 100000;

struct BenchArea {
    std::filesystem::path Dir;
    Area Echo;
    bool Ok = false;
    BenchArea() {
        Dir = std::filesystem::temp_directory_path() / "runel-reading-bench";
        std::filesystem::create_directories(Dir);
        Echo.Path = (Dir / "area.sqd").string();
        Echo.BaseType = kBaseSquish;
        // A failed write is only recorded here; each benchmark checks Ok before its loop.
        Ok = sqgen::WriteSquishArea(Echo.Path, kMessages, true);
    }
    ~BenchArea() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

BenchArea& TheArea() {
    // Built at the first call, which is the Ok check ahead of a timed loop, so generating the area
    // is not measured. It lives until the program exits, and its destructor then removes the
    // directory.
    static BenchArea area;
    return area;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The core's open of the area: every header listed (and the control values with them).
std::unique_ptr<SquishBase> OpenArea(double* seconds = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    auto base = std::make_unique<SquishBase>(&TheArea().Echo);
    base->LoadAll(1);
    // The clock is read before the base is handed over, so the caller's later release of the
    // messages is not counted.
    if (seconds)
        *seconds = Seconds(t0);
    return base;
}

void BM_ThreadsAgainstOpen(benchmark::State& state) {
    if (!TheArea().Ok)
        return state.SkipWithError("cannot write the area");
    double open = 0, threads = 0;
    size_t answers = 0;
    for (auto _ : state) {
        double t = 0;
        auto base = OpenArea(&t);
        open += t;
        const auto t0 = std::chrono::steady_clock::now();
        // Both steps are timed: gathering the items from the loaded base and ordering them.
        const auto order = BuildThreads(CollectThreadItems(*base));
        const double tt = Seconds(t0);
        threads += tt;
        state.SetIterationTime(tt);
        // Reset in each iteration, so the counter shows the answers of one pass, not a sum over
        // passes. An entry with a Parent below 0 is not an answer.
        answers = 0;
        for (const ThreadEntry& e : order)
            answers += e.Parent >= 0 ? 1 : 0;
    }
    state.counters["messages"] = kMessages;
    state.counters["answers"] = double(answers);
    // Both sums cover the same iterations, so their number cancels out: three passes of 20 ms
    // against opens of 100 ms give 60 / 300 = 0.2.
    state.counters["threads_over_open"] = open > 0 ? threads / open : 0;
}
BENCHMARK(BM_ThreadsAgainstOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    if (!TheArea().Ok)
        return state.SkipWithError("cannot write the area");
    // Opened once before the loop, so only SortMessages is timed.
    auto base = OpenArea();
    const auto field = static_cast<MessageField>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SortMessages(*base, field, state.range(1) != 0));
    state.counters["messages"] = kMessages;
}
// In each pair the first value picks the field and the second, when not 0, passes true as the last
// argument of SortMessages.
BENCHMARK(BM_SortByColumn)
    ->Args({int(MessageField::From), 0})
    ->Args({int(MessageField::Subject), 0})
    ->Args({int(MessageField::Subject), 1})
    ->Args({int(MessageField::DateWritten), 0})
    ->Args({int(MessageField::Number), 1})
    ->Unit(benchmark::kMillisecond);

void BM_SearchTextAgainstLoad(benchmark::State& state) {
    if (!TheArea().Ok)
        return state.SkipWithError("cannot write the area");
    SearchQuery query;
    query.Text = "NETWORK DRIVER PROBLEM";
    const MessageMatcher matcher(query);
    double load = 0, search = 0;
    for (auto _ : state) {
        {
            // The baseline has its own base and block: it is destroyed before the search begins,
            // and the search gets a new base on which this loop has loaded nothing.
            SquishBase base(&TheArea().Echo);
            base.ForListing = true;
            base.Rescan();
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < base.Count(); ++i) {
                Message* m = base.GetMessage(i);
                m->Load(2);
                // Each text is released before the next is loaded, so the loop does not hold the
                // texts of all 100,000 messages at once.
                m->ReleaseText();
            }
            load += Seconds(t0);
        }
        SquishBase base(&TheArea().Echo);
        base.ForListing = true;
        base.Rescan();
        int hits = 0;
        SearchProgress report;
        report.OnHit = [&](int, Message&) { ++hits; };
        const auto t0 = std::chrono::steady_clock::now();
        SearchBase(base, matcher, report);
        const double t = Seconds(t0);
        search += t;
        state.SetIterationTime(t);
        state.counters["hits"] = hits;
    }
    state.counters["messages"] = kMessages;
    state.counters["search_over_load"] = load > 0 ? search / load : 0;
}
BENCHMARK(BM_SearchTextAgainstLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchRegexAgainstLoad(benchmark::State& state) {
    if (!TheArea().Ok)
        return state.SkipWithError("cannot write the area");
    SearchQuery query;
    query.Text = "network +driver";
    query.Regex = true;
    const MessageMatcher matcher(query);
    // No manual time is set here, so opening the base, Rescan and the base's destruction count
    // along with the search, unlike in BM_SearchTextAgainstLoad.
    for (auto _ : state) {
        SquishBase base(&TheArea().Echo);
        base.ForListing = true;
        base.Rescan();
        SearchProgress report;
        SearchBase(base, matcher, report);
    }
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_SearchRegexAgainstLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
