// PVX48T's margins, text columns and tables, and its page and paragraph settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intermediate.h"
#include "shared/wp6_file.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using wp6wtest::B;
using wp6wtest::Content;
using wp6wtest::Convert;
using wp6wtest::Function;
using wp6wtest::W16;
using wp6wtest::Written;
namespace packet = pvx::wp6::packet;

// The functions of a document area, each as group and subgroup (single bytes as themselves).
struct Fn {
    int group;
    // Set to -1 for a single byte, so that Of(fns, 0xBF, -1) finds those and cannot match a framed
    // function.
    int subgroup;
    int flags;
    std::string data;
};
// Walks the content by the length each function states, so that bytes inside a function's data are
// not mistaken for functions of their own. Text characters come out as single-byte entries, in
// their place among the functions.
std::vector<Fn> Functions(const std::string& content) {
    std::vector<Fn> out;
    size_t i = 0;
    while (i < content.size()) {
        const int g = static_cast<uint8_t>(content[i]);
        if (g >= 0xD0 && g <= 0xEF && i + 5 <= content.size()) {
            const int size =
                static_cast<uint8_t>(content[i + 2]) | (static_cast<uint8_t>(content[i + 3]) << 8);
            // A frame alone takes 8 bytes, so a smaller size is malformed, and a size of 0 would
            // keep the loop in place for ever. The walk ends here and returns what it has
            // collected so far.
            if (size < 8 || i + static_cast<size_t>(size) > content.size()) break;
            // Of the 8 frame bytes 5 stand in front of the data and 3 behind it. A function of
            // size 12 therefore gives 4 data bytes, from offset 5 to offset 8.
            out.push_back(Fn{g, static_cast<uint8_t>(content[i + 1]),
                             static_cast<uint8_t>(content[i + 4]),
                             content.substr(i + 5, static_cast<size_t>(size) - 8)});
            i += static_cast<size_t>(size);
        } else if (g >= 0xF0 && i + 4 <= content.size()) {
            out.push_back(Fn{g, static_cast<uint8_t>(content[i + 1]), 0, content.substr(i + 2, 1)});
            i += 4;
        } else {
            out.push_back(Fn{g, -1, 0, {}});
            ++i;
        }
    }
    return out;
}

// Keeps document order, so index 0 is the first such function in the content. The pointers lead
// into fns, so the caller has to hold that vector in a variable rather than pass a temporary.
std::vector<const Fn*> Of(const std::vector<Fn>& fns, int group, int subgroup) {
    std::vector<const Fn*> found;
    for (const Fn& f : fns)
        if (f.group == group && f.subgroup == subgroup) found.push_back(&f);
    return found;
}

// A table of columns 2880-4880, 4880-6880 (as the RTF reader writes them).
Stream Table(int source, const std::vector<std::string>& borders, int rows = 2) {
    Stream s;
    s.Source(source);
    // Each column appears twice, first in character positions and then in twips. One position is
    // 144 twips, so column 20 is 2880; the twips also carry edges that fall between positions,
    // such as 4880 where 34 * 144 is 4896.
    s.Rec(ColumnDefinition,
          {"0E", "2", "20", "34", "0", "34", "48", "0", "2880", "4880", "0", "4880", "6880", "0"});
    for (int r = 0; r < rows; ++r) {
        s.Rec(TableRow, {"2", "0", "0", borders[0], borders[1], "0"});
        for (int c = 1; c <= 2; ++c)
            s.Rec(TableCell, {std::to_string(c), "1", "1", "0", "0", "2", "0"})
                .Text("c")
                .Rec(ColumnBreak);
    }
    s.Rec(ColumnsEnd);
    return s;
}

