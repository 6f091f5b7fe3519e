// Fonts, colours, column widths, headers, footers and text boxes, the output modes 1 to 3 and
// the range selection, each workbook run inside a real "from" run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biff_writer.h"
#include "excel_support.h"

namespace {

using biff::Sheet;
using exceltest::Converted;

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

bool HasWarning(const Converted& c, const std::string& part) {
    for (const std::string& w : c.warnings) {
        if (Contains(w, part)) return true;
    }
    return false;
}

// A worksheet of the level. The tests give each sheet its used range (DIMENSIONS) before
// its cells: without one a sheet is 256 columns wide, too wide for tabbed text.
Sheet Worksheet(int level) {
    Sheet s(level);
    s.Bof();
    if (level == 5) s.BoundSheet("Sheet1").Eof().SheetBof();
    return s;
}

// What the output writes between the page set-up and the end: the sheet's rows.
std::string Rows(const Converted& c) {
    const size_t at = c.rendered.find("<LeftRightMargins");
    return at == std::string::npos ? c.rendered : c.rendered.substr(at);
}

// --- Fonts and colours --------------------------------------------------------------------

// The attribute word, the escapement and the underline byte of a FONT record, each bit to its
// own attribute; outline and shadow have none.
TEST(ExcelLayout, FontAttributesReachTheCells) {
    struct Case {
        int level, attributes, escapement, underline;
        std::vector<std::string> codes;  // the On codes before the cell's text
    };
    const Case cases[] = {
        {5, 0x01, 0, 0, {"BoldOn"}},
        {5, 0x02, 0, 0, {"ItalicOn"}},
        {5, 0x08, 0, 0, {"StrikeoutOn"}},
        {5, 0x10, 0, 0, {}},  // outline
        {5, 0x20, 0, 0, {}},  // shadow
        {5, 0x04, 0, 0, {}},  // BIFF5 keeps underline in its own byte
        {5, 0, 1, 0, {"SuperscriptOn"}},
        {5, 0, 2, 0, {"SubscriptOn"}},
        {5, 0, 0, 1, {"UnderlineOn"}},
        {5, 0, 0, 0x21, {"UnderlineOn"}},
        {5, 0, 0, 2, {"DoubleUnderlineOn"}},
        {5, 0, 0, 0x22, {"DoubleUnderlineOn"}},
        {5,
         0x0B,
         1,
         2,
         {"BoldOn", "ItalicOn", "SuperscriptOn", "DoubleUnderlineOn", "StrikeoutOn"}},
        {3, 0x04, 0, 0, {"UnderlineOn"}},
        {2, 0x0F, 0, 0, {"BoldOn", "ItalicOn", "UnderlineOn", "StrikeoutOn"}},
    };
    const char* all[] = {"BoldOn",        "ItalicOn",          "UnderlineOn", "SubscriptOn",
                         "SuperscriptOn", "DoubleUnderlineOn", "StrikeoutOn"};
    for (const Case& c : cases) {
        Sheet s = Worksheet(c.level);
        s.Font(200, "Arial").Font(240, "Arial", c.attributes, 0x7FFF, c.escapement, c.underline);
        if (c.level == 2) {
            s.Dimensions(0, 1, 0, 1).Label2(0, 0, "x", {0, 1, 0}).Eof();
        } else {
            s.Xf(0, 0).Xf(1, 0).Dimensions(0, 1, 0, 1).Label(0, 0, "x", 1).Eof();
        }
        Converted out = exceltest::Convert(s.Bytes());
        const std::string label = std::to_string(c.level) + "/" + std::to_string(c.attributes) +
                                  "/" + std::to_string(c.escapement) + "/" +
                                  std::to_string(c.underline);
        EXPECT_EQ(out.result, 0) << label;
        const std::string cell = Rows(out);
        std::string expected;
        for (const char* code : all) {
            const bool wanted = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
            EXPECT_EQ(Contains(cell, std::string("<") + code + ">"), wanted)
                << label << " " << code << "\n"
                << cell;
        }
    }
}

TEST(ExcelLayout, DefaultFontAndFontTable) {
    // No FONT record: Arial at 200 twips.
    Converted none =
        exceltest::Convert(Worksheet(5).Dimensions(0, 1, 0, 1).Label(0, 0, "x").Eof().Bytes());
    EXPECT_TRUE(Contains(none.rendered, "<FontTable 1,3,00,0,Arial,00>")) << none.rendered;
    EXPECT_TRUE(Contains(none.rendered, "<FontChange 0,0,12,0,200,Arial>x")) << none.rendered;
    // The faces of the FONT records, each once, in order; a cell's font by its number.
    Sheet s = Worksheet(4);
    s.Font(200, "Arial").Font(280, "Courier New").Font(200, "Arial", 1).Font(160, "Symbol");
    s.Xf(0, 0).Xf(1, 0).Xf(4, 0);  // BIFF3-5 number fonts 0, 1, 2, 3, 5 ...
    s.Dimensions(0, 2, 0, 1).Label(0, 0, "a", 1).Label(1, 0, "b", 2).Eof();
    Converted out = exceltest::Convert(s.Bytes());
    EXPECT_TRUE(
        Contains(out.rendered, "<FontTable 3,3,00,0,Arial,00,1,Courier New,00,2,Symbol,00>"))
        << out.rendered;
    EXPECT_TRUE(Contains(out.rendered, "<FontChange 0,0,8,1,280,Courier New>a")) << out.rendered;
    EXPECT_TRUE(Contains(out.rendered, "<FontChange 0,0,15,2,160,Symbol>b")) << out.rendered;
}

// The colour class of a font's colour: each component above 127 sets its bit; white only when
// it is exactly white.
TEST(ExcelLayout, ColourClasses) {
    struct Case {
        const char* what;
        int colour;
        bool palette;          // with a PALETTE record of three colours
        const char* expected;  // the ColorOn record, or "" for none
    };
    const Case cases[] = {
        {"default white", 9, false, "<ColorOn 7,127,127,127>"},
        {"default red", 10, false, "<ColorOn 4,127,0,0>"},
        {"default teal", 8 + 13, false, "<ColorOn 3,0,127,127>"},  // 0, 128, 128
        {"default silver", 8 + 14, false, ""},  // 192, 192, 192: light, but not white
        {"automatic", 0x7FFF, false, ""},
        {"below the palette", 7, false, ""},
        {"exact white", 8, true, "<ColorOn 7,127,127,127>"},
        {"nearly white", 9, true, ""},
        {"light cyan", 10, true, "<ColorOn 3,0,127,127>"},
        {"beyond the colours given", 11, true, ""},
    };
    for (const Case& c : cases) {
        Sheet s = Worksheet(5);
        if (c.palette) s.Palette({0xFFFFFF, 0xFFFFFE, 0x10C0C0});
        s.Font(200, "Arial").Font(200, "Arial", 0, c.colour).Xf(0, 0).Xf(1, 0);
        s.Dimensions(0, 1, 0, 1).Label(0, 0, "x", 1).Eof();
        Converted out = exceltest::Convert(s.Bytes());
        const std::string rows = Rows(out);
        if (*c.expected == '\0')
            EXPECT_FALSE(Contains(rows, "<ColorOn")) << c.what << "\n" << rows;
        else
            EXPECT_TRUE(Contains(rows, std::string(c.expected) + "x")) << c.what << "\n" << rows;
    }
}

// --- Column widths ------------------------------------------------------------------------

TEST(ExcelLayout, ColumnWidthsPlaceTheStops) {
    // COLINFO: width 0 is one character (120 twips); 10 characters are 1200.
    Sheet s = Worksheet(5);
    s.ColInfo(0, 0, 0).ColInfo(1, 1, 2560);
    s.Dimensions(0, 1, 0, 3).Label(0, 0, "a").Label(0, 1, "b").Label(0, 2, "c").Eof();
    Converted out = exceltest::Convert(s.Bytes());
    EXPECT_TRUE(Contains(out.rendered, "<TabStopTable L0 L696 L1896>")) << out.rendered;
    // BIFF2's COLWIDTH for a run of columns.
    Sheet two = Worksheet(2);
    two.ColWidth(0, 1, 512);
    two.Dimensions(0, 1, 0, 3).Label2(0, 0, "a").Label2(0, 1, "b").Label2(0, 2, "c").Eof();
    out = exceltest::Convert(two.Bytes());
    EXPECT_TRUE(Contains(out.rendered, "<TabStopTable L0 L816 L1056>")) << out.rendered;
    // Columns beyond the 256 of a sheet are ignored with a warning; the others keep theirs.
    Sheet wide = Worksheet(4);
    wide.ColInfo(1, 300, 2560);
    wide.Dimensions(0, 1, 0, 3).Label(0, 0, "a").Label(0, 1, "b").Label(0, 2, "c").Eof();
    out = exceltest::Convert(wide.Bytes());
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(HasWarning(out, "beyond column 256")) << out.rendered;
    EXPECT_TRUE(Contains(out.rendered, "<TabStopTable L0 L1872 L3072>")) << out.rendered;
    // Widths are the sheet's own: the next sheet starts from the default again.
    Sheet book(5);
    book.Bof().BoundSheet("A").BoundSheet("B").Eof();
    book.SheetBof().ColInfo(0, 0, 0).Dimensions(0, 1, 0, 2).Label(0, 0, "a").Label(0, 1, "b");
    book.Eof().SheetBof().Dimensions(0, 1, 0, 2).Label(0, 0, "a").Label(0, 1, "b").Eof();
    out = exceltest::Convert(book.Bytes());
    EXPECT_EQ(Count(out.rendered, "<TabStopTable L0 L696>"), 1u) << out.rendered;
    EXPECT_EQ(Count(out.rendered, "<TabStopTable L0 L1872>"), 1u) << out.rendered;
}

// --- Headers and footers ------------------------------------------------------------------

TEST(ExcelLayout, HeadersAndFootersWithTheirCodes) {
    const std::string begin =
        "<HeaderBegin 03,2,4,76,1,0><FontChange 0,0,12,0,200,Arial>"
        "<ColumnDefinition 02,3,4,27,0,28,51,0,52,75,0,576,3888,0,4032,7344,0,7488,10800,0>"
        "<ColumnsBegin>";
    struct Case {
        const char* text;
        const char* body;  // between ColumnsBegin and HeaderFooterEnd
    };
    const Case cases[] = {
        {"&L&BTitle&B&RPage &P of &N",
         "<JustifyLeft><BoldOn>Title<BoldOff><ColumnBreak><ColumnBreak><JustifyRight>"
         "<FlushRightBegin 10,24,0>Page <PageNumber> of <PageCount><FlushRightEnd>"
         "<ColumnBreak><ColumnsEnd><JustifyLeft>"},
        // Text before any section is centred, a line at a time.
        {"one\ntwo",
         "<ColumnBreak><JustifyCenter><CenterBegin 0,12,0>one<CenterEnd><HardReturn>"
         "<CenterBegin 0,12,0>two<CenterEnd><ColumnBreak><ColumnBreak><ColumnsEnd>"
         "<JustifyLeft>"},
        // The sheet's name, a literal ampersand, italic switched off at the right section.
        {"&I&A && co&Rx",
         "<ColumnBreak><JustifyCenter><CenterBegin 0,12,0><ItalicOn>Sheet1 & co"
         "<ItalicOff><CenterEnd><ColumnBreak><JustifyRight><FlushRightBegin 10,24,0>x"
         "<FlushRightEnd><ColumnBreak><ColumnsEnd><JustifyLeft>"},
        // A face with its style and a size, back to the default face at the end.
        {"&L&\"Courier,Bold\"&14z",
         "<JustifyLeft><BoldOn><FontChange 0,0,9,1,280,Courier>z<BoldOff>"
         "<FontChange 0,0,12,0,200,Arial><ColumnBreak><ColumnBreak><ColumnBreak>"
         "<ColumnsEnd>"},
    };
    for (const Case& c : cases) {
        Sheet s = Worksheet(5);
        s.Font(200, "Arial").Header(c.text).Dimensions(0, 1, 0, 1).Label(0, 0, "x").Eof();
        Converted out = exceltest::Convert(s.Bytes());
        EXPECT_EQ(out.result, 0) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_TRUE(Contains(out.rendered, begin + c.body + "<HeaderFooterEnd 2,04,0,0>"))
            << c.text << "\n"
            << out.rendered;
    }
    // A second HEADER of the sheet is ignored; a FOOTER has its own block; each sheet has
    // its own.
    Sheet book(5);
    book.Bof().BoundSheet("A").BoundSheet("B").Eof();
    book.SheetBof().Header("&Lfirst").Header("&Lsecond").Footer("&Rfoot").Label(0, 0, "x").Eof();
    book.SheetBof().Header("&Lnext").Label(0, 0, "y").Eof();
    Converted out = exceltest::Convert(book.Bytes());
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(Contains(out.rendered, "first")) << out.rendered;
    EXPECT_FALSE(Contains(out.rendered, "second")) << out.rendered;
    EXPECT_TRUE(Contains(out.rendered, "<FooterBegin 03,2,4,76,1,0>")) << out.rendered;
    EXPECT_TRUE(Contains(out.rendered, "<HeaderFooterEnd 2,06,0,0>")) << out.rendered;
    EXPECT_EQ(Count(out.rendered, "<HeaderBegin"), 2u) << out.rendered;
    EXPECT_LT(out.rendered.find("<HardPageBreak>"), out.rendered.find("next")) << out.rendered;
}

// --- Text boxes ---------------------------------------------------------------------------

TEST(ExcelLayout, TextBoxesBecomeFramesAtTheEnd) {
    Sheet s = Worksheet(5);
    s.Font(200, "Arial").Font(200, "Arial", 1).Xf(0, 0);
    s.Dimensions(0, 1, 0, 1).Label(0, 0, "cell");
    s.TextBox(1, 1, "top\nbold", {{0, 0}, {4, 1}, {8, 0}}, 2);
    s.TextBox(2, 1, "right", {{0, 0}, {5, 0}}, 3);
    s.Eof();
    Converted out = exceltest::Convert(s.Bytes());
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    const std::string& r = out.rendered;
    const size_t frame = r.find("<FrameBegin 00,0,4,0,0,0,10368,4320,0,0,0,0,0,0,1111,0,0>");
    ASSERT_NE(frame, std::string::npos) << r;
    EXPECT_GT(frame, r.find("cell<HardReturn>")) << r;
    EXPECT_TRUE(Contains(r,
                         "<JustifyCenter><CenterBegin 0,36,0>top<CenterEnd><HardReturn>"
                         "<BoldOn><CenterBegin 0,36,0>bold<CenterEnd><HardReturn><BoldOff>"
                         "<JustifyLeft><FrameEnd><HardReturn>"))
        << r;
    EXPECT_TRUE(Contains(r,
                         "<JustifyRight><FlushRightBegin 10,72,0>right<FlushRightEnd>"
                         "<HardReturn><JustifyLeft><FrameEnd><HardReturn>"))
        << r;
    // Outside the range asked for, a text box is left out.
    Converted ranged = exceltest::Convert(s.Bytes(), {"/RA1.A1"});
    EXPECT_FALSE(Contains(ranged.rendered, "<FrameBegin")) << ranged.rendered;
}

// --- Output modes -------------------------------------------------------------------------

TEST(ExcelLayout, OutputModesByTheVersionCode) {
    Sheet s = Worksheet(5);
    s.Font(200, "Arial").Font(200, "Arial", 3).Xf(0, 0).Xf(1, 0).Xf(0, 0, 3);
    s.Dimensions(0, 3, 0, 3);
    s.Label(0, 0, "ab").Label(0, 1, "bold", 1).Number(0, 2, 7, 2);
    s.Label(2, 1, "c").Eof();
    // "s" is looked for first: placed text with blanks, in Courier, without attributes.
    Converted placed = exceltest::Convert(s.Bytes(), {"/Vsv"});
    EXPECT_EQ(placed.result, 0);
    EXPECT_TRUE(placed.problems.empty()) << placed.problems.front();
    EXPECT_TRUE(Contains(placed.rendered, "<FontTable 1,3,00,0,Courier,00>")) << placed.rendered;
    EXPECT_FALSE(Contains(placed.rendered, "<BoldOn>")) << placed.rendered;
    // Column 1 starts 9 characters on; the number ends a character before column 2's end.
    EXPECT_EQ(placed.text, "ab       bold            7\n\n         c\n");
    // A table: each row with its cells, a left-aligned text spanning the empty cells after
    // it, the attributes back to the default after each cell.
    Converted table = exceltest::Convert(s.Bytes(), {"/Vc"});
    EXPECT_EQ(table.result, 0);
    EXPECT_TRUE(table.problems.empty()) << table.problems.front();
    const std::string& t = table.rendered;
    EXPECT_TRUE(Contains(t,
                         "<ColumnDefinition 0A,3,4,13,0,14,23,0,24,33,0,576,1872,0,"
                         "2016,3312,0,3456,4752,0><ColumnsBegin><TableRow 3,0,0,"))
        << t;
    EXPECT_TRUE(Contains(t,
                         "<TableCell 2,1,1,0,0,0,2><BoldOn><ItalicOn>"
                         "<FontChange 0,0,12,0,200,Arial>bold<BoldOff><ItalicOff>"))
        << t;
    EXPECT_TRUE(Contains(t, "<TableCell 3,1,1,0,3,0,2>")) << t;  // right-aligned
    EXPECT_EQ(Count(t, "<TableRow "), 3u) << t;                  // the empty row too
    EXPECT_EQ(Count(t, "<TableRowEnd>"), 3u) << t;
    EXPECT_TRUE(Contains(t,
                         "<TableCell 1,1,1,0,0,0,2><ColumnBreak><TableCell 2,2,1,0,0,0,2>"
                         "<FontChange 0,0,12,0,200,Arial>c"))
        << t;
    EXPECT_TRUE(Contains(t, "<TableRowEnd><ColumnsEnd>")) << t;
    // Columns: the same layout with 02, no table records.
    Converted columns = exceltest::Convert(s.Bytes(), {"/V4z"});
    EXPECT_TRUE(columns.problems.empty()) << columns.problems.front();
    EXPECT_TRUE(Contains(columns.rendered, "<ColumnDefinition 02,3,")) << columns.rendered;
    EXPECT_FALSE(Contains(columns.rendered, "<TableCell")) << columns.rendered;
    EXPECT_FALSE(Contains(columns.rendered, "<TableRow ")) << columns.rendered;
}

TEST(ExcelLayout, WideSheetsRaiseTheMode) {
    // 40 columns: a table would have more than 32; its layout is written, then columns.
    Sheet table = Worksheet(5);
    table.Dimensions(0, 1, 0, 40).Label(0, 0, "a").Label(0, 39, "z").Eof();
    Converted out = exceltest::Convert(table.Bytes(), {"/Vc"});
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(Contains(out.rendered, "<ColumnDefinition 0A,40,")) << out.rendered;
    EXPECT_FALSE(Contains(out.rendered, "<TableRow ")) << out.rendered;
    EXPECT_FALSE(Contains(out.rendered, "<TableCell")) << out.rendered;
    EXPECT_EQ(Count(out.rendered, "<ColumnBreak>"), 40u) << out.rendered;
    // Tabbed text wider than 32000 twips is placed with blanks.
    Sheet wide = Worksheet(5);
    wide.Dimensions(0, 1, 0, 25).Label(0, 0, "a").Label(0, 24, "z").Eof();
    out = exceltest::Convert(wide.Bytes());
    EXPECT_EQ(out.result, 0);
    EXPECT_FALSE(Contains(out.rendered, "<TabStopTable")) << out.rendered;
    EXPECT_EQ(out.text, "a" + std::string(24 * 9 - 1, ' ') + "z\n");
    EXPECT_TRUE(Contains(out.rendered, "<PageOrientation 1>")) << out.rendered;
    // 24 columns stay tabbed.
    Sheet narrow = Worksheet(5);
    narrow.Dimensions(0, 1, 0, 24).Label(0, 0, "a").Label(0, 23, "z").Eof();
    out = exceltest::Convert(narrow.Bytes());
    EXPECT_TRUE(Contains(out.rendered, "<TabStopTable")) << out.rendered;
}

// --- The range selection ------------------------------------------------------------------

TEST(ExcelLayout, RangeSelection) {
    Sheet s = Worksheet(5);
    s.Dimensions(0, 5, 0, 4);
    s.Label(0, 0, "a1").Label(1, 1, "b2").Label(2, 2, "c3").Label(3, 1, "b4").Label(4, 3, "d5");
    s.Eof();
    struct Case {
        std::string option;
        std::string text;
    };
    const Case cases[] = {
        {"/RB2.C3", "b2\n\tc3\n"},
        {"/R b2..c3", "b2\n\tc3\n"},
        {"/RA:B2:..A:C4", "b2\n\tc3\nb4\n"},  // sheet A is the first
        {"/RB2", "b2\n"},
        {"/RC3.A1", "c3\n\n\td5\n"},  // a corner before the first: five on
        {"/RB:A1.B:D5", "\n"},        // the second sheet: nothing of this one
    };
    for (const Case& c : cases) {
        Converted out = exceltest::Convert(s.Bytes(), {c.option});
        EXPECT_EQ(out.result, 0) << c.option;
        EXPECT_EQ(out.text, c.text) << c.option << "\n" << out.rendered;
    }
    // In the binary structure, B2 is row 0, column 0.
    Converted binary = exceltest::Convert(s.Bytes(), {"/V4v", "/RB2.C3"});
    exceltest::Structure st = exceltest::ReadStructure(binary.bytes);
    ASSERT_TRUE(st.valid) << st.error;
    ASSERT_EQ(st.sheets.size(), 1u);
    ASSERT_EQ(st.sheets[0].cells.size(), 2u);
    EXPECT_EQ(st.sheets[0].cells[0].text, "b2");
    EXPECT_EQ(st.sheets[0].cells[0].row, 0);
    EXPECT_EQ(st.sheets[0].cells[0].column, 0);
    EXPECT_EQ(st.sheets[0].cells[1].row, 1);
    EXPECT_EQ(st.sheets[0].cells[1].column, 1);
}

// A name of a BIFF2-4 worksheet selects its rectangle when the options give it, in any case
// and whole.
TEST(ExcelLayout, NamedRangeSelection) {
    struct Case {
        int level;
        std::string option;
        std::string text;
    };
    const Case cases[] = {
        {4, "/NRprices", "b2\n\tc3\n"},
        {3, "/NRPRICES", "b2\n\tc3\n"},
        {2, "/NRprices", "b2\n\tc3\n"},
        {4, "/NRprice", "a1\n\tb2\n\tc3\n"},  // no name matches: every cell
        {4, "/NRpricesx", "a1\n\tb2\n\tc3\n"},
    };
    for (const Case& c : cases) {
        Sheet s = Worksheet(c.level);
        s.Dimensions(0, 3, 0, 3).RangeName("costs", 0, 0, 0, 0).RangeName("prices", 1, 2, 1, 2);
        if (c.level == 2) {
            s.Label2(0, 0, "a1").Label2(1, 1, "b2").Label2(2, 2, "c3");
        } else {
            s.Label(0, 0, "a1").Label(1, 1, "b2").Label(2, 2, "c3");
        }
        s.Eof();
        Converted out = exceltest::Convert(s.Bytes(), {c.option});
        EXPECT_EQ(out.result, 0) << c.level << c.option;
        EXPECT_EQ(out.text, c.text) << c.level << c.option << "\n" << out.rendered;
    }
}

}  // namespace
