// Small random reads through the paged file cache, against the same reads as a seek and a
// read on a file kept open. The cache opens the file for every page it moves, so it pays on
// scattered reads and wins where reads cluster, as the table look-ups of a reader do.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "test_filter.h"

namespace {

constexpr int32_t kFileSize = 16 << 20;
constexpr int32_t kEntry = 12;
constexpr int32_t kPage = 2048;

struct File {
    testfilter::TempDir dir;
    std::string name = dir.File("table.bin");
    File() {
        std::string data(static_cast<size_t>(kFileSize), '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 37);
        testfilter::WriteFile(name, data);
    }
};

File& SharedFile() {
    static File file;
    return file;
}

// Positions of entries: uniform over the file, or clustered (a base that moves slowly, reads
// near it).
std::vector<int32_t> Positions(bool clustered) {
    std::mt19937 rng(7);
    std::vector<int32_t> positions(1 << 16);
    int32_t base = 0;
    for (int32_t& p : positions) {
        if (clustered) {
            base = (base + static_cast<int32_t>(rng() % 64)) % (kFileSize - 4096);
            p = base + static_cast<int32_t>(rng() % 1024);
        } else {
            p = static_cast<int32_t>(rng() % static_cast<uint32_t>(kFileSize - kEntry));
        }
    }
    return positions;
}

void CacheReads(benchmark::State& state, bool clustered) {
    const std::vector<int32_t> positions = Positions(clustered);
    testfilter::RunInside([&](int, char**) {
        pvx::CacheInit(18, nullptr);
        int slot = pvx::CacheOpen(SharedFile().name.c_str(), kPage, pvx::kCacheRead);
        uint8_t entry[kEntry];
        size_t i = 0;
        for (auto _ : state) {
            pvx::CacheSeek(slot, positions[i++ % positions.size()]);
            pvx::CacheRead(slot, entry, kEntry);
            benchmark::DoNotOptimize(entry);
        }
        pvx::CacheCloseAll();
        return 0;
    });
}

void PlainReads(benchmark::State& state, bool clustered) {
    const std::vector<int32_t> positions = Positions(clustered);
    testfilter::RunInside([&](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(SharedFile().name.c_str(), 1);
        uint8_t entry[kEntry];
        size_t i = 0;
        for (auto _ : state) {
            pvx::FileSeek(h, positions[i++ % positions.size()], 0);
            pvx::FileRead(h, entry, kEntry);
            benchmark::DoNotOptimize(entry);
        }
        pvx::FileClose(h);
        return 0;
    });
}

void BM_CacheScatteredReads(benchmark::State& state) {
    CacheReads(state, false);
}
BENCHMARK(BM_CacheScatteredReads);

void BM_PlainScatteredReads(benchmark::State& state) {
    PlainReads(state, false);
}
BENCHMARK(BM_PlainScatteredReads);

void BM_CacheClusteredReads(benchmark::State& state) {
    CacheReads(state, true);
}
BENCHMARK(BM_CacheClusteredReads);

void BM_PlainClusteredReads(benchmark::State& state) {
    PlainReads(state, true);
}
BENCHMARK(BM_PlainClusteredReads);

}  // namespace

BENCHMARK_MAIN();
