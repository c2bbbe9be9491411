// Opening a Squish area of 100,000 messages (Rescan + LoadAll at level 1) against one plain
// sequential read of its data file, and the memory the listed messages take.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "SquishGen.h"
#include "bases/SquishBase.h"
#include "config/Config.h"

namespace {

// Compares opening a generated Squish area with simply reading its file. TheBenchArea writes the
// area once, on first use, and both benchmarks skip themselves if that failed. BM_OpenSquishArea
// opens the area through TimeOpenArea and then calls SequentialRead in the same iteration, so both
// sums are gathered under like conditions. Only the open is reported as time; the read appears in
// the open_over_read ratio.
constexpr uint32_t kMessages = 100000;

struct BenchArea {
    BenchArea() {
        std::random_device rd;
        // The random number gives each run a directory of its own, so the destructor of one run
        // does not remove another's files.
        Dir = std::filesystem::temp_directory_path() / ("runel-sqbench-" + std::to_string(rd()));
        std::filesystem::create_directories(Dir);
        Echo.Name = "BENCH";
        Echo.Path = (Dir / "bench.sqd").string();
        Echo.BaseType = kBaseSquish;
        Echo.AreaType = kAreaEchomail;
        Ok = sqgen::WriteSquishArea(Echo.Path, kMessages);
    }
    ~BenchArea() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::filesystem::path Dir;
    Area Echo;
    bool Ok = false;
};

BenchArea& TheBenchArea() {
    static BenchArea area;
    return area;
}

// What `cat area.sqd > /dev/null` does: read the file front to back in 128 KB pieces.
size_t SequentialRead(const std::string& path) {
    // Static, so only the first call pays for allocating and zeroing the buffer.
    static std::vector<char> buf(128 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t total = 0;
    // Ends at 0, the end of the file, and also at -1, so after an error the total holds just the
    // bytes read until then.
    for (ssize_t r; (r = ::read(fd, buf.data(), buf.size())) > 0;)
        total += static_cast<size_t>(r);
    ::close(fd);
    return total;
}

double TimeOpenArea(Area& echo, size_t* bytesPerMessage) {
    // Taken before the base exists, so the later difference covers the base object's own
    // allocations as well as the messages: growth of 40,000,000 bytes over 100,000 messages would
    // give 400 each.
    const size_t before = mallinfo2().uordblks;
    const auto t0 = std::chrono::steady_clock::now();
    {
        SquishBase base(&echo);
        base.LoadAll(1);
        const auto t1 = std::chrono::steady_clock::now();
        // An empty area would divide by zero; in that case the caller's value is left as it was.
        // This runs after t1 is taken, so the heap query is not in the time.
        if (bytesPerMessage != nullptr && base.Count() > 0)
            *bytesPerMessage = (mallinfo2().uordblks - before) / size_t(base.Count());
        benchmark::DoNotOptimize(base.Count());
        return std::chrono::duration<double>(t1 - t0).count();
    }
}

void BM_SequentialReadSqd(benchmark::State& state) {
    if (!TheBenchArea().Ok)
        return state.SkipWithError("cannot write the area");
    for (auto _ : state)
        benchmark::DoNotOptimize(SequentialRead(TheBenchArea().Echo.Path));
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(TheBenchArea().Echo.Path)));
}
BENCHMARK(BM_SequentialReadSqd)->Unit(benchmark::kMillisecond);

void BM_OpenSquishArea(benchmark::State& state) {
    if (!TheBenchArea().Ok)
        return state.SkipWithError("cannot write the area");
    // Overwritten by each iteration, so the counter shows the last one, while open and read add up
    // over all of them.
    size_t perMessage = 0;
    double open = 0, read = 0;
    for (auto _ : state) {
        // The time reported is the open alone (Rescan + LoadAll), not the release of the
        // listed messages afterwards.
        const double t = TimeOpenArea(TheBenchArea().Echo, &perMessage);
        state.SetIterationTime(t);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SequentialRead(TheBenchArea().Echo.Path));
        read += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        open += t;
    }
    state.counters["messages"] = kMessages;
    state.counters["heap_bytes_per_msg"] = double(perMessage);
    state.counters["sizeof_SquishMessage"] = double(sizeof(SquishMessage));
    state.counters["open_over_read"] = read > 0 ? open / read : 0;
}
BENCHMARK(BM_OpenSquishArea)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
