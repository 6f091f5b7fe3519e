// Running the Excel reader on workbooks inside real "from" runs, reading the binary sheet
// structure it writes, and the programs the cross-checks compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_process.h"
#include "stream_parser.h"
#include "test_files.h"

namespace exceltest {

using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

struct Converted {
    int result = -1;
    bool written = false;  // the intermediate file exists
    std::string bytes;
    // Tabbed text: the stream as text, each record as <Name p1,p2,...> (TabStopTable as
    // <TabStopTable kinds positions>, its stops as kind letter and twips).
    std::string rendered;
    // The cells' lines only: text, AdvanceToNextStop as "\t", HardReturn as "\n",
    // HardPageBreak as "\f"; every other record dropped.
    std::string text;
    std::vector<std::string> problems;  // pvxdump's checker on a tabbed-text stream
    std::vector<std::string> warnings;  // the run's warning reasons
};

// The workbook's bytes converted (written as book.xls in a fresh directory); options such
// as "/V4v" for the binary sheet structure.
Converted Convert(const std::string& workbook, const std::vector<std::string>& options = {});
// A workbook on disk, read in place.
Converted ConvertFile(const std::string& path, const std::vector<std::string>& options = {});

// The binary sheet structure, read back.
struct Cell {
    int row = 0, column = 0;
    int attributes = 0;
    int red = 0, green = 0, blue = 0;
    int borders = 0;  // first border byte << 8 | second
    int alignment = 0;
    int font = 0, size = 0;
    std::string text;
    uint8_t colours[7][4] = {};  // font, pattern background, pattern foreground, borders (4)
    int shading = 0, fill_pattern = 0;
    int kind = 0;
    double value = 0;
    int font_flags = 0;
    int format_length = 0;  // with its NUL
    std::string format;
    int formula_length = 0;
    std::string formula;  // the formula stream's bytes
};

struct Page {
    int left = 0, right = 0, top = 0, bottom = 0, page_value = 0, landscape = 0;
    int default_width = 0;
    std::vector<std::pair<int, int>> widths;  // columns other than the default
};

struct SheetGroup {
    Page page;
    int range[4] = {};  // first column, first row, last column, last row
    std::vector<std::string> font_names;
    std::vector<Cell> cells;
    bool ended = false;
};

struct Structure {
    bool valid = false;
    std::string error;
    int sheet_count = 0;
    std::vector<SheetGroup> sheets;
    bool ended = false;  // the end-of-file record is last
};

Structure ReadStructure(const std::string& bytes);

// A program run to its end, its time and its peak memory.
struct Measured {
    int status = -1;
    double seconds = 0;      // on the clock
    double cpu_seconds = 0;  // of the processor (user and system), which load does not stretch
    long max_rss_kb = 0;
};
Measured RunMeasured(const std::string& program, const std::vector<std::string>& args);

// The sample corpus: VORLIN_CORPUS_DIR from the environment, else ../shared/corpus beside
// the source tree.
std::string CorpusDir();
// Every .xls file below it.
std::vector<std::string> CorpusWorkbooks();

// The programs compared with.
bool HaveXlrd();         // /usr/bin/python3 with python3-xlrd
bool HaveXlwt();         // and python3-xlwt
bool HaveSsconvert();    // gnumeric
bool HaveXls2csv();      // catdoc
std::string Comparer();  // tests/excel/kvt_compare.py
hosttest::Outcome RunPython(const std::vector<std::string>& args);

}  // namespace exceltest
