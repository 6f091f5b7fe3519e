// Whole workbooks through the Excel reader, each inside a real "from" run: the BOF check and
// its refusals, every kind of cell record, cell formats, borders and colours, code pages,
// tabbed text and the binary sheet structure, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "biff_writer.h"
#include "excel_support.h"

namespace {

using biff::Sheet;
using exceltest::Cell;
using exceltest::Converted;
using exceltest::Structure;

// Option that makes a conversion write the binary sheet structure, which ReadStructure parses.
// Conversions without it are checked through their tabbed text instead.
const std::vector<std::string> kBinary = {"/V4v"};

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Matches a part of the wording, so a test can look for a telling word or limit such as "2079"
// without repeating the whole message.
bool HasWarning(const Converted& c, const std::string& part) {
    for (const std::string& w : c.warnings) {
        if (Contains(w, part)) return true;
    }
    return false;
}

// A worksheet of the level with the given records between its BOF and EOF.
Sheet Worksheet(int level) {
    // At level 5 the sheet cannot come first: a globals part with one BOUNDSHEET precedes it, and
    // the sheet's own BOF follows the globals' EOF. Records a caller adds therefore land in the
    // sheet, not in the globals. The caller must end the sheet with Eof() before taking the bytes.
    Sheet s(level);
    s.Bof();
    if (level == 5) {
        s.BoundSheet("Sheet1").Eof().SheetBof();
    }
    return s;
}

// Converts a workbook to the binary structure and parses it back. The checks are EXPECT ones
// because ASSERT macros need a function returning void, so a structure that failed to parse is
// still returned, and callers test for missing sheets and cells themselves.
Structure Binary(const std::string& book, int expected_result = 0) {
    Converted c = exceltest::Convert(book, kBinary);
    EXPECT_EQ(c.result, expected_result);
    Structure s = exceltest::ReadStructure(c.bytes);
    EXPECT_TRUE(s.valid) << s.error;
    return s;
}

// The pointer leads into the structure passed in, so that structure must be held in a variable
// while the cell is used. A sheet index out of range and a cell that was not written both give
// null, which is why callers assert before reading fields. If two cells share a position, the
// first is returned.
const Cell* At(const Structure& s, int row, int column, size_t sheet = 0) {
    if (sheet >= s.sheets.size()) return nullptr;
    for (const Cell& c : s.sheets[sheet].cells) {
        if (c.row == row && c.column == column) return &c;
    }
    return nullptr;
}

// --- The first record -------------------------------------------------------------------

TEST(ExcelReader, RefusesWhatIsNoBiff2To5Worksheet) {
    // The order of the entries matters: the password warning at the end of the test is checked
    // with cases[8]. A new entry belongs behind that one, or the index has to move with it.
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"a BIFF5 worksheet BOF",
         biff::Record(0x809, biff::U16(0x500) + biff::U16(0x10) + biff::U32(0)) +
             biff::Record(0x0A, ""),
         9},
        {"a BIFF3 BOF whose version's low byte is 1",
         biff::Record(0x209, biff::U16(1) + biff::U16(0x10) + biff::U16(0)), 9},
        {"a BIFF4 chart", biff::Record(0x409, biff::U16(0) + biff::U16(0x20) + biff::U16(0)), 9},
        {"a BIFF8 workbook", biff::Record(0x809, biff::U16(0x600) + biff::U16(5) + biff::U32(0)),
         9},
        {"a BOF of length 10",
         biff::Record(0x209, biff::U16(0) + biff::U16(0x10) + std::string(6, '\0')), 9},
        {"text", "Name,Qty\nApple,3\n", 9},
        {"a cut BOF", biff::Record(0x009, biff::U16(7) + biff::U16(0x10)).substr(0, 6), 9},
        {"nothing", "", 9},
        {"a password", Sheet(4).Bof().FilePass().Label(0, 0, "secret").Eof().Bytes(), 15},
        {"a password after a cell", Worksheet(5).Label(0, 0, "secret").FilePass().Eof().Bytes(),
         15},
    };
    // A refusal must leave no output file. This also holds for the last case, where the password
    // record turns up only after a label.
    for (const Case& c : cases) {
        Converted out = exceltest::Convert(c.bytes);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_FALSE(out.written) << c.what << ": an intermediate file was left";
    }
    // A path that cannot be opened gives result 1, apart from the 9 of unusable content and the 15
    // of a password.
    Converted missing = exceltest::ConvertFile("/nonexistent/book.xls");
    EXPECT_EQ(missing.result, 1);
    EXPECT_FALSE(missing.written);
    EXPECT_TRUE(HasWarning(exceltest::Convert(cases[8].bytes), "password"));
}

