// A byte queue streaming 200 MB through its spill file, against the same bytes written to a
// temporary and read back with plain file operations in blocks of the queue's half size:
// what the queue costs over the least a format side could do to hold that much back.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "test_filter.h"

namespace {

constexpr int64_t kBytes = int64_t{200} << 20;
constexpr int32_t kQueueSize = 64 << 10;
constexpr int32_t kHalf = kQueueSize / 2;

// Runs body inside a run whose intermediate lives in a scratch directory, where the spill
// files go.
void InRun(const testfilter::TempDir& dir, const std::function<void()>& body) {
    testfilter::RunSpec spec;
    spec.first = dir.File("bench.int");
    spec.second = dir.File("bench.out");
    spec.options = {"/DT"};
    testfilter::RunFilter(spec, [&](int, char**) {
        body();
        return 0;
    });
}

uint8_t ByteAt(int64_t i) {
    return static_cast<uint8_t>((i * 131) ^ (i >> 9));
}

void BM_QueueSpill(benchmark::State& state) {
    testfilter::TempDir dir;
    for (auto _ : state) {
        InRun(dir, [] {
            int q = pvx::QueueNew(kQueueSize);
            for (int64_t i = 0; i < kBytes; ++i)
                pvx::QueuePut(ByteAt(i), q);
            uint32_t sum = 0;
            for (int b; (b = pvx::QueueGet(q)) != -1;)
                sum += static_cast<uint32_t>(b);
            benchmark::DoNotOptimize(sum);
            pvx::QueueFree(q);
        });
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_QueueSpill)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlainFileSpill(benchmark::State& state) {
    testfilter::TempDir dir;
    for (auto _ : state) {
        InRun(dir, [&] {
            std::string name;
            pvx::FileHandle h = pvx::TempCreate(dir.File("bench.int").c_str(), name);
            std::vector<uint8_t> block(kHalf);
            int32_t used = 0;
            for (int64_t i = 0; i < kBytes; ++i) {
                block[static_cast<size_t>(used++)] = ByteAt(i);
                if (used == kHalf) {
                    pvx::FileWrite(h, block.data(), used);
                    used = 0;
                }
            }
            pvx::FileWrite(h, block.data(), used);
            pvx::FileSeek(h, 0, 0);
            uint32_t sum = 0;
            for (int32_t n; (n = pvx::FileRead(h, block.data(), kHalf)) > 0;) {
                for (int32_t k = 0; k < n; ++k)
                    sum += block[static_cast<size_t>(k)];
            }
            benchmark::DoNotOptimize(sum);
            pvx::FileClose(h);
            pvx::FileDelete(name.c_str());
        });
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_PlainFileSpill)->Unit(benchmark::kMillisecond)->Iterations(2);

// For scale: the same bytes through a queue that never spills (put and get alternate in
// bursts smaller than its block).
void BM_QueueInMemory(benchmark::State& state) {
    testfilter::TempDir dir;
    for (auto _ : state) {
        InRun(dir, [] {
            int q = pvx::QueueNew(kQueueSize);
            uint32_t sum = 0;
            for (int64_t i = 0; i < kBytes;) {
                for (int k = 0; k < 1000; ++k, ++i)
                    pvx::QueuePut(ByteAt(i), q);
                for (int b; (b = pvx::QueueGet(q)) != -1;)
                    sum += static_cast<uint32_t>(b);
            }
            benchmark::DoNotOptimize(sum);
            pvx::QueueFree(q);
        });
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_QueueInMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
