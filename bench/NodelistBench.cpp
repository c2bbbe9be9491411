// Speed of the nodelist compiler and of the node index look-ups.
//
// The compile of the large real nodelist (34,904 lines) is measured against reading the same
// file line by line through BufferedStream alone; the look-ups run over an index of 100,000
// entries.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "model/NameHash.h"
#include "model/FileStream.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodeIndex.h"

namespace {

// Times the way from nodelist text to answered look-ups: reading lines, compiling, loading the
// index and searching it. The compile and load benchmarks work on disk, each in a Scratch
// directory of its own that goes away with it. The two look-up benchmarks put SyntheticEntries
// into the shared LoadedNodeIndex, which the Find functions search, and clear it at the end. The
// linear scan keeps its own vector and leaves the shared index alone.
const std::string kRealDir = std::string(RUNEL_TESTDATA_DIR) + "/real/nodelist/";
// Must stay below kRealDir: strings at namespace scope are initialised in the order they are
// defined within a file.
const std::string kLargeNodelist = kRealDir + "NODELIST.362";

/// A scratch directory that links the real nodelists in as "real/".
class Scratch {
public:
    Scratch() {
        Path_ = std::filesystem::temp_directory_path() /
                ("runel-nodelist-bench-" + std::to_string(::getpid()));
        // Clears what a past process with the same id may have left; an existing "real" link would
        // make create_directory_symlink throw.
        std::filesystem::remove_all(Path_);
        std::filesystem::create_directories(Path_);
        // Lets the benchmarks name a list relative to the scratch directory, as
        // "real/NODELIST.362", without copying it.
        std::filesystem::create_directory_symlink(kRealDir, Path_ / "real");
    }
    ~Scratch() {
        // remove_all deletes the link itself and does not follow it, so the real nodelists stay. A
        // failure goes into ec and is ignored.
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    // Ends in a slash because callers append a file name directly, as in Dir() + "Runel.ndx".
    std::string Dir() const { return Path_.string() + "/"; }

private:
    std::filesystem::path Path_;
};

void BM_ReadLinesThroughBufStream(benchmark::State& state) {
    for (auto _ : state) {
        // Opened inside the loop, so each iteration reads the whole file from its start and pays
        // for the open too.
        BufferedStream in(kLargeNodelist, 16384, fmOpenRead);
        size_t lines = 0;
        while (!in.AtEof) {
            std::string line = in.ReadLn();
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReadLinesThroughBufStream)->Unit(benchmark::kMillisecond);

void BM_CompileLargeNodelist(benchmark::State& state) {
    Scratch scratch;
    size_t entries = 0;
    for (auto _ : state)
        entries = CompileNodelist(scratch.Dir(), {"real/NODELIST.362"}).Entries;
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_CompileLargeNodelist)->Unit(benchmark::kMillisecond);

// The same compile as BM_CompileLargeNodelist with a callback added, so the difference between the
// two is the cost of reporting progress.
void BM_CompileLargeNodelistWithProgress(benchmark::State& state) {
    Scratch scratch;
    int last = 0;
    for (auto _ : state)
        CompileNodelist(scratch.Dir(), {"real/NODELIST.362"},
                        [&](int percent, const std::string&) { last = percent; });
    benchmark::DoNotOptimize(last);
}
BENCHMARK(BM_CompileLargeNodelistWithProgress)->Unit(benchmark::kMillisecond);

/// Compile of the large list, then loading its index: what a "compile" command does.
void BM_CompileAndLoadLargeNodelist(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state) {
        CompileNodelist(scratch.Dir(), {"real/NODELIST.362"});
        NodeIndex index;
        LoadNodeIndex(scratch.Dir(), index);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_CompileAndLoadLargeNodelist)->Unit(benchmark::kMillisecond);

// The fixed seed gives the same entries on every call, so separate benchmarks work on equal data.
// Names are drawn from count / 2 values: 100,000 entries share "Sysop 0" to "Sysop 49999", about
// two entries to a name. A count of 1 is not allowed, as it would make that modulus 0.
std::vector<NodeIndexEntry> SyntheticEntries(size_t count) {
    std::mt19937 random(12345);
    std::vector<NodeIndexEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        NodeIndexEntry& e = entries[i];
        e.zone = static_cast<uint16_t>(1 + random() % 6);
        e.net = static_cast<uint16_t>(random() % 6000);
        e.node = static_cast<uint16_t>(random() % 1000);
        // About three entries in four get point 0; the rest draw 0 to 99.
        e.point = static_cast<uint16_t>(random() % 4 == 0 ? random() % 100 : 0);
        e.nameHash = SquishHash("Sysop " + std::to_string(random() % (count / 2)));
        e.lineOffset = static_cast<uint32_t>(i * 100);
    }
    return entries;
}

void BM_LoadIndexOf100000(benchmark::State& state) {
    Scratch scratch;
    {
        // The index file is written once, outside the timed loop, and the block closes the stream
        // before the first load opens the file.
        BufferedStream out(scratch.Dir() + "Runel.ndx", 4096, fmCreate);
        for (const NodeIndexEntry& e : SyntheticEntries(100000)) {
            uint8_t record[kNodeIndexEntrySize];
            EncodeNodeIndexEntry(e, record);
            out.Write(record, sizeof record);
        }
        out.Flush();
    }
    for (auto _ : state) {
        NodeIndex index;
        LoadNodeIndex(scratch.Dir(), index);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_LoadIndexOf100000)->Unit(benchmark::kMillisecond);

void BM_NameLookupIn100000(benchmark::State& state) {
    LoadedNodeIndex.Assign(SyntheticEntries(100000));
    std::mt19937 random(99);
    size_t found = 0;
    for (auto _ : state) {
        // 50000 is half the entry count, the same range SyntheticEntries draws from. The draws
        // there are random, so about one name in seven belongs to no entry and misses are timed as
        // well as hits.
        const std::string name = "Sysop " + std::to_string(random() % 50000);
        found += FindNodesByName(name).size();
    }
    benchmark::DoNotOptimize(found);
    LoadedNodeIndex.clear();
}
BENCHMARK(BM_NameLookupIn100000)->Unit(benchmark::kMicrosecond);

/// The scan in index order the look-up replaces, for comparison.
void BM_NameLinearScanOf100000(benchmark::State& state) {
    const std::vector<NodeIndexEntry> entries = SyntheticEntries(100000);
    std::mt19937 random(99);
    size_t found = 0;
    for (auto _ : state) {
        // Seed 99 and the same range give the same sequence of names as BM_NameLookupIn100000, so
        // the two times compare like with like.
        const uint32_t hash = NodeNameHash("Sysop " + std::to_string(random() % 50000));
        for (const NodeIndexEntry& e : entries)
            found += e.nameHash == hash;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_NameLinearScanOf100000)->Unit(benchmark::kMicrosecond);

void BM_AddressLookupIn100000(benchmark::State& state) {
    const std::vector<NodeIndexEntry> entries = SyntheticEntries(100000);
    LoadedNodeIndex.Assign(entries);
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        // 7919 has no common factor with 100,000, so the walk touches every entry once before it
        // repeats, in jumps rather than in order: 7919, 15838 and so on, with the 13th step at
        // 102947 % 100000 = 2947. Each address asked for is one that was put into the index.
        const NodeIndexEntry& e = entries[(i += 7919) % entries.size()];
        found += FindNodeByAddr(MakeAddr(e.zone, e.net, e.node, e.point)) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    LoadedNodeIndex.clear();
}
BENCHMARK(BM_AddressLookupIn100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