// Level 5 passes here because Worksheet() opens it with a globals part; the same level opening
// straight with a sheet BOF is among the refused cases.
TEST(ExcelReader, AcceptsEachLevelsFirstRecord) {
    for (int level : {2, 3, 4, 5}) {
        Converted out = exceltest::Convert(Worksheet(level).Label(0, 0, "hello").Eof().Bytes());
        EXPECT_EQ(out.result, 0) << level;
        EXPECT_EQ(out.text, "hello\n") << level;
        // The message after the macro is evaluated only when the check fails, so front() is not
        // called on an empty list. The same pattern recurs in the later tests.
        EXPECT_TRUE(out.problems.empty()) << level << ": " << out.problems.front();
    }
}

// Every output holds one sheet: a workbook without cells gives one cell holding a blank.
TEST(ExcelReader, BofAndEofAloneGiveOneBlankCell) {
    for (int level : {2, 4, 5}) {
        const std::string book = Worksheet(level).Eof().Bytes();
        Converted text = exceltest::Convert(book);
        EXPECT_EQ(text.result, 0);
        EXPECT_EQ(text.text, " \n") << level;
        // With no FONT record in the book, Arial still has to appear in the font table.
        EXPECT_TRUE(Contains(text.rendered, "<FontTable 1,3,00,0,Arial,00>")) << text.rendered;
        Structure s = Binary(book);
        EXPECT_EQ(s.sheet_count, 1);
        ASSERT_EQ(s.sheets.size(), 1u);
        const exceltest::SheetGroup& g = s.sheets[0];
        EXPECT_TRUE(g.ended);
        EXPECT_EQ(g.font_names, std::vector<std::string>{"Arial"});
        EXPECT_EQ(std::vector<int>(g.range, g.range + 4), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(g.page.left, 576);
        EXPECT_EQ(g.page.right, 10944);
        EXPECT_EQ(g.page.top, 288);
        EXPECT_EQ(g.page.page_value, 16104);
        // This default column width, with the left edge of 576, yields the column positions in the
        // tabbed text tests: column 1 starts at 576 + 1296 = 1872.
        EXPECT_EQ(g.page.default_width, 1296);
        EXPECT_TRUE(g.page.widths.empty());
        ASSERT_EQ(g.cells.size(), 1u);
        const Cell& c = g.cells[0];
        EXPECT_EQ(c.text, " ");
        EXPECT_EQ(c.row, 0);
        EXPECT_EQ(c.column, 0);
        EXPECT_EQ(c.kind, 0);
        EXPECT_EQ(c.value, 0);
        EXPECT_EQ(c.format_length, 0);
        EXPECT_EQ(c.size, 240);
    }
}

// --- Cell records -----------------------------------------------------------------------

struct Expected {
    // Rows and columns count from 0. The value is what the number holds before formatting, and 0
    // for texts.
    int row, column;
    const char* text;
    int kind;
    double value;
};

// Compares by position, so the order of the cells counts too. The size check is what proves that a
// record gave no cell: a test adds the record and leaves it out of the wanted list. A failed
// ASSERT leaves only this helper, and the calling test goes on. Values are compared exactly,
// without a tolerance.
void ExpectCells(const Structure& s, const std::vector<Expected>& want, const std::string& what) {
    ASSERT_EQ(s.sheets.size(), 1u) << what;
    const std::vector<Cell>& cells = s.sheets[0].cells;
    ASSERT_EQ(cells.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const Cell& c = cells[i];
        const Expected& w = want[i];
        EXPECT_EQ(c.row, w.row) << what << " cell " << i;
        EXPECT_EQ(c.column, w.column) << what << " cell " << i;
        EXPECT_EQ(c.text, w.text) << what << " cell " << i;
        EXPECT_EQ(c.kind, w.kind) << what << " cell " << i;
        EXPECT_EQ(c.value, w.value) << what << " cell " << i;
    }
}

// Level 5 is left out of the loop, which covers the older records in files of levels 2 to 4.
TEST(ExcelReader, Biff2CellRecords) {
    for (int level : {2, 3, 4}) {
        // The BIFF2 records with attribute bytes appear in later levels' files too.
        Sheet s(level);
        // The FORMAT records are numbered by their order, so the attribute {1, 0, 0} picks the
        // second one, "0.00", and 42 shows as "42.00". Cells without attributes fall back to
        // General.
        s.Bof()
            .Format("General")
            .Format("0.00")
            .Label2(0, 0, "Name")
            .Label2(0, 1, "")
            .Integer2(1, 0, 42)
            .Integer2(1, 1, 42, {1, 0, 0})
            .Number2(2, 0, 2.5)
            .Number2(2, 1, -2.5, {1, 0, 0})
            .Formula2(3, 0, biff::ResultNumber(7))
            .Formula2(3, 1, biff::ResultBoolean(true))
            .Add(0x01, biff::U16(4) + biff::U16(0) + std::string(3, '\0'))  // BIFF2 BLANK
            .Eof();
        // Nine cell records give six cells: the empty label, the boolean result and the blank
        // leave nothing behind.
        ExpectCells(Binary(s.Bytes()),
                    {{0, 0, "Name", 2, 0},
                     {1, 0, "42", 4, 42},
                     {1, 1, "42.00", 4, 42},
                     {2, 0, "2.5", 4, 2.5},
                     {2, 1, "-2.50", 4, -2.5},
                     {3, 0, "7", 4, 7}},
                    "BIFF" + std::to_string(level));
    }
}

TEST(ExcelReader, CellRecordsOfEachLevel) {
    for (int level : {3, 4, 5}) {
        Sheet s = Worksheet(level);
        // A BIFF5 format carries its own number, here 164, while at levels 3 and 4 its place in
        // the order of records is its number. The second XF below has to refer to it accordingly.
        if (level == 5)
            s.Format("0.00", 164);
        else
            s.Format("General").Format("0.00");
        // XF 0 is General and XF 1 is "0.00". The flag on an RK value means hundredths, so 1234 is
        // read as 12.34 and 150.0 as 1.5. The MULRK starts at column 2 and has an XF for each
        // value, so its third value, at column 4, shows as "3.00". The STRING record must directly
        // follow the formula whose text it holds.
        s.Xf(0, 0)
            .Xf(0, level == 5 ? 164 : 1)
            .Label(0, 0, "label")
            .Label(0, 1, "")
            .Number(1, 0, 3.25)
            .Number(1, 1, 3.25, 1)
            .Rk(2, 0, biff::RkInteger(-7))
            .Rk(2, 1, biff::RkInteger(1234, true))
            .Rk(2, 2, biff::RkDouble(0.5))
            .Rk(2, 3, biff::RkDouble(150.0, true))
            .MulRk(3, 2,
                   {{0, biff::RkInteger(1)}, {0, biff::RkInteger(2)}, {1, biff::RkInteger(3)}})
            .Formula(4, 0, biff::ResultNumber(2))
            .Formula(4, 1, biff::ResultText())
            .String("from a formula")
            .Formula(4, 2, biff::ResultBoolean(false))
            .Formula(4, 3, biff::ResultError(7))
            .Blank(5, 0, 0)
            .MulBlank(5, 1, {0, 0, 0})
            .Add(0x205, biff::U16(6) + biff::U16(0) + biff::U16(0) + biff::U8(1) + biff::U8(0))
            .Eof();
        // Empty labels, boolean and error results, the BOOLERR record and blanks without borders
        // give no cells, so row 5 and row 6 are absent and row 4 ends at column 1.
        ExpectCells(Binary(s.Bytes()),
                    {{0, 0, "label", 2, 0},
                     {1, 0, "3.25", 4, 3.25},
                     {1, 1, "3.25", 4, 3.25},
                     {2, 0, "-7", 4, -7},
                     {2, 1, "12.34", 4, 12.34},
                     {2, 2, "0.5", 4, 0.5},
                     {2, 3, "1.5", 4, 1.5},
                     {3, 2, "1", 4, 1},
                     {3, 3, "2", 4, 2},
                     {3, 4, "3.00", 4, 3},
                     {4, 0, "2", 4, 2},
                     {4, 1, "from a formula", 2, 0}},
                    "BIFF" + std::to_string(level));
    }
}

// Values that are no finite numbers show as "#NUM!", numbers as they are.
TEST(ExcelReader, ValuesThatAreNoNumbers) {
    Sheet s = Worksheet(5);
    s.Number(0, 0, std::numeric_limits<double>::infinity());
    s.Number(0, 1, -std::numeric_limits<double>::infinity());
    // A NaN written by hand, low half first: the exponent bits are all set and the fraction is not
    // zero. The three values stay number cells of kind 4 although they show as an error text.
    s.Add(0x203, biff::U16(0) + biff::U16(2) + biff::U16(0) + biff::U32(1) + biff::U32(0x7FF80000));
    s.Eof();
    const Structure out = Binary(s.Bytes());
    for (int column = 0; column < 3; ++column) {
        const Cell* c = At(out, 0, column);
        ASSERT_NE(c, nullptr) << column;
        EXPECT_EQ(c->text, "#NUM!") << column;
        EXPECT_EQ(c->kind, 4) << column;
    }
}

// A label's format text is empty; a number's is the section it was shown with, backslashes
// removed, with its NUL.
TEST(ExcelReader, FormatTextsOfCells) {
    // XF 1 to 4 use formats 2, 15, 37 and 164. The first three are built in and need no FORMAT
    // record. The label also uses XF 1, which shows that a text gets no format text even under a
    // number format.
    Sheet s = Worksheet(5);
    s.Xf(0, 0).Xf(0, 2).Xf(0, 15).Xf(0, 37).Format("0.0;[Red]-0.0", 164).Xf(0, 164);
    s.Label(0, 0, "x", 1).Number(0, 1, 5, 1).Number(0, 2, 36526, 2).Number(0, 3, -5, 3);
    s.Number(0, 4, -5, 4).Number(0, 5, 5, 0).Eof();
    Structure out = Binary(s.Bytes());
    struct Want {
        int column;
        const char* text;
        const char* format;
        int length;
        int kind;
    } want[] = {
        {0, "x", "", 0, 2},
        {1, "5.00", "0.00", 5, 4},
        {2, "1-Jan-00", "d-mmm-yy", 9, 128},
        {3, "(5)", "(#,##0)", 8, 4},
        {4, "-5.0", "[Red]-0.0", 10, 4},
        {5, "5", "General", 8, 4},
    };
    // The length counts the closing NUL: "0.00" gives 4 + 1 = 5 and "[Red]-0.0" gives 9 + 1 = 10.
    // The negative values take the second section of their formats, and the colour code stays in
    // the text.
    for (const Want& w : want) {
        const Cell* c = At(out, 0, w.column);
        ASSERT_NE(c, nullptr) << w.column;
        EXPECT_EQ(c->text, w.text) << w.column;
        EXPECT_EQ(c->format, w.format) << w.column;
        EXPECT_EQ(c->format_length, w.length) << w.column;
        EXPECT_EQ(c->kind, w.kind) << w.column;
    }
}

// XF records: alignment, the border bytes (top and left, bottom and right, one nibble a side)
// with each side's colour, and the pattern colours and shading.
TEST(ExcelReader, BordersColoursAndAlignment) {
    // A different style on each side makes a swapped nibble visible. The colours are given both as
    // 8 and up, where 10 means entry 10 - 8 = 2, and directly, where 3 means entry 3.
    biff::Borders b;
    b.top = 1;             // thin
    b.left = 2;            // medium
    b.bottom = 4;          // dotted: 9 in the output
    b.right = 7;           // hair: 4
    b.top_colour = 10;     // palette entry 2, red
    b.left_colour = 3;     // entry 3, green
    b.bottom_colour = 12;  // entry 4, blue
    b.right_colour = 64;   // no palette entry: no colour
    Sheet s = Worksheet(5);
    // XF 1 has centring, the borders and the pattern, XF 2 is right-aligned, XF 3 is fill, XF 4
    // has format 49 and XF 5 has alignment 6.
    s.Xf(0, 0).Xf(0, 0, 2, b, 1, 13, 64).Xf(0, 0, 3).Xf(0, 0, 4).Xf(0, 49).Xf(0, 0, 6);
    s.Number(0, 0, 1, 1).Label(0, 1, "r", 2).Label(0, 2, "f", 3).Number(0, 3, 1, 4);
    s.Number(0, 4, 1, 0).Label(0, 5, "l", 0).Number(0, 6, 1, 5).Blank(1, 0, 1).Eof();
    Structure out = Binary(s.Bytes());
    const Cell* c = At(out, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->alignment, 1);  // centre
    // Read by nibbles: top 1, left 2, bottom 9 (stored as 4), right 4 (stored as 7).
    EXPECT_EQ(c->borders, 0x1294);
    // The first byte tells whether there is a colour at all, and red, green and blue follow.
    // Without it, "no colour" could not be told from black. The colour slots run top, left, right,
    // bottom, while the border nibbles have bottom before right.
    const uint8_t red[4] = {1, 255, 0, 0}, green[4] = {1, 0, 255, 0}, blue[4] = {1, 0, 0, 255};
    const uint8_t none[4] = {0, 0, 0, 0}, yellow[4] = {1, 255, 255, 0};
    EXPECT_TRUE(std::equal(red, red + 4, c->colours[3]));        // top
    EXPECT_TRUE(std::equal(green, green + 4, c->colours[4]));    // left
    EXPECT_TRUE(std::equal(none, none + 4, c->colours[5]));      // right
    EXPECT_TRUE(std::equal(blue, blue + 4, c->colours[6]));      // bottom
    EXPECT_TRUE(std::equal(yellow, yellow + 4, c->colours[2]));  // pattern foreground
    EXPECT_TRUE(std::equal(none, none + 4, c->colours[1]));      // background outside
    EXPECT_EQ(c->fill_pattern, 1);
    // Brightness of the yellow foreground, from its red and green parts since blue is 0: (2498490
    // + 4904925) >> 15 = 225, halved to 112, then 11200 / 255 = 43 percent. Each step drops its
    // fraction, so reordering them can change the result.
    EXPECT_EQ(c->shading, (((255 * 9798 + 255 * 19235) >> 15) / 2) * 100 / 255);
    // Pairs of column and expected alignment. Without an explicit alignment a number goes right
    // (column 4) and a label left (column 5), but a number under format 49 is placed like a text
    // (column 3). The stored alignment 6 comes out as 0.
    const std::pair<int, int> alignments[] = {{1, 2}, {2, 3}, {3, 0}, {4, 2}, {5, 0}, {6, 0}};
    for (auto [column, alignment] : alignments) {
        const Cell* a = At(out, 0, column);
        ASSERT_NE(a, nullptr) << column;
        EXPECT_EQ(a->alignment, alignment) << column;
    }
    // Only the tabbed text repeats a fill; FillAlignmentInTabbedText checks that side.
    EXPECT_EQ(At(out, 0, 2)->text, "f");  // fill is not repeated here
    // A bordered blank is an empty cell with the same borders; one without borders is none.
    const Cell* blank = At(out, 1, 0);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->text, "");
    EXPECT_EQ(blank->borders, 0x1294);
}