TEST(Wp6WriterTables, TableDefinitionColumnsAndCells) {
    Written w = Convert(Table(19, {"0000", "0000"}).bytes());
    ASSERT_EQ(w.result, 0);
    const auto names = w.OfType(0x61);
    ASSERT_EQ(names.size(), 1u);
    // The leading 20 is the packet's own length: two words of 2 bytes, seven two-byte characters
    // of "Table_0" making 14, and a closing word of 2.
    EXPECT_EQ(
        names[0]->data,
        W16(20) + W16(0) + B({'T', 0, 'a', 0, 'b', 0, 'l', 0, 'e', 0, '_', 0, '0', 0}) + W16(0));
    ASSERT_EQ(w.OfType(0x66).size(), 1u);
    EXPECT_EQ(w.OfType(0x66)[0]->data, W16(0));
    const std::vector<Fn> fns = Functions(Content(w));
    const auto def = Of(fns, 0xD4, 0x2A);
    ASSERT_EQ(def.size(), 1u);
    EXPECT_EQ(def[0]->flags, 0x83);
    ASSERT_EQ(def[0]->data.size(), 23u);
    // The 4 counts the packet indexes that follow it, of which only the first and the last are
    // used here. The word 12 then gives the length of the rest: 1 + 4 * 2 + 2 + 12 = 23 bytes.
    EXPECT_EQ(def[0]->data.substr(0, 12), B({4}) + W16(w.IndexOf(w.OfType(0x66)[0])) + W16(0) +
                                              W16(0) + W16(w.IndexOf(names[0])) + W16(12) + B({0}));
    const auto columns = Of(fns, 0xD4, 0x2C);
    ASSERT_EQ(columns.size(), 2u);
    // Lengths go from twips, 1440 to the inch, to units of 1200 to the inch, and the fraction is
    // cut. The column is 4880 - 2880 = 2000 twips wide, and 2000 * 1200 / 1440 = 1666.67 becomes
    // 1666.
    EXPECT_EQ(columns[0]->data.substr(0, 9), W16(17) + B({0}) + W16(1666) + W16(100) + W16(100));
    EXPECT_EQ(Of(fns, 0xD4, 0x2B).size(), 1u);
    EXPECT_EQ(Of(fns, 0xD0, 11).size(), 2u);  // a row's first cell
    EXPECT_EQ(Of(fns, 0xD0, 10).size(), 2u);
    const auto first = Of(fns, 0xD0, 11)[0];
    EXPECT_EQ(first->flags, 0);
    // With flags 0 there is no list of packet indexes, and the data opens with its length: the
    // word 16 counts the second word and the 14 bytes behind it.
    EXPECT_EQ(first->data,
              W16(16) + W16(0) + B({0x80, 0, 0, 0, 0x80, 0x84, 2, 0, 0, 0, 0, 0, 0, 0x84}));
    ASSERT_FALSE(fns.empty());
    EXPECT_EQ(Of(fns, 0xBF, -1).size(), 1u);
    // The margins of the table, and back to those before it.
    const auto lefts = Of(fns, 0xD2, 0);
    ASSERT_EQ(lefts.size(), 2u);
    // The table's left edge at 2880 twips is 2400 units. The 1200 units restored afterwards are
    // one inch, 1440 twips.
    EXPECT_EQ(lefts[0]->data, W16(2) + W16(2400));
    EXPECT_EQ(lefts[1]->data, W16(2) + W16(1200));
}

TEST(Wp6WriterTables, BordersBySource) {
    // Every side a single line.
    for (int source : {48, 19}) {
        Written w = Convert(Table(source, {"1111", "1111"}).bytes());
        ASSERT_EQ(w.result, 0);
        const std::vector<Fn> fns = Functions(Content(w));
        std::vector<const Fn*> cells;
        for (const Fn& f : fns)
            if (f.group == 0xD0) cells.push_back(&f);
        ASSERT_EQ(cells.size(), 4u);
        const int line = w.IndexOf(w.OfType(packet::kLineStyle)[0]);
        // Four cells in two rows of two, so cells 2 and 3 form the last row, and odd numbers the
        // last column. Source 48 gives each cell all four lines. Source 19 gives bottom lines only
        // in the last row and right lines only in the last column: cell 0 has the line twice and
        // then 0, 0, while cell 3 has it four times.
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool last_row = i >= 2;
            const bool last_column = i % 2 == 1;
            const bool all = source == 48;
            const std::string ids = B({4}) + W16(line) + W16(line) +
                                    W16(all || last_row ? line : 0) +
                                    W16(all || last_column ? line : 0);
            EXPECT_EQ(cells[i]->flags, 0x80);
            EXPECT_EQ(cells[i]->data.substr(0, 9), ids) << source << " cell " << i;
        }
    }
}

