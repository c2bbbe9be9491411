// `runel-cli list` of a large area as a whole process, against `cat` of the files it cannot
// avoid reading: the .sqd of a 100,000-message Squish area, the .jhr and .jdx of a
// 100,000-message JAM area, the files of a 10,000-message *.MSG area. Both commands write to
// /dev/null; the areas are made by the generators beside this program and are in the page
// cache (read in as from the disk). Each iteration runs the listing and the cat once; the
// counter over_cat is the ratio of their summed times.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path BuildDir() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Runs `argv` with its output to /dev/null and returns the seconds it took; aborts when it
// cannot run or fails.
double Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return std::chrono::duration<double>(t1 - t0).count();
}

struct Areas {
    Areas() {
        Dir = fs::temp_directory_path() /
              ("runel-listbench-" + std::to_string(std::random_device()()));
        fs::create_directories(Dir / "home");
        const fs::path bench = BuildDir() / "bench";
        Run({(bench / "gen_squish").string(), (Dir / "area.sqd").string(), "100000"});
        Run({(bench / "gen_jam").string(), (Dir / "jam").string(), "100000"});
        Run({(bench / "gen_msgarea").string(), (Dir / "msg").string(), "10000"});
        for (const auto& e : fs::directory_iterator(Dir / "msg"))
            MsgFiles.push_back(e.path().string());
        // Read back as files that come from the disk are: the pages the generators wrote
        // leave the cache, and the first run reads them in again.
        for (const auto& e : fs::recursive_directory_iterator(Dir)) {
            if (!e.is_regular_file())
                continue;
            const int fd = ::open(e.path().c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    ~Areas() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::vector<std::string> List(const std::string& area) const {
        return {(BuildDir() / "runel-cli").string(), "--home", (Dir / "home").string(), "list",
                area};
    }
    fs::path Dir;
    std::vector<std::string> MsgFiles;
};

const Areas& TheAreas() {
    static const Areas areas;
    return areas;
}

void Measure(benchmark::State& state, const std::vector<std::string>& list,
             std::vector<std::string> cat) {
    cat.insert(cat.begin(), "/bin/cat");
    // The page cache and the program's pages warm.
    Run(cat);
    Run(list);
    double listed = 0, catted = 0;
    for (auto _ : state) {
        const double t = Run(list);
        state.SetIterationTime(t);
        listed += t;
        catted += Run(cat);
    }
    state.counters["over_cat"] = catted > 0 ? listed / catted : 0;
    state.counters["cat_ms"] = 1000 * catted / double(state.iterations());
}

void BM_ListSquish100000(benchmark::State& state) {
    const Areas& a = TheAreas();
    Measure(state, a.List("squish:" + (a.Dir / "area.sqd").string()),
            {(a.Dir / "area.sqd").string()});
}
BENCHMARK(BM_ListSquish100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ListJam100000(benchmark::State& state) {
    const Areas& a = TheAreas();
    Measure(state, a.List("jam:" + (a.Dir / "jam").string()),
            {(a.Dir / "jam.jhr").string(), (a.Dir / "jam.jdx").string()});
}
BENCHMARK(BM_ListJam100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ListMsg10000(benchmark::State& state) {
    const Areas& a = TheAreas();
    Measure(state, a.List("msg:" + (a.Dir / "msg").string()), a.MsgFiles);
}
BENCHMARK(BM_ListMsg10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
