// The frame checks against zlib's crc32, over frame-sized buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "link/crc.h"

namespace {

std::vector<uint8_t> Buffer(size_t n) {
    std::vector<uint8_t> b(n);
    // The fixed seed gives every benchmark of one size the same bytes, so their rates compare the
    // checks and not the data.
    std::mt19937 rng(1);
    for (auto& c : b)
        c = static_cast<uint8_t>(rng());
    return b;
}

void BM_Crc32(benchmark::State& state) {
    const auto b = Buffer(static_cast<size_t>(state.range(0)));
    // The buffer is filled before this loop, outside the timing; DoNotOptimize keeps the unused
    // result from being dropped along with the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(xpc::Crc32(b.data(), static_cast<uint32_t>(b.size())));
    // Read after the loop, when the count is final: 1000 passes over 255 bytes report 255000.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto b = Buffer(static_cast<size_t>(state.range(0)));
    // Starting from 0 each pass makes every checksum independent of the last.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, b.data(), static_cast<uInt>(b.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc16X25(benchmark::State& state) {
    const auto b = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(xpc::Crc16X25(b.data(), static_cast<uint32_t>(b.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Crc32)->Arg(255)->Arg(2048);
BENCHMARK(BM_ZlibCrc32)->Arg(255)->Arg(2048);
BENCHMARK(BM_Crc16X25)->Arg(255)->Arg(2048);

}  // namespace

// Defines main, so it stays outside the unnamed namespace.
BENCHMARK_MAIN();
