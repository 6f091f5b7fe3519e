// Streams whose cost grew faster than their length, or whose memory grew with it: table
// starts that each read far ahead, rows of spanning cells, and notes whose packets were held
// in memory until the file was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host_process.h"
#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;

// The best of three in-process conversions, in seconds.
double Seconds(const std::string& stream) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        wp6wtest::Written w = wp6wtest::Convert(stream);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(w.result == 0 || w.result == 5 || w.result == 12) << w.result;
        EXPECT_TRUE(w.valid);
        best = std::min(best, s);
    }
    return best;
}

// Tables that start and never end: each start reads ahead for the table's rows, and used to
// read up to a megabyte further every time.
TEST(Wp6WriterScale, TableStartsReadAheadInLinearTime) {
    auto stream = [](int tables) {
        Stream s;
        s.Source(19);
        for (int i = 0; i < tables; ++i) {
            s.Rec(ColumnDefinition, {"0E", "1", "20", "34", "0", "2880", "4880", "0"});
            s.Rec(TableRow, {"1", "0", "0", "0000", "0"});
            s.Rec(TableCell, {"1", "1", "1", "0", "0", "2", "0"}).Text("cell text");
        }
        return s.bytes();
    };
    const double small = Seconds(stream(2000));
    const double large = Seconds(stream(20000));
    std::printf("2000 table starts %.3f s, 20000 %.3f s\n", small, large);
    EXPECT_LT(large, 30 * small + 0.1);
}

// One table of many rows, each with a cell spanning two rows: every cell looked through the
// spans of all rows before.
TEST(Wp6WriterScale, SpanningCellsCostTheSameInEveryRow) {
    auto stream = [](int rows) {
        Stream s;
        s.Source(19);
        s.Rec(ColumnDefinition, {"0E", "2", "20", "34", "0", "34", "48", "0", "2880", "4880", "0",
                                 "4880", "6880", "0"});
        for (int r = 0; r < rows; ++r) {
            s.Rec(TableRow, {"2", "0", "0", "0000", "0000", "0"});
            s.Rec(TableCell, {"1", "1", "2", "0", "0", "2", "0"}).Text("a").Rec(ColumnBreak);
            s.Rec(TableCell, {"2", "1", "1", "0", "0", "2", "0"}).Text("b").Rec(ColumnBreak);
        }
        s.Rec(ColumnsEnd);
        return s.bytes();
    };
    const double small = Seconds(stream(2000));
    const double large = Seconds(stream(20000));
    std::printf("2000 rows %.3f s, 20000 rows %.3f s\n", small, large);
    EXPECT_LT(large, 30 * small + 0.1);
}

// The peak resident memory of pvxhost writing the stream, in KB.
long PeakKb(const std::string& stream_file, const std::string& target) {
    const std::string program = hosttest::Pvxhost();
    std::vector<std::string> args = {program, "to", "PVX48T", stream_file, target};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return usage.ru_maxrss;
}

// Notes of 1 KB each: the packets they become wait in a queue that spills, not in memory.
TEST(Wp6WriterScale, NotePacketsDoNotStayInMemory) {
    testfilter::TempDir dir;
    auto notes = [](int n) {
        Stream s;
        s.Source(19);
        const std::string text(1000, 'n');
        for (int i = 0; i < n; ++i)
            s.Text("a").Rec(FootnoteBegin, {"00", "00", "01"}).Text(text).Rec(FootnoteEnd).Par();
        return s.bytes();
    };
    testfilter::WriteFile(dir.File("small.int"), notes(1000));
    testfilter::WriteFile(dir.File("large.int"), notes(12000));
    const long small = PeakKb(dir.File("small.int"), dir.File("small.wpd"));
    const long large = PeakKb(dir.File("large.int"), dir.File("large.wpd"));
    std::printf("1 MB of notes: %ld KB, 12 MB of notes: %ld KB\n", small, large);
    // Every note is in the file.
    wp6wtest::Written w = wp6wtest::Convert(notes(3));
    EXPECT_EQ(w.OfType(0x08).size(), 3u);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers keep freed memory aside for a while: only a plain build measures it.
    EXPECT_LE(large, small + 3 * 1024);
#endif
}

}  // namespace