// Line styles are renumbered by level: a stored 2 on the left becomes 5 here, but stays 2 in the
// BIFF5 test above.
TEST(ExcelReader, Biff3And4Borders) {
    biff::Borders b;
    b.top = 1;
    b.left = 2;    // medium, written 5 at these levels
    b.bottom = 5;  // thick: 6
    b.right = 6;   // double: 2
    for (int level : {3, 4}) {
        Sheet s(level);
        s.Bof().Xf(0, 0).Xf(0, 0, 0, b).Label(0, 0, "x", 1).Eof();
        const Structure out = Binary(s.Bytes());
        const Cell* c = At(out, 0, 0);
        ASSERT_NE(c, nullptr) << level;
        EXPECT_EQ(c->borders, 0x1562) << level;
    }
}

// --- Tabbed text --------------------------------------------------------------------------

TEST(ExcelReader, TabbedTextRowsAndTheirStops) {
    Sheet s = Worksheet(3);
    // XF 1 is centred and serves only the "e" in row 3, whose row therefore gets a C stop and a
    // centring code.
    s.Dimensions(0, 4, 0, 3).Xf(0, 0).Xf(0, 0, 2);
    s.Label(0, 0, "a").Label(0, 1, "b").Number(0, 2, 7);
    s.Label(1, 0, "c").Label(1, 1, "d").Number(1, 2, 8);
    s.Label(3, 1, "e", 1).Eof();
    Converted out = exceltest::Convert(s.Bytes());
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // No tab stands before the 7 and the 8, because numbers are placed by the flush-right codes
    // rather than by a tab. Row 2 has no cells but keeps its line.
    EXPECT_EQ(out.text, "a\tb7\nc\td8\n\n\te\n");
    // The stops follow from the left edge of 576 and the width of 1296: column 1 starts at 1872
    // (the L stop), column 2 at 3168. The R stop is the right edge 4464 less two characters of
    // 144, which gives 4176.
    const std::string& r = out.rendered;
    // The page set-up before the first row, then each row with its stops ahead of it: rows 0
    // and 1 share theirs; the empty row has none.
    EXPECT_EQ(r.find("<SourceFilterId 21><FontTable 1,3,00,0,Arial,00>"
                     "<FontChange 0,0,10,0,240,Arial><PageOrientation 0>"
                     "<LeftRightMargins 4,76,4,76,576,10945>"),
              0u)
        << r;
    // Column 2 spans 3168-4464 twips: the number ends two columns before its right edge.
    EXPECT_TRUE(Contains(r,
                         "<TabStopTable L0 L1872 R4176><FontChange 0,0,12,0,200,Arial>a"
                         "<AdvanceToNextStop>b<FlushRightBegin 46,29,28>7<FlushRightEnd>"
                         "<HardReturn>c<AdvanceToNextStop>d<FlushRightBegin 46,29,28>8"
                         "<FlushRightEnd><HardReturn><TabStopTable><HardReturn>"
                         "<TabStopTable C2556><CenterTabPrefix><AdvanceToNextStop>e"
                         "<HardReturn>"))
        << r;
}

