// Opening a JAM area of 100,000 messages (Rescan + LoadAll at level 1) against one plain
// sequential read of its .jhr and .jdx (what `cat BASE.jhr BASE.jdx` reads), and the memory
// the listed messages take.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "JamGen.h"
#include "bases/JamBase.h"
#include "config/Config.h"

namespace {

constexpr uint32_t kMessages = 100000;

struct BenchArea {
    BenchArea() {
        std::random_device rd;
        Dir = std::filesystem::temp_directory_path() / ("runel-jambench-" + std::to_string(rd()));
        std::filesystem::create_directories(Dir);
        Echo.Name = "BENCH";
        Echo.Path = (Dir / "bench").string();
        Echo.BaseType = kBaseJam;
        Echo.AreaType = kAreaEchomail;
        Ok = jamgen::WriteJamArea(Echo.Path, kMessages);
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

// What `cat BASE.jhr BASE.jdx > /dev/null` does: read the files front to back in 128 KB
// pieces.
size_t SequentialRead(const std::string& base) {
    static std::vector<char> buf(128 * 1024);
    size_t total = 0;
    for (const char* ext : {".jhr", ".jdx"}) {
        const int fd = ::open((base + ext).c_str(), O_RDONLY);
        for (ssize_t r; (r = ::read(fd, buf.data(), buf.size())) > 0;)
            total += static_cast<size_t>(r);
        ::close(fd);
    }
    return total;
}

double TimeOpenArea(Area& echo, size_t* bytesPerMessage) {
    // The heap and the blocks the message objects are carved from.
    const size_t before = mallinfo2().uordblks + JamMessageBlockBytes();
    const auto t0 = std::chrono::steady_clock::now();
    {
        JamBase base(&echo);
        base.LoadAll(1);
        const auto t1 = std::chrono::steady_clock::now();
        if (bytesPerMessage != nullptr && base.Count() > 0)
            *bytesPerMessage =
                (mallinfo2().uordblks + JamMessageBlockBytes() - before) / size_t(base.Count());
        benchmark::DoNotOptimize(base.Count());
        return std::chrono::duration<double>(t1 - t0).count();
    }
}

void BM_SequentialReadJhrJdx(benchmark::State& state) {
    if (!TheBenchArea().Ok)
        return state.SkipWithError("cannot write the area");
    for (auto _ : state)
        benchmark::DoNotOptimize(SequentialRead(TheBenchArea().Echo.Path));
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(TheBenchArea().Echo.Path + ".jhr") +
                                    std::filesystem::file_size(TheBenchArea().Echo.Path + ".jdx")));
}
BENCHMARK(BM_SequentialReadJhrJdx)->Unit(benchmark::kMillisecond);

void BM_OpenJamArea(benchmark::State& state) {
    if (!TheBenchArea().Ok)
        return state.SkipWithError("cannot write the area");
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
    state.counters["sizeof_JamMessage"] = double(sizeof(JamMessage));
    state.counters["open_over_read"] = read > 0 ? open / read : 0;
}
BENCHMARK(BM_OpenJamArea)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
