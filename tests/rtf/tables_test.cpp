// Tables: row definitions, the column region with TableRow and TableCell records, merged
// cells, borders, row heights and alignment, and leaving the table.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;
using rtftest::Count;
using rtftest::FirstRecord;

const char kTwoCells[] = "\\trowd\\trgaph108\\cellx2000\\cellx4000 \\intbl A\\cell B\\cell\\row ";

TEST(RtfTables, ATwoCellTable) {
    EXPECT_EQ(CleanBody(kTwoCells),
              "<ColumnDefinition 0E,2,13,26,0,27,40,0,1908,3692,0,3908,5692,0><ColumnsBegin>"
              "<TableRow 2,0,0,0000,0000,0><TableCell 1,1,1,0,0,2,0>A<ColumnBreak>"
              "<TableCell 2,1,1,0,0,2,0>B<ColumnBreak><ColumnsEnd>");
}

// A note in a cell, with the \intbl that pandoc and AbiWord repeat inside it: the note holds
// no table of its own, and the cell goes on around it. A note that defines a row has one.
TEST(RtfTables, ANoteInACellIsNoTable) {
    const std::string note =
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B{\\super\\chftn}{\\footnote\\chftn "
        "\\pard\\intbl {\\pard\\intbl Noted.\\par}}C\\cell\\row\\pard after";
    std::string body = CleanBody(note);
    EXPECT_EQ(Count(body, "<ColumnDefinition"), 1) << body;
    EXPECT_EQ(Count(body, "<TableRow"), 1) << body;
    EXPECT_NE(body.find("<FootnoteReferenceMark>Noted.<HardReturn><FootnoteEnd>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<FootnoteEnd>C<ColumnBreak><ColumnsEnd>after"), std::string::npos) << body;
    std::string own = CleanBody(
        "\\trowd\\cellx2000\\pard\\intbl A{\\footnote \\trowd\\cellx1000\\pard\\intbl n\\cell\\row}"
        "\\cell\\row\\pard after");
    EXPECT_EQ(Count(own, "<ColumnDefinition"), 2) << own;
}

TEST(RtfTables, RowsOfOneDefinitionShareTheirRegion) {
    std::string same = CleanBody(std::string(kTwoCells) + kTwoCells + "\\pard after");
    EXPECT_EQ(Count(same, "<ColumnDefinition"), 1) << same;
    EXPECT_EQ(Count(same, "<TableRow"), 2) << same;
    EXPECT_EQ(Count(same, "<ColumnsEnd>after"), 1) << same;

    // A changed definition ends the region and opens a new one.
    std::string changed = CleanBody(
        std::string(kTwoCells) + "\\trowd\\trgaph108\\cellx3000\\intbl C\\cell\\row\\pard after");
    EXPECT_EQ(Count(changed, "<ColumnDefinition"), 2) << changed;
    EXPECT_EQ(Count(changed, "<ColumnBreak><ColumnsEnd><ColumnDefinition 0E,1,"), 1) << changed;
    EXPECT_EQ(rtftest::PlainText(ConvertText(std::string(kTwoCells) + "\\pard after")),
              "A|B|after");
}

TEST(RtfTables, RowHeightsBordersAndAlignment) {
    struct Case {
        const char* row;  // between \trowd and the cell
        const char* table_row;
    } cases[] = {
        {"\\trrh299\\cellx1000", "<TableRow 1,0,0,0000,0>"},
        {"\\trrh300\\cellx1000", "<TableRow 1,1,300,0000,0>"},
        {"\\trrh-600\\cellx1000", "<TableRow 1,3,600,0000,0>"},  // an exact height
        {"\\box\\brdrs\\cellx1000", "<TableRow 1,0,0,1111,0>"},
        {"\\clbrdrt\\brdrdb\\cellx1000", "<TableRow 1,0,0,2000,0>"},
        {"\\clbrdrl\\brdrs\\clbrdrb\\brdrth\\cellx1000", "<TableRow 1,0,0,0150,0>"},
        {"\\clbrdrr\\brdrhair\\cellx1000\\clbrdrt\\brdrsh\\cellx2000",
         "<TableRow 2,0,0,0007,8000,0>"},
        // A cell at the position of the one before has no width and no border between them.
        {"\\clbrdrr\\brdrs\\cellx1000\\clbrdrl\\brdrs\\cellx1000", "<TableRow 2,0,0,0000,0000,0>"},
        {"\\trqc\\cellx1000", "<TableRow 1,0,0,0000,2>"},
        {"\\trqr\\cellx1000", "<TableRow 1,0,0,0000,3>"},
    };
    for (const Case& c : cases) {
        auto out = ConvertText(std::string("\\trowd") + c.row + "\\intbl x\\cell\\row");
        EXPECT_TRUE(out.problems.empty()) << c.row;
        EXPECT_EQ(FirstRecord(out.body, "TableRow"), c.table_row) << c.row;
    }
}

TEST(RtfTables, AlignedRowsAreMovedIntoTheTextWidth) {
    // A 2000-twip row in the 8640-twip text width: centred it starts 3320 further in.
    auto centred = ConvertText("\\trowd\\trqc\\trgaph100\\cellx2000\\intbl x\\cell\\row");
    EXPECT_EQ(FirstRecord(centred.body, "ColumnDefinition"),
              "<ColumnDefinition 2E,1,36,49,0,5220,7020,0>");
    auto right = ConvertText("\\trowd\\trqr\\trgaph100\\cellx2000\\intbl x\\cell\\row");
    EXPECT_EQ(FirstRecord(right.body, "ColumnDefinition"),
              "<ColumnDefinition 3E,1,59,72,0,8540,10340,0>");
    auto left_edge = ConvertText("\\trowd\\trleft-108\\trgaph108\\cellx2000\\intbl x\\cell\\row");
    EXPECT_EQ(FirstRecord(left_edge.body, "ColumnDefinition"),
              "<ColumnDefinition 0E,1,13,26,0,1800,3692,0>");
}

TEST(RtfTables, MergedCells) {
    std::string body = CleanBody(
        "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\clmrg\\cellx3000\\cellx4000"
        "\\intbl A\\cell\\cell\\cell B\\cell\\row");
    // The run's first cell spans three; the cells merged into it get no TableCell, and every
    // cell keeps its own width.
    EXPECT_EQ(body,
              "<ColumnDefinition 0E,4,13,19,0,19,26,0,26,33,0,33,40,0,1800,2800,0,2800,3800,0,"
              "3800,4800,0,4800,5800,0><ColumnsBegin><TableRow 4,0,0,0000,0000,0000,0000,0>"
              "<TableCell 1,3,1,0,0,2,0>A<ColumnBreak><ColumnBreak><ColumnBreak>"
              "<TableCell 4,1,1,0,0,2,0>B<ColumnBreak><ColumnsEnd>");
}

TEST(RtfTables, ACellClosesItsAlignmentAndStyle) {
    std::string body = CleanBody(
        "{\\stylesheet{\\s1\\i Cell;}}\\trowd\\cellx3000\\cellx6000"
        "\\pard\\intbl\\qc\\s1 A\\cell B\\cell\\row\\pard after");
    EXPECT_NE(body.find("<CenterBegin 0,42,13>"), std::string::npos) << body;
    EXPECT_NE(body.find("A<CenterEnd><NamedFormatEnd Cell,0><ItalicOff><NamedFormatCodesEnd>"
                        "<ColumnBreak><TableCell 2,1,1,0,0,2,0>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("B<CenterEnd>"), std::string::npos) << body;
    EXPECT_EQ(Count(body, "<CenterBegin"), Count(body, "<CenterEnd>")) << body;
}

TEST(RtfTables, RowsBeyondTheirCapacityAndBrokenTables) {
    std::string many = "\\trowd";
    for (int i = 1; i <= 40; ++i)
        many += "\\cellx" + std::to_string(i * 100);
    auto wide = ConvertText(many + "\\intbl x\\cell\\row");
    EXPECT_TRUE(wide.problems.empty()) << wide.problems.front();
    EXPECT_EQ(FirstRecord(wide.body, "TableRow").rfind("<TableRow 32,0,0,", 0), 0u);

    const char* broken[] = {
        "\\intbl x\\cell y\\cell",              // cells without a row definition
        "\\cell\\cell\\row\\row",               // cells of no table
        "\\trowd\\cellx1000\\intbl x\\pard y",  // a table left within its row
        "\\trowd\\cellx1000\\intbl {x\\cell}\\row{\\intbl y}",
        "\\clmrg\\clmrg\\clmgf\\trowd\\clmrg\\cellx100\\intbl\\cell",
        "\\trowd\\trgaph-5000\\trleft999999999\\cellx-9999999\\intbl x\\cell",
    };
    for (const char* text : broken) {
        auto out = ConvertText(text);
        EXPECT_EQ(out.result, 0) << text;
        EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
        EXPECT_EQ(Count(out.body, "<ColumnsBegin>"), Count(out.body, "<ColumnsEnd>")) << text;
    }
}

}  // namespace