// Mixes cells that write a function with cells that only leave their text. Cell 1 spans two
// columns, so cell 2 lies under it, and cell 99 is beyond the three columns. That leaves the wide
// cell, the shaded one and the one numbered 0.
TEST(Wp6WriterTables, SpansShadingAndOddCellNumbers) {
    Stream s;
    s.Source(48);
    s.Rec(ColumnDefinition, {"08", "3", "10", "20", "0", "20", "30", "0", "30", "40", "0"});
    s.Rec(TableRow, {"3", "0", "0", "F000", "0000", "0000"});
    s.Rec(TableCell, {"1", "2", "1", "0", "1", "0", "1"}).Text("wide").Rec(ColumnBreak);
    s.Rec(TableCell, {"2", "1", "1", "0", "0", "0", "0"}).Text("covered").Rec(ColumnBreak);
    s.Rec(TableCell, {"3", "1", "1", "0", "0", "0", "3"})
        .Rec(Shading, {"0", "50", "ff"})
        .Text("shaded")
        .Rec(ColumnBreak);
    s.Rec(TableRow, {"3", "0", "0"});  // no border words kept
    s.Rec(TableCell, {"0", "1", "1", "0", "0", "0", "0"})
        .Rec(Shading, {"0", "50", "70"})  // colour 0x70: no fill
        .Text("x")
        .Rec(ColumnBreak);
    s.Rec(TableCell, {"99", "1", "1", "0", "0", "0", "0"}).Text("far").Rec(ColumnBreak);
    s.Rec(ColumnsEnd);
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::string content = Content(w);
    // Every cell's text stays.
    for (const char* text : {"wide", "covered", "shaded", "x", "far"})
        EXPECT_NE(content.find(text), std::string::npos) << text;
    // Copies rather than pointers, because the vector returned by Functions() exists only for the
    // length of the loop.
    std::vector<Fn> cells;
    for (const Fn& f : Functions(content))
        if (f.group == 0xD0) cells.push_back(f);
    ASSERT_EQ(cells.size(), 3u);  // the covered cell and cell 99 write nothing
    // The wide cell: top border (style 15 reads as 1), its alignment, a span of two columns.
    EXPECT_EQ(cells[0].flags, 0x80);
    // With flag 0x80 the data opens with a count of packet indexes. Here it is 1, for the top
    // border alone.
    EXPECT_EQ(cells[0].data.substr(0, 1), B({1}));
    EXPECT_NE(cells[0].data.find(B({0x84, 2, 1, 2, 0, 0, 0, 0, 0x84})), std::string::npos);
    // The span sits between two 0x85 bytes as columns and then rows, here 2 and 1.
    EXPECT_NE(cells[0].data.find(B({0x85, 2, 1, 0x85})), std::string::npos);
    // The shaded cell: four slots and a fill of 50 percent.
    ASSERT_EQ(w.OfType(packet::kFillStyle).size(), 1u);
    const int fill = w.IndexOf(w.OfType(packet::kFillStyle)[0]);
    // The count is 5: four border slots of two zero bytes each, since this cell has no lines, and
    // the fill's index in the fifth. The fill style being the only one also shows that the second
    // shading wrote no packet.
    EXPECT_EQ(cells[1].data.substr(0, 11), B({5, 0, 0, 0, 0, 0, 0, 0, 0}) + W16(fill));
    EXPECT_NE(cells[1].data.find(B({0x84, 2, 0, 3})), std::string::npos);
    // The next row's cell without a number: the running count, no fill for colour 0x70.
    EXPECT_EQ(cells[2].flags, 0);
    EXPECT_EQ(cells[2].data.substr(2, 3), B({0, 0, 0x80}));
}

