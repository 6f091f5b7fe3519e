// The Excel reader against other programs' reading of the same workbooks: python3-xlrd for
// the cells of the binary sheet structure (excel/kvt_compare.py), LibreOffice's CSV export
// and catdoc's xls2csv for the display texts, LibreOffice again for the tabbed text on its
// way through PVX19T. Workbooks come from the test generator, from gnumeric (ssconvert from
// CSV, and from python3-xlwt's BIFF8 for formats, dates and the 1904 system) and from the
// corpus. Every cross-check skips visibly when its program is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "biff_writer.h"
#include "excel_support.h"
#include "host_process.h"
#include "libreoffice.h"

namespace {

namespace fs = std::filesystem;
using biff::Sheet;
using exceltest::ReadFile;
using exceltest::TempDir;
using exceltest::WriteFile;
using hosttest::Outcome;

const char kCsvAsShown[] =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1";

std::string Base(const std::string& path) {
    return fs::path(path).stem().string();
}

// PVX21F through pvxhost, as a user runs it.
Outcome FromRun(const std::string& book, const std::string& out,
                const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"from", "PVX21F", book, out};
    for (const std::string& o : options) {
        args.push_back("-o");
        args.push_back(o);
    }
    return hosttest::RunProgram(hosttest::Pvxhost(), args);
}

std::string Pvxdump() {
    return hosttest::BinDir() + "/pvxdump";
}

// The binary sheet structure of each workbook against xlrd: no difference.
void ExpectXlrdAgrees(const std::vector<std::string>& books, const TempDir& dir) {
    for (const std::string& book : books) {
        const std::string kvt = dir.File(Base(book) + ".kvt");
        Outcome run = FromRun(book, kvt, {"/V4v"});
        // Workbooks of code pages the intermediate format does not carry warn.
        EXPECT_TRUE(run.status == 0 || run.status == 12) << book << ": " << run.err;
        Outcome compared = exceltest::RunPython({exceltest::Comparer(), book, kvt});
        EXPECT_EQ(compared.status, 0) << book << ":\n" << compared.out << compared.err;
    }
}

// Display texts against LibreOffice's "as shown" CSV export, but for the differences the
// comparer lists with their reasons.
void ExpectLibreOfficeShowsTheSame(const std::vector<std::string>& books, const TempDir& dir) {
    const std::string csv = dir.File("csv");
    fs::create_directories(csv);
    lotest::ConvertAll(books, kCsvAsShown, csv, dir.File("profile"));
    for (const std::string& book : books) {
        const std::string kvt = dir.File(Base(book) + ".kvt");
        if (!fs::exists(kvt)) FromRun(book, kvt, {"/V4v"});
        Outcome compared = exceltest::RunPython({exceltest::Comparer(), "--shown", csv, book, kvt});
        EXPECT_EQ(compared.status, 0) << book << ":\n" << compared.out << compared.err;
    }
}

