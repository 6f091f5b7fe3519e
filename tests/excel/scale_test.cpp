// A large workbook: time linear in its size, and peak memory that does not grow with it.
#include <gtest/gtest.h>

#include <string>

#include "biff_writer.h"
#include "excel_support.h"
#include "host_process.h"

namespace {

using biff::Sheet;

// A BIFF5 workbook of rows x 20 cells: texts, numbers, RK values and dates under formats.
std::string Workbook(int rows) {
    Sheet s(5);
    s.Bof().CodePage(1252).Format("0.00", 164).Format("m/d/yy", 165).Xf(0, 0).Xf(0, 164).Xf(0, 165);
    s.BoundSheet("Rows").Eof().SheetBof().Dimensions(0, rows, 0, 20);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 20; c += 4) {
            s.Label(r, c, "row " + std::to_string(r) + " column " + std::to_string(c));
            s.Number(r, c + 1, r * 1.25 + c, 1);
            s.Rk(r, c + 2, biff::RkInteger(r * 20 + c));
            s.Number(r, c + 3, 36526 + r % 1000, 2);
        }
    }
    return s.Eof().Bytes();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRuns = 2;
#else
constexpr int kRuns = 5;
#endif

struct Timing {
    double seconds = 0;
    long memory_kb = 0;
};

// The best of three runs of each mode, the workbook in a compound file as Excel writes it.
Timing Convert(const exceltest::TempDir& dir, int rows, const std::string& option) {
    const std::string stream = dir.File("book" + std::to_string(rows) + ".stream");
    const std::string book = dir.File("book" + std::to_string(rows) + ".xls");
    if (!testfiles::Exists(book)) {
        exceltest::WriteFile(stream, Workbook(rows));
        hosttest::Outcome made =
            hosttest::RunProgram(hosttest::BinDir() + "/cfbwrite", {book, "Book", stream});
        EXPECT_EQ(made.status, 0) << made.err;
    }
    Timing best{1e9, 0};
    for (int i = 0; i < kRuns; ++i) {
        std::vector<std::string> args = {"from", "PVX21F", book, dir.File("out")};
        if (!option.empty()) args.insert(args.end(), {"-o", option});
        exceltest::Measured m = exceltest::RunMeasured(hosttest::Pvxhost(), args);
        EXPECT_EQ(m.status, 0) << rows << " rows " << option;
        // Processor time: the clock's would grow with whatever else the machine runs.
        best.seconds = std::min(best.seconds, m.cpu_seconds);
        best.memory_kb = std::max(best.memory_kb, m.max_rss_kb);
    }
    return best;
}

TEST(ExcelScale, SixteenThousandRowsInLinearTimeAndFlatMemory) {
    exceltest::TempDir dir;
    for (const std::string option : {"", "/V4v"}) {
        const Timing small = Convert(dir, 1024, option);
        const Timing large = Convert(dir, 16384, option);
        const double ratio = large.seconds / std::max(small.seconds, 1e-3);
        std::printf(
            "mode %s: 1024 rows %.3f s cpu %ld KB, 16384 rows %.3f s cpu %ld KB, ratio %.1f\n",
            option.empty() ? "0" : "4", small.seconds, small.memory_kb, large.seconds,
            large.memory_kb, ratio);
        // 16 times the cells: about 16 times the time (a cost per cell that grew with the
        // sheet would give 256), with room for a machine busy with other work (its caches).
        EXPECT_LT(ratio, 40.0) << option;
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers keep freed memory aside for a while: only a plain build measures it.
        EXPECT_LE(large.memory_kb, small.memory_kb + 1024) << option;
#endif
    }
}

}  // namespace