TEST(ExcelReader, SheetsOfAWorkbookAfterPageBreaks) {
    Sheet s(5);
    // The globals name four sheets, and the sheet parts must follow in the same order, each with
    // its own BOF and EOF.
    s.Bof().BoundSheet("One").BoundSheet("Two").BoundSheet("Empty").BoundSheet("Three").Eof();
    s.SheetBof().Label(0, 0, "first").Eof();
    s.SheetBof().Label(1, 0, "second").Eof();
    s.SheetBof().Eof();
    s.SheetBof().Label(0, 0, "third").Eof();
    Converted text = exceltest::Convert(s.Bytes());
    EXPECT_EQ(text.result, 0);
    // The line break right after the first form feed is the empty row 0 of the second sheet. The
    // sheet without cells adds neither text nor a page break.
    EXPECT_EQ(text.text, "first\n\f\nsecond\n\fthird\n");
    EXPECT_TRUE(text.problems.empty()) << text.problems.front();
    Structure out = Binary(s.Bytes());
    EXPECT_EQ(out.sheet_count, 4);     // the BOUNDSHEET records
    ASSERT_EQ(out.sheets.size(), 3u);  // the sheets that have cells
    EXPECT_EQ(out.sheets[1].cells[0].text, "second");
    // Index 2 is the sheet "Three", since the empty one has no group of its own.
    EXPECT_TRUE(out.sheets[2].ended);
}

