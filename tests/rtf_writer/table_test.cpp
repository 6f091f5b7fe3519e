// Tables, their rows, cells, borders and merged cells, and positioned frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

// Joins a source record and the test's records before converting, as the rows and frames are
// checked in the body alone.
std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A table of cells with the given edges in twips (the columns from them).
Stream& Table(Stream& s, const std::vector<std::pair<int, int>>& cells) {
    // The edges go in twice, first in columns and then in twips. A column is 144 twips, and adding
    // 72 rounds to the nearest: 1800 gives 1872 / 144 = 13, and 3816, which is 26.5 columns, gives
    // 27.
    std::vector<std::string> values = {"08", std::to_string(cells.size())};
    for (auto [left, right] : cells) {
        values.push_back(std::to_string((left + 72) / 144));
        values.push_back(std::to_string((right + 72) / 144));
        values.push_back("0");
    }
    // These are the exact edges, and the row definitions in the output follow them: 3816 would
    // have come back from the columns as 3888.
    for (auto [left, right] : cells) {
        values.push_back(std::to_string(left));
        values.push_back(std::to_string(right));
        values.push_back("0");
    }
    std::string body;
    for (const std::string& v : values)
        body += v + "\x1F";
    // The definition must come before ColumnsBegin, which starts the table it describes.
    return s.Raw(ColumnDefinition, body).Rec(ColumnsBegin);
}

// A row of n cells with the border words and alignment given.
Stream& Row(Stream& s, const std::vector<std::string>& borders, const std::string& alignment = "0",
            const std::string& height = "0") {
    // The number of border words is also the number of cells, so a caller must give one word per
    // cell even when it has no borders.
    std::string body = std::to_string(borders.size()) + "\x1F" + "0\x1F" + height + "\x1F";
    for (const std::string& b : borders)
        body += b + "\x1F";
    body += alignment + "\x1F";
    return s.Raw(TableRow, body);
}

Stream& Cell(Stream& s, int number, const std::string& text, int span = 1,
             const std::string& alignment = "0") {
    // ColumnBreak is what ends the cell and yields its \cell. A test that needs a cell left open
    // has to write the TableCell record itself.
    return s.Rec(TableCell, {std::to_string(number), std::to_string(span), "1", "0", alignment})
        .Text(text)
        .Rec(ColumnBreak);
}

// The next TableRow ends the row before it, and ColumnsEnd ends the last one, so no row needs an
// end record.
TEST(RtfWriterTable, RowsOfCells) {
    Stream s;
    Table(s, {{1800, 3600}, {3600, 5400}, {5400, 7200}});
    Row(s, {"0000", "0000", "0000"});
    Cell(s, 1, "a");
    Cell(s, 2, "b");
    Cell(s, 3, "c");
    Row(s, {"0000", "0000", "0000"});
    Cell(s, 1, "d");
    Cell(s, 2, "e");
    Cell(s, 3, "f");
    s.Rec(ColumnsEnd).Text("after");
    // The positions are right edges less the 1800 at which the table starts: 3600, 5400 and 7200
    // become 1800, 3600 and 5400. The cells touch, so \trgaph is 0.
    const std::string row = "\\trowd \\trleft0 \\trgaph0 \\cellx1800 \\cellx3600 \\cellx5400 ";
    EXPECT_EQ(BodyOf(s), "\\pard \\intbl \\intbl " + row +
                             "\\pard \\intbl a\\cell b\\cell c\\cell \\intbl \\row " + row +
                             "\\pard \\intbl d\\cell e\\cell f\\cell \\row \\pard \\pard after");
}

// A table inside a note that stands in a table cell has no rows in RTF: its text stays as the
// note's paragraphs, and the row around the note is not ended inside it.
TEST(RtfWriterTable, ATableInANoteOfACellIsFlattened) {
    Stream s;
    Table(s, {{1800, 3600}, {3600, 5400}});
    Row(s, {"0000", "0000"});
    Cell(s, 1, "a");
    // Written by hand in place of Cell, which would add the break and close the cell before the
    // note could stand in it.
    s.Rec(TableCell, {"2", "1", "1", "0", "0"}).Text("b");
    s.Rec(FootnoteBegin, {"00", "00", "01", "00", "02", "00", "02", "01", "FF", "13", "72", "8D"});
    Table(s, {{1800, 3600}});
    Row(s, {"0000"});
    Cell(s, 1, "noted");
    // The first ColumnsEnd ends the table in the note and must leave the outer one alone; "c" and
    // its break then still belong to the second outer cell.
    s.Rec(ColumnsEnd).Rec(FootnoteEnd).Text("c").Rec(ColumnBreak).Rec(ColumnsEnd).Text("after");
    const std::string body = BodyOf(s);
    const size_t note = body.find("\\footnote");
    ASSERT_NE(note, std::string::npos) << body;
    // The group of the note's number closes with a single brace, so the first "}}" is the end of
    // the note and of its reference.
    const size_t note_end = body.find("}}", note);
    const std::string in_note = body.substr(note, note_end - note);
    EXPECT_NE(in_note.find("noted"), std::string::npos) << body;
    for (const char* word : {"\\cell", "\\row", "\\trowd", "\\intbl"})
        EXPECT_EQ(in_note.find(word), std::string::npos) << word << ": " << in_note;
    // Both words must come after the note, in this order, or the outer row would have been broken
    // by it.
    EXPECT_NE(body.find("}}c\\cell \\row "), std::string::npos) << body;
}

