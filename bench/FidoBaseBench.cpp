// Opening a *.MSG area (Rescan + LoadAll at level 1) and reading every text (the scan
// thread's pass), each against the plain file-system work it cannot avoid: open, read 190
// bytes and close each file; open, read and close each file whole. The area (10,000 files,
// made by gen_msgarea, RUNEL_MSGAREA names an existing one) is in the page cache.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bases/FidoBase.h"
#include "config/Config.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAreaSize = 10000;

const std::string& AreaDir() {
    static const std::string dir = [] {
        if (const char* given = std::getenv("RUNEL_MSGAREA"))
            return std::string(given) + "/";
        fs::path p = fs::temp_directory_path() / "runel-bench-msgarea";
        if (!fs::exists(p / (std::to_string(kAreaSize + 1) + ".msg"))) {
            // The generator is built beside this program.
            fs::path gen = fs::read_symlink("/proc/self/exe").parent_path() / "gen_msgarea";
            std::string cmd = gen.string() + " " + p.string() + " " + std::to_string(kAreaSize);
            if (std::system(cmd.c_str()) != 0)
                std::abort();
        }
        return p.string() + "/";
    }();
    return dir;
}

std::vector<std::string> AreaFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(AreaDir()))
        files.push_back(e.path().string());
    return files;
}

Area& AreaEcho() {
    static Area echo;
    echo.Path = AreaDir();
    echo.AreaType = kAreaEchomail;
    return echo;
}

void BM_OpenAndRead190Baseline(benchmark::State& state) {
    const std::vector<std::string> files = AreaFiles();
    char header[190];
    for (auto _ : state) {
        for (const std::string& f : files) {
            int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, header, sizeof header));
            ::close(fd);
        }
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_OpenAndRead190Baseline)->Unit(benchmark::kMillisecond);

/// The header pass alone: the scan thread is stopped before LoadAll.
void BM_OpenAreaHeaders(benchmark::State& state) {
    for (auto _ : state) {
        FidoBase base(&AreaEcho());
        base.Rescan();
        base.ScanThread.reset();
        base.LoadAll(1);
        benchmark::DoNotOptimize(base.GetMessage(base.Count() - 1)->Subject.data());
        state.PauseTiming();
        if (base.Count() != kAreaSize)
            state.SkipWithError("area size");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAreaHeaders)->Unit(benchmark::kMillisecond);

/// As the main window opens an area: the scan thread runs beside LoadAll(1) (stopped at the
/// end of the iteration with whatever it had read).
void BM_OpenAreaWithScanThread(benchmark::State& state) {
    for (auto _ : state) {
        FidoBase base(&AreaEcho());
        base.Rescan();
        base.LoadAll(1);
        benchmark::DoNotOptimize(base.GetMessage(0)->Subject.data());
    }
}
BENCHMARK(BM_OpenAreaWithScanThread)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadWholeBaseline(benchmark::State& state) {
    const std::vector<std::string> files = AreaFiles();
    std::vector<char> buf(65536);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& f : files) {
            int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
            ssize_t n;
            while ((n = ::read(fd, buf.data(), buf.size())) > 0)
                bytes += n;
            ::close(fd);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OpenAndReadWholeBaseline)->Unit(benchmark::kMillisecond);

/// The scan thread's pass over an area whose headers are loaded: every text, one open each.
void BM_ScanThreadPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<FidoBase>(&AreaEcho());
        base->Rescan();
        base->ScanThread.reset();
        base->LoadAll(1);
        ScanThread scan(base.get());
        state.ResumeTiming();
        scan.Execute();
        state.PauseTiming();
        if (base->GetMessage(base->Count() - 1)->LoadLevel != 2)
            state.SkipWithError("not loaded");
        base.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanThreadPass)->Unit(benchmark::kMillisecond);

/// Header and text in one load per message, from an unloaded list.
void BM_LoadAllTextsFromScratch(benchmark::State& state) {
    for (auto _ : state) {
        FidoBase base(&AreaEcho());
        base.Rescan();
        base.ScanThread.reset();
        base.LoadAll(2);
        benchmark::DoNotOptimize(base.GetMessage(0)->Body.data());
    }
}
BENCHMARK(BM_LoadAllTextsFromScratch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