// Fill alignment repeats the text across the column, the last copy cut; an empty text stays
// empty.
TEST(ExcelReader, FillAlignmentInTabbedText) {
    biff::Borders b;
    b.top = 1;
    Sheet s = Worksheet(5);
    // XF 1 is fill alone, XF 2 is fill with a border. The border is needed for the BLANK to become
    // a cell at all; its empty text must then give an empty line rather than an endless or padded
    // repeat.
    s.Dimensions(0, 2, 0, 1).Xf(0, 0).Xf(0, 0, 4).Xf(0, 0, 4, b);
    s.Label(0, 0, "ab", 1).Blank(1, 0, 2).Eof();
    Converted out = exceltest::Convert(s.Bytes());
    // In numbers: 1152 / 144 = 8, less 1 leaves 7 characters, so three copies of "ab" and half of
    // a fourth.
    EXPECT_EQ(out.text, "abababa\n\n");  // (1296 - 144) / 144 - 1 characters
}

// --- Code pages ---------------------------------------------------------------------------

TEST(ExcelReader, CodePagesOfTheTexts) {
    // 32769 behaves as 1252 and 32768 as 10000. Without a CODEPAGE record the version decides: "0"
    // reads Windows characters, "2M" Macintosh ones. For 932 the pair 82 A0 and the single byte B1
    // are dropped while the ASCII letters stay. For 1251 the bytes are read as Western Windows
    // characters with a warning. A purely ASCII text under 1251 gives no warning, so the page
    // alone does not cause one.
    struct Case {
        int code_page;  // 0: no CODEPAGE record
        const char* version;
        std::string stored;
        std::string shown;  // as the tabbed text renders it
        int result;
        const char* reason;
    } cases[] = {
        {1252, "0", "caf\xE9", "caf<CodePageCharacter 819,E9><ExtendedCharacter 82>", 0, ""},
        {32769, "0", "caf\xE9", "caf<CodePageCharacter 819,E9><ExtendedCharacter 82>", 0, ""},
        {0, "0", "caf\xE9", "caf<CodePageCharacter 819,E9><ExtendedCharacter 82>", 0, ""},
        {10000, "0", "caf\x8E", "caf<CodePageCharacter 9999,8E><ExtendedCharacter 82>", 0, ""},
        {32768, "0", "caf\x8E", "caf<CodePageCharacter 9999,8E><ExtendedCharacter 82>", 0, ""},
        {0, "2M", "caf\x8E", "caf<CodePageCharacter 9999,8E><ExtendedCharacter 82>", 0, ""},
        {437, "0", "caf\x82", "caf<ExtendedCharacter 82>", 0, ""},
        {850, "0", "caf\x82", "caf<CodePageCharacter 850,82><ExtendedCharacter 82>", 0, ""},
        {932, "0",
         "ab\x82\xA0"
         "c\xB1"
         "d",
         "abcd", 12, "left out"},
        {1251, "0", "\xE4\xE0",
         "<CodePageCharacter 819,E4><ExtendedCharacter 84>"
         "<CodePageCharacter 819,E0><ExtendedCharacter 85>",
         12, "Windows characters"},
        {1251, "0", "ascii", "ascii", 0, ""},
    };
    for (const Case& c : cases) {
        Sheet s = Worksheet(4);
        s.Dimensions(0, 1, 0, 1);
        if (c.code_page != 0) s.CodePage(c.code_page);
        s.Label(0, 0, c.stored).Eof();
        Converted out = exceltest::Convert(s.Bytes(), {std::string("/V") + c.version});
        EXPECT_EQ(out.result, c.result) << c.code_page;
        // The font change before and the line break behind are part of the search, so extra or
        // missing characters at either end of the text fail the check.
        EXPECT_TRUE(Contains(out.rendered, "Arial>" + c.shown + "<HardReturn>"))
            << c.code_page << ": " << out.rendered;
        if (*c.reason != '\0') {
            EXPECT_TRUE(HasWarning(out, c.reason)) << c.code_page;
        }
    }
}