// Each run of blanks as one blank; the RTF writer keeps runs of blanks as fixed-width spaces
// (U+2006 in LibreOffice's UTF-8).
std::string OneBlank(std::string text) {
    for (size_t at; (at = text.find("\xE2\x80\x86")) != std::string::npos;)
        text.replace(at, 3, " ");
    std::string out;
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// --- Generated workbooks ------------------------------------------------------------------

// A worksheet with every cell record of its level, numbers under formats, a date system.
std::string GeneratedBook(int level, bool date_1904) {
    Sheet s(level);
    const char* formats[] = {"General", "0.00", "#,##0",        "0%",       "m/d/yy",
                             "h:mm:ss", "@",    "d\\-mmm\\-yy", "0.00E+00", "\"$\"#,##0.00"};
    // The workbook's formats: in a BIFF5 workbook's globals, ahead of the cells elsewhere.
    s.Bof().CodePage(level == 5 ? 1252 : 0x8001).DateMode(date_1904 ? 1 : 0);
    for (int i = 0; i < 10; ++i)
        s.Format(formats[i], level == 5 ? 164 + i : -1);
    if (level != 2) {
        s.Xf(0, 0);
        for (int f = 0; f < 10; ++f)
            s.Xf(0, level == 5 ? 164 + f : f);
    }
    if (level == 5) s.BoundSheet("Cells").BoundSheet("More").Eof().SheetBof();
    s.Dimensions(0, 40, 0, 12);
    if (level == 2) {
        for (int f = 0; f < 10; ++f) {
            s.Label2(f, 0, formats[f]);
            s.Integer2(f, 1, 1234 + f, {f, 0, 0});
            s.Number2(f, 2, -1234.5678 * (f + 1), {f, 0, 2});
            s.Number2(f, 3, 36526.25 + f, {f, 0, 3});
            s.Formula2(f, 4, biff::ResultNumber(0.125 * f), {f, 0, 0});
        }
        s.Label2(11, 0, "caf\xE9 au lait").Formula2(11, 1, biff::ResultText(), {}, "text");
        s.String("text");
        s.Formula2(11, 2, biff::ResultBoolean(true));
        return s.Eof().Bytes();
    }
    for (int f = 0; f < 10; ++f) {
        const int xf = f + 1;
        s.Label(f, 0, formats[f], xf);
        s.Number(f, 1, 1234.5678 * (f % 2 == 0 ? 1 : -1), xf);
        s.Rk(f, 2, biff::RkInteger(61 + 1000 * f), xf);
        s.Rk(f, 3, biff::RkDouble(0.75, true), xf);
        // MULRK and MULBLANK are records of BIFF5.
        if (level == 5) s.MulRk(f, 4, {{xf, biff::RkInteger(-3)}, {xf, biff::RkDouble(1e10)}});
        s.Formula(f, 6, biff::ResultNumber(1.0 / 3), xf);
    }
    s.Label(11, 0, "caf\xE9").Label(11, 1, "1.5").Label(11, 2, "00123");
    s.Formula(12, 0, biff::ResultText(), 0, "from a STRING").String("from a STRING");
    s.Formula(12, 1, biff::ResultError(7));
    s.Blank(13, 0, 0);
    if (level == 5) s.MulBlank(13, 1, {0, 1, 2});
    s.Eof();
    if (level == 5) s.SheetBof().Label(0, 0, "second sheet").Number(1, 1, 2.5).Eof();
    return s.Bytes();
}

TEST(ExcelOracles, GeneratedWorkbooksAgreeWithXlrd) {
    if (!exceltest::HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
    TempDir dir;
    std::vector<std::string> books;
    for (int level : {2, 3, 4, 5}) {
        for (bool date_1904 : {false, true}) {
            const std::string name =
                dir.File("gen" + std::to_string(level) + (date_1904 ? "_1904" : "") + ".xls");
            WriteFile(name, GeneratedBook(level, date_1904));
            books.push_back(name);
        }
    }
    ExpectXlrdAgrees(books, dir);
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    ExpectLibreOfficeShowsTheSame(books, dir);
}

// --- gnumeric's workbooks -----------------------------------------------------------------

std::string Ssconvert(const TempDir& dir, const std::string& name, const std::string& source) {
    std::string out = dir.File(name);
    Outcome made = hosttest::RunProgram("/usr/bin/ssconvert",
                                        {"-T", "Gnumeric_Excel:excel_biff7", source, out});
    EXPECT_EQ(made.status, 0) << made.err;
    return out;
}

TEST(ExcelOracles, GnumericWorkbooksFromCsv) {
    if (!exceltest::HaveSsconvert()) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    TempDir dir;
    WriteFile(dir.File("small.csv"), "Name,Qty,Price\nApple,3,1.25\nPear,10,0.5\n");
    std::string rows = "Row,Text,Value,Date\n";
    for (int i = 1; i < 300; ++i) {
        rows += std::to_string(i) + ",item " + std::to_string(i) + "," + std::to_string(i * 1.5) +
                ",2024-01-" + std::to_string(1 + i % 28) + "\n";
    }
    WriteFile(dir.File("rows.csv"), rows);
    // 3 x 3 cells: the "Book" stream lies in the mini-stream; 300 rows: on a sector chain.
    const std::vector<std::string> books = {Ssconvert(dir, "small.xls", dir.File("small.csv")),
                                            Ssconvert(dir, "rows.xls", dir.File("rows.csv"))};
    const Outcome small_book =
        hosttest::RunProgram(hosttest::BinDir() + "/cfbcat", {books[0], "Book"});
    const Outcome large_book =
        hosttest::RunProgram(hosttest::BinDir() + "/cfbcat", {books[1], "Book"});
    EXPECT_LT(small_book.out.size(), 4096u);  // in the mini-stream
    EXPECT_GT(large_book.out.size(), 4096u);  // on a chain of sectors
    for (const std::string& book : books) {
        const std::string out = dir.File(Base(book) + ".int");
        Outcome run = FromRun(book, out);
        EXPECT_EQ(run.status, 0) << book << ": " << run.err;
        Outcome check = hosttest::RunProgram(Pvxdump(), {"--check", out});
        EXPECT_EQ(check.status, 0) << book << ":\n" << check.out << check.err;
    }
    exceltest::Converted small = exceltest::ConvertFile(books[0]);
    EXPECT_EQ(small.text, "Name\tQty\tPrice\nApple31.25\nPear100.5\n");
    exceltest::Converted large = exceltest::ConvertFile(books[1]);
    EXPECT_EQ(std::count(large.text.begin(), large.text.end(), '\n'), 300);
    if (!exceltest::HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
    ExpectXlrdAgrees(books, dir);
}

TEST(ExcelOracles, XlwtFormatsDatesAnd1904ThroughGnumeric) {
    if (!exceltest::HaveXlwt()) GTEST_SKIP() << "python3-xlwt or python3-xlrd is not installed";
    if (!exceltest::HaveSsconvert()) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    TempDir dir;
    std::vector<std::string> books;
    for (bool date_1904 : {false, true}) {
        const std::string biff8 = dir.File(date_1904 ? "xlwt_1904.biff8" : "xlwt.biff8");
        std::vector<std::string> args = {VORLIN_EXCEL_TEST_DIR "/xlwt_book.py", biff8};
        if (date_1904) args.push_back("--1904");
        Outcome made = exceltest::RunPython(args);
        ASSERT_EQ(made.status, 0) << made.err;
        books.push_back(Ssconvert(dir, date_1904 ? "xlwt_1904.xls" : "xlwt.xls", biff8));
    }
    ExpectXlrdAgrees(books, dir);
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    ExpectLibreOfficeShowsTheSame(books, dir);
}

// --- Formulas and tables -----------------------------------------------------------------

// The formula streams of workbooks that gnumeric wrote (from python3-xlwt's formulas, and
// from CSV) against the formulas LibreOffice reads from the same files
// (excel/formula_compare.py): references, their relative flags and the functions.
TEST(ExcelOracles, FormulaStreamsAgreeWithLibreOffice) {
    if (!exceltest::HaveXlwt()) GTEST_SKIP() << "python3-xlwt or python3-xlrd is not installed";
    if (!exceltest::HaveSsconvert()) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string comparer = VORLIN_EXCEL_TEST_DIR "/formula_compare.py";
    TempDir dir;
    Outcome made = exceltest::RunPython({comparer, "make", dir.File("xlwt.biff8")});
    ASSERT_EQ(made.status, 0) << made.err;
    // xlwt stores no results: gnumeric computes them, else the cells hold none.
    const std::string xlwt = dir.File("xlwt.xls");
    made = hosttest::RunProgram(
        "/usr/bin/ssconvert",
        {"--recalc", "-T", "Gnumeric_Excel:excel_biff7", dir.File("xlwt.biff8"), xlwt});
    ASSERT_EQ(made.status, 0) << made.err;
    WriteFile(dir.File("csv.csv"),
              "1,2,3\n4,5,6\n7,8,9\n"
              "\"=SUM(A1:B2)\",\"=CHOOSE(2,A1,B1,C1)\",\"=IF(A1>1,B2,C3)\"\n"
              "\"=AVERAGE(A1:C2)*$A$1\",\"=MAX(A$1:B3,C1)\",\"=ROUND(SUM(A1,B2)/7,2)\"\n");
    const std::vector<std::string> books = {xlwt, Ssconvert(dir, "csv.xls", dir.File("csv.csv"))};
    const std::string ods = dir.File("ods");
    fs::create_directories(ods);
    lotest::ConvertAll(books, "ods", ods, dir.File("profile"));
    for (const std::string& book : books) {
        const std::string kvt = dir.File(Base(book) + ".kvt");
        Outcome run = FromRun(book, kvt, {"/V4v"});
        EXPECT_EQ(run.status, 0) << book << ": " << run.err;
        Outcome compared =
            exceltest::RunPython({comparer, book, kvt, ods + "/" + Base(book) + ".ods"});
        EXPECT_EQ(compared.status, 0) << book << ":\n" << compared.out << compared.err;
    }
}

// A table (version code "c") with bold and italic cells and a page header, on through PVX19T:
// LibreOffice reads one table of the cells with their runs, and the header's text.
TEST(ExcelOracles, TableThroughRtfOpensInLibreOffice) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    Sheet s(5);
    s.Bof().BoundSheet("Sheet1").Eof().SheetBof();
    s.Font(200, "Arial").Font(200, "Arial", 1).Font(200, "Arial", 2).Font(200, "Arial");
    s.Font(200, "Arial", 3);
    s.Xf(0, 0).Xf(1, 0).Xf(2, 0).Xf(5, 0);  // fonts 0, 1, 2 and (4 being skipped) 5
    s.Header("&LQuarterly report&RPage &P").Dimensions(0, 3, 0, 3);
    s.Label(0, 0, "Name").Label(0, 1, "Bolded", 1).Label(0, 2, "Slanted", 2);
    s.Label(1, 0, "Apple").Number(1, 1, 3).Label(1, 2, "Both", 3);
    s.Label(2, 0, "Pear").Number(2, 1, 10).Number(2, 2, 0.5).Eof();
    TempDir dir;
    WriteFile(dir.File("table.xls"), s.Bytes());
    Outcome from = FromRun(dir.File("table.xls"), dir.File("table.int"), {"/Vc"});
    ASSERT_EQ(from.status, 0) << from.err;
    Outcome to = hosttest::RunProgram(
        hosttest::Pvxhost(), {"to", "PVX19T", dir.File("table.int"), dir.File("table.rtf")});
    ASSERT_EQ(to.status, 0) << to.err;
    lotest::ConvertAll({dir.File("table.rtf")}, "html", dir.File("html"), dir.File("profile"));
    const std::string html = ReadFile(dir.File("html/table.html"));
    const std::vector<std::string> tables = lotest::Elements(html, "<table", "</table>");
    ASSERT_EQ(tables.size(), 1u) << html;
    std::vector<std::string> cells;
    for (const std::string& td : lotest::Elements(tables[0], "<td", "</td>"))
        cells.push_back(lotest::PlainText("<td" + td));
    EXPECT_EQ(cells, (std::vector<std::string>{"Name", "Bolded", "Slanted", "Apple", "3", "Both",
                                               "Pear", "10", "0.5"}));
    std::map<std::string, lotest::Word> words;
    for (const lotest::Word& w : lotest::WordsOfHtml(tables[0]))
        words[w.text] = w;
    EXPECT_TRUE(words["Bolded"].bold && !words["Bolded"].italic);
    EXPECT_TRUE(words["Slanted"].italic && !words["Slanted"].bold);
    EXPECT_TRUE(words["Both"].bold && words["Both"].italic);
    EXPECT_FALSE(words["Name"].bold || words["Name"].italic);
    const std::vector<std::string> header =
        lotest::Elements(html, "<div title=\"header\"", "</div>");
    ASSERT_EQ(header.size(), 1u) << html;
    const std::string text = lotest::PlainText(header[0]);
    EXPECT_NE(text.find("Quarterly report"), std::string::npos) << text;
    EXPECT_NE(text.find("Page"), std::string::npos) << text;
}

// --- The corpus ---------------------------------------------------------------------------

TEST(ExcelOracles, CorpusWorkbooks) {
    const std::vector<std::string> books = exceltest::CorpusWorkbooks();
    if (books.empty()) GTEST_SKIP() << "no workbooks under " << exceltest::CorpusDir();
    TempDir dir;
    for (const std::string& book : books) {
        exceltest::Converted text = exceltest::ConvertFile(book);
        // Workbooks of code pages the intermediate format does not carry warn.
        EXPECT_TRUE(text.result == 0 || text.result == 12) << book << ": " << text.result;
        EXPECT_TRUE(text.problems.empty()) << book << ": " << text.problems.front();
        exceltest::Converted binary = exceltest::ConvertFile(book, {"/V4v"});
        EXPECT_EQ(binary.result, text.result) << book;
        exceltest::Structure s = exceltest::ReadStructure(binary.bytes);
        EXPECT_TRUE(s.valid) << book << ": " << s.error;
        if (Base(book) == "Test95J") {
            EXPECT_EQ(text.result, 12);
            EXPECT_EQ(text.warnings,
                      std::vector<std::string>{
                          "characters with no code page in the intermediate format were left out"});
        }
    }
    if (!exceltest::HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
    ExpectXlrdAgrees(books, dir);
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    ExpectLibreOfficeShowsTheSame(books, dir);
}

// catdoc's reading of the labels of BIFF5 workbooks: each row's texts, in the order xls2csv
// writes the rows (it leaves empty rows out).
TEST(ExcelOracles, Biff5LabelsAsXls2csvReadsThem) {
    if (!exceltest::HaveXls2csv()) GTEST_SKIP() << "catdoc (xls2csv) is not installed";
    std::vector<std::string> books;
    for (const std::string& book : exceltest::CorpusWorkbooks()) {
        if (ReadFile(book).rfind("\xD0\xCF\x11\xE0", 0) == 0) books.push_back(book);
    }
    if (books.empty()) GTEST_SKIP() << "no BIFF5 workbooks under " << exceltest::CorpusDir();
    int compared = 0;
    for (const std::string& book : books) {
        Outcome csv =
            hosttest::RunProgram("/usr/bin/xls2csv", {"-q", "0", "-c", "\t", "-d", "cp1252", book});
        if (csv.status != 0 || csv.out.empty()) continue;  // code pages catdoc has no table for
        const exceltest::Converted converted = exceltest::ConvertFile(book, {"/V4v"});
        const exceltest::Structure s = exceltest::ReadStructure(converted.bytes);
        // Texts of a code page other than the Windows set are compared where they are ASCII.
        const bool windows_set = converted.warnings.empty();
        const std::vector<std::string> sheets = Split(csv.out, '\f');
        for (size_t i = 0; i < s.sheets.size() && i < sheets.size(); ++i) {
            std::map<int, std::map<int, std::string>> labels;
            for (const exceltest::Cell& c : s.sheets[i].cells) {
                // Texts carry no format text, numbers shown as text do.
                const bool label = c.kind == 2 && c.format_length == 0;
                bool comparable =
                    !c.text.empty() && c.text.find_first_of("\r\n\t") == std::string::npos;
                for (char ch : c.text)
                    comparable = comparable && (windows_set || (ch & 0x80) == 0);
                if (label && comparable) labels[c.row][c.column] = c.text;
            }
            const std::vector<std::string> lines = Split(sheets[i], '\n');
            size_t line = 0;
            for (const auto& [row, cells] : labels) {
                size_t at = line;
                bool found = false;
                for (; at < lines.size() && !found; ++at) {
                    const std::vector<std::string> fields = Split(lines[at], '\t');
                    found = true;
                    for (const auto& [column, text] : cells) {
                        const std::string theirs = static_cast<size_t>(column) < fields.size()
                                                       ? fields[static_cast<size_t>(column)]
                                                       : "";
                        // A format's literal texts may stand around the label.
                        if (theirs.empty() || text.find(theirs) == std::string::npos) found = false;
                    }
                }
                EXPECT_TRUE(found)
                    << book << " sheet " << i << " row " << row << ": " << cells.begin()->second;
                if (found) line = at;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// The tabbed text of each workbook through PVX19T opens in LibreOffice with each row's texts
// on one line, in column order.
TEST(ExcelOracles, TabbedTextOpensInLibreOfficeRowByRow) {
    const std::vector<std::string> books = exceltest::CorpusWorkbooks();
    if (books.empty()) GTEST_SKIP() << "no workbooks under " << exceltest::CorpusDir();
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    std::vector<std::string> rtfs;
    for (const std::string& book : books) {
        const std::string rtf = dir.File(Base(book) + ".rtf");
        const int status = FromRun(book, dir.File("book.int")).status;
        ASSERT_TRUE(status == 0 || status == 12) << book << ": " << status;
        Outcome to =
            hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX19T", dir.File("book.int"), rtf});
        ASSERT_EQ(to.status, 0) << book << ": " << to.err;
        rtfs.push_back(rtf);
    }
    lotest::ConvertAll(rtfs, "txt:Text (encoded):UTF8", dir.File("txt"), dir.File("profile"));
    int total = 0;
    for (const std::string& book : books) {
        exceltest::Structure s =
            exceltest::ReadStructure(exceltest::ConvertFile(book, {"/V4v"}).bytes);
        const std::vector<std::string> lines =
            Split(OneBlank(ReadFile(dir.File("txt/" + Base(book) + ".txt"))), '\n');
        size_t line = 0;
        int rows = 0;
        for (const exceltest::SheetGroup& g : s.sheets) {
            std::map<int, std::vector<std::string>> by_row;
            for (const exceltest::Cell& c : g.cells) {
                // ASCII texts without line breaks of their own, without the blanks around
                // them (the RTF writer keeps a run of blanks as fixed-width spaces).
                const size_t first = c.text.find_first_not_of(' ');
                if (first == std::string::npos) continue;
                const std::string text =
                    c.text.substr(first, c.text.find_last_not_of(' ') - first + 1);
                bool plain = true;
                for (char ch : text)
                    plain = plain && ch >= 0x20 && ch < 0x7F;
                if (plain) by_row[c.row].push_back(OneBlank(text));
            }
            for (const auto& [row, texts] : by_row) {
                bool found = false;
                for (; line < lines.size() && !found; ++line) {
                    size_t at = 0;
                    found = true;
                    for (const std::string& t : texts) {
                        at = lines[line].find(t, at);
                        if (at == std::string::npos) {
                            found = false;
                            break;
                        }
                        at += t.size();
                    }
                }
                EXPECT_TRUE(found) << book << " row " << row << ": " << texts.front();
                ++rows;
            }
        }
        total += rows;
    }
    EXPECT_GT(total, 500);
}

}  // namespace