// In the first case the gap is 3816 - 3600 = 216, and \trgaph is half of it, 108. Each right edge
// takes that half too: 3600 + 108 - 1800 = 1908. The left edge gives it up: 2016 - 108 - 1800 =
// 108. In the border words each digit is one side, and the eight digits come out as six different
// \brdr words, since 3 and 4 share one and so do 5 and 6.
TEST(RtfWriterTable, RowDefinitions) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        std::vector<std::string> borders;
        std::string alignment;
        std::string height;
        std::string row;
    } cases[] = {
        {"a gap between the cells and an indent from the margin",
         {{2016, 3600}, {3816, 5400}},
         {"0000", "0000"},
         "0",
         "0",
         "\\trowd \\trleft108 \\trgaph108 \\cellx1908 \\cellx3708 "},
        {"a centred row of a height",
         {{1800, 3600}},
         {"0000"},
         "2",
         "600",
         "\\trowd \\trqc \\trrh600 \\trleft0 \\trgaph0 \\cellx1800 "},
        {"a right-aligned row",
         {{1800, 3600}},
         {"0000"},
         "3",
         "0",
         "\\trowd \\trqr \\trleft0 \\trgaph0 \\cellx1800 "},
        {"borders of every kind from the top",
         {{1800, 3600}, {3600, 5400}},
         {"1234", "5678"},
         "0",
         "0",
         "\\trowd \\trleft0 \\trgaph0 \\clbrdrt \\brdrs \\clbrdrl \\brdrdb \\clbrdrb \\brdrdot "
         "\\clbrdrr \\brdrdot \\cellx1800 \\clbrdrt \\brdrth \\clbrdrl \\brdrth \\clbrdrb "
         "\\brdrhair \\clbrdrr \\brdrsh \\cellx3600 "},
    };
    for (const auto& c : cases) {
        Stream s;
        Table(s, c.cells);
        // No cell record is needed, as only the row definition is looked for; the text gives the
        // row something to hold.
        Row(s, c.borders, c.alignment, c.height).Text("x");
        const std::string body = BodyOf(s);
        EXPECT_NE(body.find(c.row), std::string::npos) << c.name << ": " << body;
    }
}

TEST(RtfWriterTable, MergedCells) {
    Stream s;
    Table(s, {{1800, 3600}, {3600, 5400}, {5400, 7200}});
    Row(s, {"0000", "0000", "0000"});
    // The span of 2 covers the second cell as well, so the next cell is number 3.
    Cell(s, 1, "wide", 2);
    Cell(s, 3, "c");
    s.Rec(TableRowEnd).Rec(ColumnsEnd);
    const std::string body = BodyOf(s);
    // The span is stated by the cell record, which comes after the row record, yet \clmgf and
    // \clmrg belong in the row's definition. The merged cell keeps its own \cellx3600, so the row
    // still has three positions and needs three \cell words.
    EXPECT_NE(body.find("\\clmgf \\cellx1800 \\clmrg \\cellx3600 \\cellx5400 "), std::string::npos)
        << body;
    // The row end writes the cell that no break ended.
    EXPECT_NE(body.find("wide\\cell c\\cell \\cell \\row "), std::string::npos) << body;
}

TEST(RtfWriterTable, CellAlignment) {
    Stream s;
    Table(s, {{1800, 3600}, {3600, 5400}});
    Row(s, {"0000", "0000"});
    Cell(s, 1, "centred", 1, "2");
    Cell(s, 2, "plain");
    s.Rec(ColumnsEnd);
    const std::string body = BodyOf(s);
    // \qc would last beyond \cell, so the plain cell needs a \pard. That \pard also clears \intbl,
    // which is why \intbl is written again.
    EXPECT_NE(body.find("\\qc \\pard \\intbl \\qc centred\\cell \\pard \\intbl plain\\cell "),
              std::string::npos)
        << body;
}