TEST(ExcelReader, DateSystemOf1904) {
    // The same serial number is shown under both date systems. They lie 1462 days apart, four
    // years and a day, so 3/22/60 becomes 3/23/64. Only the shown text may change; the stored
    // value must not be shifted.
    for (int mode : {0, 1}) {
        Sheet s = Worksheet(5);
        s.DateMode(mode).Xf(0, 0).Xf(0, 14).Number(0, 0, 21997, 1).Eof();
        const Structure out = Binary(s.Bytes());
        const Cell* c = At(out, 0, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->text, mode == 1 ? "3/23/64" : "3/22/60");
        EXPECT_EQ(c->value, 21997);  // as stored
        EXPECT_EQ(c->kind, 128);
    }
}

// --- Bounds and damage --------------------------------------------------------------------

TEST(ExcelReader, BoundsOfTheWorkbookModel) {
    // Texts keep 2079 bytes.
    Sheet longer = Worksheet(5);
    // A text over the limit is cut and reported with result 12, not refused, so the rest of the
    // workbook still converts.
    longer.Label(0, 0, std::string(3000, 'x')).Eof();
    Converted cut = exceltest::Convert(longer.Bytes(), kBinary);
    EXPECT_EQ(cut.result, 12);
    EXPECT_TRUE(HasWarning(cut, "2079"));
    Structure s = exceltest::ReadStructure(cut.bytes);
    ASSERT_NE(At(s, 0, 0), nullptr);
    EXPECT_EQ(At(s, 0, 0)->text, std::string(2079, 'x'));

    // 300 number formats at BIFF2-4; the later ones are left out with a warning.
    Sheet formats(3);
    formats.Bof();
    // One format more than the limit; the last differs from the others. The cell after them must
    // still be read, so running over ends neither the sheet nor the run.
    for (int i = 0; i < 301; ++i)
        formats.Format(i == 300 ? "0.000" : "0.0");
    formats.Label2(0, 0, "x").Eof();
    Converted many = exceltest::Convert(formats.Bytes());
    EXPECT_EQ(many.result, 12);
    EXPECT_TRUE(HasWarning(many, "300"));

    // 99 defined names.
    Sheet names = Worksheet(5);
    // A hundred names are one too many. Each record is 14 bytes of fixed fields followed by the
    // name, with a formula length of 0, so only the count can raise the warning.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "N" + std::to_string(i);
        names.Add(0x18, biff::U16(0) + biff::U8(0) + biff::U8(static_cast<int>(name.size())) +
                            biff::U16(0) + std::string(8, '\0') + name);
    }
    Converted named = exceltest::Convert(names.Label(0, 0, "x").Eof().Bytes());
    EXPECT_EQ(named.result, 12);
    EXPECT_TRUE(HasWarning(named, "99"));

    // DIMENSIONS' last column is at most 255; a cell beyond column 255 is left out.
    Sheet wide = Worksheet(4);
    // The far cell comes first, to show that leaving it out does not stop the cells behind it from
    // being read.
    wide.Dimensions(0, 1, 0, 1000).Label(0, 300, "far").Label(0, 1, "near").Eof();
    Converted far = exceltest::Convert(wide.Bytes(), kBinary);
    EXPECT_EQ(far.result, 12);
    Structure w = exceltest::ReadStructure(far.bytes);
    ASSERT_EQ(w.sheets.size(), 1u);
    EXPECT_EQ(w.sheets[0].range[2], 255);
    ASSERT_EQ(w.sheets[0].cells.size(), 1u);
    EXPECT_EQ(w.sheets[0].cells[0].text, "near");
}

