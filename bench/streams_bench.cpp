// InByte/OutByte against a plain buffered copy of the same bytes: what the byte streams cost
// over the least a filter could do with its input and output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "test_filter.h"

namespace {

// Times three ways of copying one 16 MiB file a byte at a time: through the filter's streams,
// through locked stdio and through unlocked stdio. All three share one input, made on first use,
// and overwrite the same output file on every iteration.
constexpr size_t kBytes = 16 << 20;

struct Files {
    testfilter::TempDir dir;
    std::string in = dir.File("in.bin");
    std::string out = dir.File("out.bin");
    Files() {
        std::string data(kBytes, '\0');
        // The shifted term changes every 128 bytes; the product alone would repeat every 256.
        for (size_t i = 0; i < kBytes; ++i)
            data[i] = static_cast<char>((i * 131) ^ (i >> 7));
        testfilter::WriteFile(in, data);
    }
};

Files& SharedFiles() {
    static Files files;
    return files;
}

void BM_StreamCopy(benchmark::State& state) {
    Files& f = SharedFiles();
    for (auto _ : state) {
        // The run is entered anew for each copy, so its set-up counts in the measured time along
        // with opening the files.
        testfilter::RunInside([&](int, char**) {
            pvx::FileHandle in = pvx::FileOpenMode(f.in.c_str(), 1);
            pvx::FileHandle out = pvx::FileOpenMode(f.out.c_str(), 2);
            pvx::StreamOpen(in, out, 4096);
            for (int b; (b = pvx::InByte()) != -1;)
                pvx::OutByte(b);
            pvx::StreamClose();
            return 0;
        });
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_StreamCopy)->Unit(benchmark::kMillisecond);

void BM_StdioCopy(benchmark::State& state) {
    Files& f = SharedFiles();
    for (auto _ : state) {
        FILE* in = std::fopen(f.in.c_str(), "rb");
        FILE* out = std::fopen(f.out.c_str(), "wb");
        // c is an int so that the byte 0xFF, read as 255, stays distinct from the negative EOF.
        for (int c; (c = std::getc(in)) != EOF;)
            std::putc(c, out);
        std::fclose(in);
        // Closing flushes what is still buffered, so the last writes are timed too.
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_StdioCopy)->Unit(benchmark::kMillisecond);

void BM_StdioUnlockedCopy(benchmark::State& state) {
    Files& f = SharedFiles();
    for (auto _ : state) {
        FILE* in = std::fopen(f.in.c_str(), "rb");
        FILE* out = std::fopen(f.out.c_str(), "wb");
        // These skip the stream lock that getc and putc take for every byte, which is allowed here
        // because one thread uses each stream.
        for (int c; (c = getc_unlocked(in)) != EOF;)
            putc_unlocked(c, out);
        std::fclose(in);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_StdioUnlockedCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