TEST(RtfWriterTable, RowsOfMoreThanThirtyOneCells) {
    std::vector<std::pair<int, int>> cells;
    std::vector<std::string> borders;
    // Forty cells of 200 twips side by side, nine more than the 31 that a row keeps.
    for (int i = 0; i < 40; ++i) {
        cells.push_back({1800 + i * 200, 2000 + i * 200});
        borders.push_back("0000");
    }
    Stream s;
    Table(s, cells);
    Row(s, borders);
    for (int i = 1; i <= 40; ++i)
        Cell(s, i, "x");
    s.Rec(ColumnsEnd);
    const std::string body = BodyOf(s);
    size_t cellx = 0;
    for (size_t at = body.find("\\cellx"); at != std::string::npos;
         at = body.find("\\cellx", at + 1))
        ++cellx;
    // The definition is cut at 31 positions, and the number of \cell words below has to agree with
    // it.
    EXPECT_EQ(cellx, 31u);
    // The blank after \cell keeps \cellx out of this count.
    size_t ends = 0;
    for (size_t at = body.find("\\cell "); at != std::string::npos;
         at = body.find("\\cell ", at + 1))
        ++ends;
    // 30 cells end with their word; the 31st and later breaks end paragraphs, and the row's
    // end completes the 31.
    EXPECT_EQ(ends, 31u) << body;
}

TEST(RtfWriterFrame, AFrameAtALineStart) {
    // Frame: kind 0, anchor 1, top, exact horizontal, page, no wrap, 2880 x 0 at 1440, 720,
    // single borders 60 twips wide on every side.
    Stream s;
    s.Rec(FrameBegin, {"00", "1", "1", "4", "2", "0", "2880", "0", "1440", "720", "60", "60", "60",
                       "60", "1111", "0", "0", "", "0"})
        .Text("framed")
        .Rec(FrameEnd)
        .Text("after");
    // The position and the borders are written twice because the \pard ahead of the text clears
    // them as paragraph properties. The height 0 leaves no \absh, and the place at the top gives
    // \posyt, so the 720 is not used.
    EXPECT_EQ(BodyOf(s),
              "{\\pard \\posx1440 \\posyt \\phpg \\pvmrg \\absw2880 \\dxfrtext60 \\nowrap "
              "\\brdrt \\brdrs \\brdrl \\brdrs \\brdrb \\brdrs \\brdrr \\brdrs "
              "\\pard \\posx1440 \\posyt \\phpg \\pvmrg \\absw2880 \\dxfrtext60 \\nowrap "
              "\\brdrt \\brdrs \\brdrl \\brdrs \\brdrb \\brdrs \\brdrr \\brdrs framed\\par }"
              "\\pard \\pard after");
}

TEST(RtfWriterFrame, AFrameInsideALineWaitsForTheParagraphEnd) {
    // The height 720 is written as \absh-720, since a negative value means an exact height in RTF.
    // The offset 360 becomes \posy360. The sixth value is "1" here and leaves out the \nowrap that
    // "0" gave above, and border word "0000" writes no borders.
    Stream s;
    s.Text("text ")
        .Rec(FrameBegin, {"00", "0", "4", "0", "0", "1", "1440", "720", "0", "0", "0", "0", "0",
                          "0", "0000", "0", "360"})
        .Text("inside")
        .Rec(FrameEnd)
        .Text("more")
        .Par()
        .Text("next");
    // Nothing of the frame stands in the line; its group follows the paragraph.
    EXPECT_EQ(BodyOf(s),
              "\\pard text more\\par \r\n{\\pard \\posxl \\posy360 \\phmrg \\pvmrg \\absh-720 "
              "\\absw1440 \\dxfrtext0 inside\\par }\\pard \\pard next");
}

TEST(RtfWriterFrame, EquationFramesAndFramesWithoutEnds) {
    Stream eq;
    eq.Rec(FrameBegin, {"01", "0", "4", "0", "0", "1", "1440", "0", "0", "0"})
        .Text("x")
        .Rec(FrameEnd)
        .Text("y");
    const std::string body = BodyOf(eq);
    // rfind with position 0 tests whether the body starts with the string. \* lets a reader that
    // does not know \wpeqn skip the whole group.
    EXPECT_EQ(body.rfind("{\\*\\wpeqn \\pard ", 0), 0u) << body;
    // \v hides the equation's text in readers that do show the group.
    EXPECT_NE(body.find("\\v \\pard "), std::string::npos) << body;
    EXPECT_NE(body.find("x\\par }\\pard \\pard y"), std::string::npos) << body;
    // An end without its frame closes nothing; a frame without its end is closed.
    for (const Stream& s : {Stream().Text("a").Rec(FrameEnd).Text("b"),
                            Stream().Rec(FrameBegin, {"00", "0", "4"}).Text("open")}) {
        // The full RTF is taken here, since the braces can be counted only over the whole
        // document.
        rtfwtest::Converted out = Convert(Stream().Source().bytes() + s.bytes());
        EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << out.rtf;
    }
}

}  // namespace