TEST(ExcelReader, DamagedRecords) {
    // The sizes matter to the first two cases. The tail is a label of 4 + 12 = 16 bytes and an EOF
    // of 4. Cutting 10 bytes removes the EOF and 6 bytes of the label's data; cutting 19 leaves a
    // single byte of the label's header. A change to the last label's text moves both cuts.
    const std::string whole = Worksheet(4).Label(0, 0, "kept").Label(1, 0, "lost").Eof().Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        const char* text;
    } cases[] = {
        // A record cut short inside the sheet: the cells before it stay.
        {"cut in a record", whole.substr(0, whole.size() - 10), 12, "kept\n"},
        {"cut in a header", whole.substr(0, whole.size() - 4 - 13 - 2), 12, "kept\n"},
        // Bytes behind the last EOF are padding.
        {"padding behind the end", whole + std::string(3, '\0'), 0, "kept\nlost\n"},
        {"zero records behind the end", whole + std::string(400, '\0'), 0, "kept\nlost\n"},
        // Fields a record does not hold read as zeros; no handler reads into the next record.
        {"a label shorter than its length",
         Worksheet(4)
             .Add(0x204, biff::U16(0) + biff::U16(0) + biff::U16(0) + biff::U16(200) + "abc")
             .Label(1, 0, "next")
             .Eof()
             .Bytes(),
         0, "abc\nnext\n"},
        {"an empty RK and MULRK",
         Worksheet(4).Add(0x27E, "").Add(0xBD, biff::U16(0)).Label(0, 0, "x").Eof().Bytes(), 0,
         "x\n"},
        {"a MULBLANK longer than the sheet",
         Worksheet(4)
             .Add(0xBE, biff::U16(0) + biff::U16(250) + std::string(400, '\x01'))
             .Label(0, 0, "x")
             .Eof()
             .Bytes(),
         0, "x\n"},
        {"a STRING missing behind a text result",
         Worksheet(5)
             .Dimensions(0, 1, 0, 2)
             .Formula(0, 0, biff::ResultText())
             .Label(0, 1, "after")
             .Eof()
             .Bytes(),
         0, "\tafter\n"},
        {"unknown records",
         Worksheet(3).Add(0x1234, "zz").Add(0x99, "").Label(0, 0, "x").Eof().Bytes(), 0, "x\n"},
    };
    for (const Case& c : cases) {
        Converted out = exceltest::Convert(c.bytes);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_EQ(out.text, c.text) << c.what;
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        // Only input that stops before the sheet's EOF is reported. The other cases are read in
        // silence with result 0, short and unknown records included.
        if (c.result == 12) {
            EXPECT_TRUE(HasWarning(out, "ends early")) << c.what;
        }
    }
}

// Zero bytes of a label or a format's text are left out of the binary structure's fields, as
// the text modes leave them out: each field ends at its own NUL.
TEST(ExcelReader, ZeroBytesOfTextsInTheBinaryStructure) {
    Sheet s = Worksheet(5);
    // The lengths are passed because a string built from a plain literal would stop at its first
    // zero byte. The 6 takes in the literal's own closing NUL, so the format has a zero byte in
    // the middle and one at the end; the label's 4 bytes are a, zero, b, zero.
    s.Dimensions(0, 2, 0, 1).Format(std::string("0.0\0x", 6), 164).Xf(0, 0).Xf(0, 164);
    s.Label(0, 0, std::string("a\0b\0", 4)).Number(1, 0, 2, 1).Eof();
    Structure out = Binary(s.Bytes());
    const Cell* label = At(out, 0, 0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "ab");
    const Cell* number = At(out, 1, 0);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->format.find('\0'), std::string::npos);
    // The cell has no formula. A length other than 0 would mean that leftover bytes of the format
    // text were read as the fields behind it.
    EXPECT_EQ(number->formula_length, 0);
}

}  // namespace