TEST(Wp6WriterTables, CellsUnderATallCellStillStartTheirRows) {
    // Cell 1 of the first row spans three rows: in the rows below it cell 1 is a covered cell
    // that starts the row, its span marked 0x80.
    Stream s;
    s.Source(48);
    s.Rec(ColumnDefinition, {"08", "2", "10", "30", "0", "30", "50", "0"});
    for (int r = 1; r <= 3; ++r) {
        s.Rec(TableRow, {"2", "0", "0", "0000", "0000"});
        // The third value is the number of rows spanned and the fourth marks a cell covered from
        // above. Row 1 therefore passes 3 and 0, and rows 2 and 3 pass 1 and 1.
        s.Rec(TableCell, {"1", "1", r == 1 ? "3" : "1", r == 1 ? "0" : "1", "0", "0", "0"})
            .Rec(ColumnBreak);
        s.Rec(TableCell, {"2", "1", "1", "0", "0", "0", "0"}).Text("b").Rec(ColumnBreak);
    }
    s.Rec(ColumnsEnd);
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::vector<Fn> fns = Functions(Content(w));
    const auto starts = Of(fns, 0xD0, 11);
    ASSERT_EQ(starts.size(), 3u);
    // One column by three rows. In the rows below, the column count 1 carries the mark 0x80 and
    // becomes 0x81. Unlike a cell covered from the side, these cells do write a function, as each
    // row needs its first cell to start it.
    EXPECT_NE(starts[0]->data.find(B({0x85, 1, 3, 0x85})), std::string::npos);
    for (int r = 1; r < 3; ++r)
        EXPECT_NE(starts[r]->data.find(B({0x85, 0x81, 1, 0x85})), std::string::npos) << r;
    EXPECT_EQ(Of(fns, 0xD0, 10).size(), 3u);
}

TEST(Wp6WriterTables, TableInsideACellLeavesTheOuterTableGoingOn) {
    Stream s;
    s.Source(48);
    s.Rec(ColumnDefinition, {"08", "2", "10", "30", "0", "30", "50", "0"});
    s.Rec(TableRow, {"2", "0", "0", "0000", "0000"});
    s.Rec(TableCell, {"1", "1", "1", "0", "0", "0", "0"});
    s.Rec(ColumnDefinition, {"08", "1", "12", "28", "0"});
    s.Rec(TableRow, {"1", "0", "0", "0000"});
    s.Rec(TableCell, {"1", "1", "1", "0", "0", "0", "0"}).Text("inner").Rec(ColumnBreak);
    // The ColumnsEnd closes the inner table only; the ColumnBreak behind it ends the outer table's
    // first cell. If the inner end closed both tables, the next cell would have no table to belong
    // to.
    s.Rec(ColumnsEnd).Rec(ColumnBreak);
    s.Rec(TableCell, {"2", "1", "1", "0", "0", "0", "0"}).Text("outer").Rec(ColumnBreak);
    s.Rec(ColumnsEnd).Text("after");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::vector<Fn> fns = Functions(Content(w));
    EXPECT_EQ(Of(fns, 0xD4, 0x2A).size(), 2u);
    // One row start comes from the outer table and one from the inner. The inner table has a
    // single cell, so it adds nothing to the count of following cells below.
    EXPECT_EQ(Of(fns, 0xD0, 11).size(), 2u);
    EXPECT_EQ(Of(fns, 0xD0, 10).size(), 1u);  // the outer table's second cell
    EXPECT_EQ(Of(fns, 0xBF, -1).size(), 2u);
    ASSERT_EQ(w.OfType(0x61).size(), 2u);
    // Tables are numbered as they open, so the inner one is Table_1 although it ends first.
    EXPECT_NE(w.OfType(0x61)[1]->data.find(B({'_', 0, '1', 0})), std::string::npos);
}

TEST(Wp6WriterTables, SeventyColumnsAreCutToSixtyFour) {
    std::string params =
        "08\x1F"
        "70\x1F";
    // Seventy sets of left edge, right edge and a third value, one position wide each: 0 to 1, 1
    // to 2 and so on up to 69 to 70.
    for (int i = 0; i < 70; ++i)
        params += std::to_string(i) + "\x1F" + std::to_string(i + 1) + "\x1F" + "0\x1F";
    Stream s;
    s.Raw(ColumnDefinition, params).Rec(ColumnsEnd).Text("after");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::vector<Fn> fns = Functions(Content(w));
    EXPECT_EQ(Of(fns, 0xD4, 0x2C).size(), 64u);
    // The parameters of the six columns cut off must still be consumed. Were they left in the
    // stream, they would turn up as text or disturb what follows the table.
    EXPECT_EQ(Content(w).substr(Content(w).size() - 5), "after");
}

TEST(Wp6WriterTables, TableWithoutColumnsWritesItsTextOnly) {
    Stream s;
    s.Rec(ColumnDefinition, {"08", "0"})
        .Rec(TableRow, {"1", "0", "0", "1111"})
        .Rec(TableCell, {"1", "1", "1", "0", "0", "0", "0"})
        .Text("t")
        .Rec(ColumnsEnd)
        .Text("u");
    Written w = Convert(s.bytes());
    // A definition of zero columns opens no table, so the row and the cell write no functions
    // either. The run reports 5 but still leaves a document holding both pieces of text.
    EXPECT_EQ(w.result, 5);
    EXPECT_EQ(Content(w), "tu");
}

TEST(Wp6WriterTables, RowCountLookAheadGivesEverythingBack) {
    // Another source: the rows are counted ahead; the text after the table is unchanged.
    Stream s = Table(19, {"0000", "0000"}, 3);
    // A code follows the text, so the look-ahead has to give back records as well as characters,
    // and in their order. The bold function must stand directly between "after" and "bold".
    s.Text("after").Rec(BoldOn).Text("bold");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::string content = Content(w);
    EXPECT_NE(content.find(std::string("after") + B({0xF2, 12, 0xF2}) + "bold"), std::string::npos);
}

TEST(Wp6WriterColumns, TextColumnsAndTheirEnd) {
    Stream s;
    s.Rec(ColumnDefinition,
          {"10", "2", "10", "40", "0", "45", "75", "0", "1440", "5760", "0", "6480", "10800", "0"})
        .Text("a")
        .Rec(ColumnBreak)
        .Text("b")
        .Rec(ColumnsEnd);
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::vector<Fn> fns = Functions(Content(w));
    const auto def = Of(fns, 0xD2, 2);
    ASSERT_EQ(def.size(), 2u);
    // Column widths and the gap are taken from the twips: 5760 - 1440 = 4320 gives 3600 units, and
    // 6480 - 5760 = 720 gives 600. The word 15 counts from the byte after it to the last width, 6
    // bytes and three groups of 3, and leaves out the seven zeros.
    EXPECT_EQ(def[0]->data, W16(15) + B({0}) + W16(0) + W16(0) + B({2, 1}) + W16(3600) + B({1}) +
                                W16(600) + B({1}) + W16(3600) + std::string(7, '\0'));
    // A layout of one column ends the columns. The count stands at offset 7, where the first
    // definition has its 2.
    EXPECT_EQ(def[1]->data, W16(6) + B({0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Of(fns, 0xD2, 3).size(), 1u);  // the line between the columns
    EXPECT_EQ(Of(fns, 0xC9, -1).size(), 1u);
    // One column gives no layout; 30 columns are cut to 24.
    Written one = Convert(Stream().Rec(ColumnDefinition, {"00", "1", "10", "40", "0"}).bytes());
    EXPECT_EQ(Content(one), "");
    Stream many;
    // Thirty columns are announced but only one pair of edges is given, so the writer has to cope
    // with the missing ones as well as cut the count.
    many.Raw(ColumnDefinition,
             "01\x1F"
             "30\x1F"
             "1\x1F"
             "2\x1F"
             "0\x1F");
    many.Text("z");
    Written cut = Convert(many.bytes());
    ASSERT_EQ(cut.result, 0);
    const std::vector<Fn> cut_fns = Functions(Content(cut));
    const auto layout = Of(cut_fns, 0xD2, 2);
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(layout[0]->data[7]), 24);
    EXPECT_EQ(Content(cut).back(), 'z');
}

TEST(Wp6WriterColumns, EvenColumnsWiderThanTheTextGetTheSmallestGap) {
    // Three columns of 40 character widths in a text of 9360 twips.
    Written w = Convert(Stream().Rec(ColumnDefinition, {"01", "3", "10", "50", "0"}).bytes());
    ASSERT_EQ(w.result, 0);
    const std::vector<Fn> fns = Functions(Content(w));
    const auto layout = Of(fns, 0xD2, 2);
    ASSERT_EQ(layout.size(), 1u);
    // The gaps are one character width: 144 twips, 120 units.
    EXPECT_EQ(layout[0]->data.substr(11, 3), B({1}) + W16(120));
}

TEST(Wp6WriterPage, PageAndParagraphSettings) {
    // The expected content is the complete body after the opening, so a function too many fails a
    // case as surely as a wrong one. That is how the table shows that a repeated WidowOrphanOn is
    // written once, that LineHeight replaces the line spacing before it, and that
    // VerticalCentering with 3 writes nothing.
    struct Case {
        Stream stream;
        std::string version;
        std::string content;
    } cases[] = {
        {Stream().Rec(HeaderMargin, {"0", "200"}), "0", Function(0xD1, 0, 0, B({2, 0}) + W16(360))},
        {Stream().Rec(HeaderMargin, {"0", "200"}), "1", Function(0xD1, 0, 0, B({2, 0}) + W16(166))},
        {Stream().Rec(LineSpacing, {"2", "3", "360"}), "1",
         Function(0xD3, 1, 0, B({4, 0}) + W16(32767) + W16(1))},
        {Stream().Rec(LineSpacing, {"2", "3", "360"}).Rec(LineHeight, {"300"}), "1",
         Function(0xD3, 0, 0, B({2, 0}) + W16(250))},
        {Stream().Rec(SpaceAfter, {"120"}), "1",
         Function(0xD3, 10, 0, B({4, 0}) + W16(32768) + W16(1) + B({0, 0, 0, 0}))},
        {Stream().Rec(WidowOrphanOn, {"2"}).Rec(WidowOrphanOn, {"2"}), "1",
         Function(0xD1, 6, 0, B({1, 0, 1}))},
        {Stream().Rec(PageOrientation), "1",
         Function(0xD1, 17, 0,
                  B({82, 0, 0xFF, 0xFF, 0xFF}) + W16(13200) + W16(10200) + B({0, 0}) +
                      std::string(73, '\0'))},
        {Stream().Rec(VerticalCentering, {"3"}), "1", ""},
        {Stream().Rec(VerticalCentering), "1", Function(0xD1, 4, 0, B({1, 0, 1}))},
        {Stream().Rec(JustifyFull, {"1"}).Rec(JustifyCenter), "1",
         Function(0xD3, 5, 0, B({1, 0, 4})) + Function(0xD3, 5, 0, B({1, 0, 2}))},
        {Stream().Rec(HeaderDistance, {"2"}), "1", Function(0xD1, 26, 0, B({2, 0}) + W16(400))},
        {Stream().Rec(RightIndent, {"5", "720"}).Rec(LeftRightMargins, {"1", "2", "3", "4"}), "1",
         Function(0xD3, 13, 0, B({2, 0}) + W16(600))},
        {Stream().Rec(ParagraphMarginAdjust, {"0", "0", "10", "20"}), "1",
         Function(0xD3, 3, 0, B({1, 0, 20}))},
        {Stream().Rec(PageSuppress, {"1F"}), "1", Function(0xD1, 2, 0, B({1, 0, 0x1F}))},
    };
    // Line counts are a fraction word in 65536ths and a whole number. SpaceAfter 120 is half a
    // line of 240 on top of one line, so 32768 and 1; LineSpacing 360 is 1.5 lines too but comes
    // out as 32767 and 1. Plain lengths are scaled: HeaderMargin 200 becomes 166 in version 1,
    // while version 0 writes 360 for the same input.
    for (const Case& c : cases) {
        Written w = Convert(c.stream.bytes(), c.version);
        ASSERT_EQ(w.result, 0);
        EXPECT_EQ(Content(w), c.content);
    }
    // A header of two lines and a distance of 360: 1440 - 480 - 360 = 600 twips.
    Written top = Convert(Stream()
                              .Rec(HeaderBegin, {"04", "2", "0", "65"})
                              .Text("h")
                              .Rec(SoftReturn)
                              .Text("i")
                              .Rec(HardReturn)
                              .Rec(HeaderFooterEnd, {"2", "04", "240"})
                              .Rec(TopMargin, {"6", "6", "1440"})
                              .bytes());
    ASSERT_EQ(top.result, 0);
    const std::string content = Content(top);
    // The header's own function comes first, so only the end is compared. A function with 4 data
    // bytes is 12 long, and 600 twips are 500 units.
    EXPECT_EQ(content.substr(content.size() - 12), Function(0xD1, 0, 0, B({2, 0}) + W16(500)));
}

TEST(Wp6WriterPage, ParagraphBorderNamesItsBorderStyle) {
    Written w = Convert(Stream().Rec(ParagraphBorder, {"1111", "0"}).bytes());
    ASSERT_EQ(w.result, 0);
    const auto borders = w.OfType(packet::kBorderStyle);
    // The paragraph's border style is the last packet of its type; those before it belong to the
    // start packets.
    const int index = w.IndexOf(borders.back());
    std::string data = B({2}) + W16(index) + W16(0) + W16(18) + std::string(18, '\0');
    // The 18 bytes counted by the word before them start at offset 7, so this is the fifteenth of
    // them. It stays 0 in the case without borders below, where the index is 0 as well.
    data[21] = 2;
    EXPECT_EQ(Content(w), Function(0xD3, 15, 0x80, data));
    Written none = Convert(Stream().Rec(ParagraphBorder, {"0000"}).bytes());
    EXPECT_EQ(Content(none),
              Function(0xD3, 15, 0x80, B({2, 0, 0, 0, 0, 18, 0}) + std::string(18, '\0')));
}

}  // namespace

namespace {

// Numbers up to 2^31 - 1 where lengths and counts stand: the document is written whole (the
// sanitizer build checks the arithmetic).
TEST(Wp6WriterPage, HugeNumbersKeepTheDocumentWhole) {
    const std::string big = "2147483647";
    Stream s;
    // Widths and sums are pushed past the range of an int, not just the single values. The column
    // from -5 to 2147483647, for one, is 2147483652 positions wide, which a signed 32-bit number
    // cannot hold.
    s.Rec(TopMargin, {"0", big})
        .Rec(BottomMargin, {big})
        .Rec(HeaderDistance, {big})
        .Rec(LineSpacing, {"0", big})
        .Rec(SpaceAfter, {big})
        .Rec(SpaceBefore, {big})
        .Rec(PageWidth, {big})
        .Rec(RightIndent, {big})
        .Rec(Indent, {"0", big})
        .Rec(LineNumbering, {"00", "00", "00", "FFFFFFFF", big})
        .Rec(LeftRightMargins, {"0", "0", big, big})
        .Rec(HeaderBegin, {"04", "2", big, big})
        .Text("h")
        .Rec(HeaderFooterEnd, {"2", "04", "240"})
        .Rec(ColumnDefinition, {"01", "3", "-5", big, "0"})
        .Rec(ColumnsEnd)
        .Rec(ColumnDefinition, {"08", "2", "0", big, "0", big, "0", "0"})
        .Rec(TableRow, {big, "0", "0", "1111"})
        .Rec(TableCell, {"1", big, big, "0", "0", "0", "0"})
        .Rec(TableCell, {big, "1", "1"})
        .Rec(ColumnsEnd)
        .Raw(NumberingDefinition, "1\x1F" + big +
                                      "\x1F\x1F"
                                      "0\x1F"
                                      "0\x1F\x1F"
                                      "0\x1F");
    for (int i = 0; i < 3; ++i)
        s.Rec(ParagraphNumberBegin, {"1"}).Rec(ParagraphNumberEnd);
    s.Text("end");
    Written w = Convert(s.bytes());
    // Either result leaves a document behind. What counts is that its index reads back and that
    // the last text is still the end of the body.
    EXPECT_TRUE(w.result == 0 || w.result == 5) << w.result;
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(Content(w).substr(Content(w).size() - 3), "end");
}

}  // namespace
