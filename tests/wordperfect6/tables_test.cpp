// Tables: the column definition, rows written behind their TableRow with every column's
// border word, cells and their formats, spans and fillers, formulas, and table ends.
#include <gtest/gtest.h>

#include <string>

#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

constexpr int kLineStyle = 0x42;
constexpr int kBorderStyle = 0x44;

// A column of width and gap in WordPerfect units (0: 144 twips), with its attribute byte.
std::string Column(int width, int gap = 0, int attribute = 0) {
    return Function(0xD4, 0x2C,
                    "\x00"s + U16(width) + U16(gap) + std::string(6, '\0') + U8(attribute));
}

std::string Table(int columns, const std::vector<int>& ids = {}) {
    std::string t = Function(0xD4, 0x2A, std::string(4, '\0'), ids);
    for (int i = 0; i < columns; ++i)
        t += Column(1200);
    return t + Function(0xD4, 0x2B, "");
}

// A row or cell function; with cell-format records their non-deletable part holds them.
std::string Row(const std::string& records = "", const std::vector<int>& ids = {},
                int subgroup = 0x0B) {
    const std::string data = U16(0) + records;
    return FunctionKept(0xD0, subgroup, records.empty() ? 0 : static_cast<int>(data.size()), data,
                        ids);
}
std::string Cell(const std::string& records = "", const std::vector<int>& ids = {}) {
    return Row(records, ids, 0x0A);
}
std::string End() {
    return Function(0xD0, 0x11, "");
}

const std::string kDefinition2 =
    "<ColumnDefinition 08,2,11,21,0,22,32,0,1584,3024,0,3168,4608,0><ColumnsBegin>";
const std::string kDefinition3 =
    "<ColumnDefinition 08,3,11,21,0,22,32,0,33,43,0,1584,3024,0,3168,4608,0,4752,6192,0>"
    "<ColumnsBegin>";
const std::string kCell1 = "<TableCell 1,1,1,0,0,0,0>";
const std::string kCell2 = "<TableCell 2,1,1,0,0,0,0>";
const std::string kCell3 = "<TableCell 3,1,1,0,0,0,0>";

struct BodyCase {
    const char* what;
    std::string text;
    std::string body;
    std::vector<Packet> packets = {};
};

void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases) {
        Document doc;
        doc.packets = c.packets;
        doc.text = c.text;
        Converted out = ConvertDocument(doc);
        EXPECT_EQ(out.result, 0) << c.what;
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        EXPECT_EQ(out.body, c.body) << c.what;
    }
}

TEST(Wp6Tables, RowsFollowTheirTableRow) {
    ExpectBodies({
        {"two by two", Table(2) + Row() + "a" + Cell() + "b" + Row() + "c" + Cell() + "d" + End(),
         kDefinition2 + "<TableRow 2,0,0,1111,1111,0>" + kCell1 + "a<ColumnBreak>" + kCell2 +
             "b<ColumnBreak><TableRow 2,0,0,1111,1111,0>" + kCell1 + "c<ColumnBreak>" + kCell2 +
             "d<ColumnsEnd>"},
        // The single-byte end adds its soft breaks.
        {"a single-byte end", Table(2) + Row() + "a" + "\xBD" + "z",
         kDefinition2 + "<TableRow 2,0,0,1111,0000,0>" + kCell1 +
             "a<ColumnsEnd><SoftColumnBreak><SoftPageBreak>z"},
        {"a page end with the table", Table(2) + Row() + "a" + Function(0xD0, 0x13, "") + "z",
         kDefinition2 + "<TableRow 2,0,0,1111,0000,0>" + kCell1 + "a<ColumnsEnd><HardPageBreak>z"},
        // Outside a table, row, cell and end functions are passed over; their text stays.
        {"no table on", "a" + Row() + "b" + Cell() + "c" + End() + "d" + "\xBE" + "e", "abcde"},
        {"a row with a hard page break", Table(2) + Row("", {}, 16) + "a" + End(),
         kDefinition2 + "<TableRow 2,0,0,1111,0000,0>" + kCell1 + "<HardPageBreak>a<ColumnsEnd>"},
    });
}

TEST(Wp6Tables, SpansFillersAndBorders) {
    const std::vector<Packet> lines = {{kLineStyle, LineStylePacket(-1), 9},
                                       {kBorderStyle, BorderStylePacket({1, 1, 1, 1}, 0x0F), 9}};
    const std::string skipped = "\x80\x00\x00\x00\x00"s;
    const std::string span_two = "\x85\x02\x01\x00"s;
    const std::string rows_two = "\x85\x01\x02\x00"s;
    ExpectBodies({
        // A cell over two of three columns: a filler only for the column no cell was
        // written for, behind the first break.
        {"a column span", Table(3) + Row(span_two) + "a" + Cell() + "b" + End(),
         kDefinition3 + "<TableRow 3,0,0,1111,0000,1111,0><TableCell 1,2,1,0,0,0,0>a" +
             "<ColumnBreak><TableCell 2,1,1,1,0,0,0><ColumnBreak>" + kCell3 + "b<ColumnsEnd>"},
        // With cell-format records, line styles by prefix ID give the sides (top, left,
        // bottom, right), and a row span forces single lines; without any, a cell takes the
        // default line on every side.
        {"sides by line style",
         Table(2, {}) + Row(skipped, {1, 1, 1, 1}) + "a" + Cell(rows_two, {1, 1, 1, 1}) + "b" +
             Cell("", {1, 1, 1, 1}) + End(),
         kDefinition2 + "<TableRow 2,0,0,2222,1111,0>" + kCell1 + "a<ColumnBreak>" +
             "<TableCell 2,1,2,0,0,0,0>b<ColumnBreak><TableCell 3,1,1,0,0,0,0><ColumnsEnd>",
         lines},
        // The table's own border: top on the first row, left on the first column, right on
        // the last, bottom on the last row; not on a column a span covers.
        {"the table's border",
         Table(3, {2}) + Row(span_two, {0}) + "a" + Cell("", {0}) + "b" + Row("", {0}) + "c" +
             End(),
         kDefinition3 + "<TableRow 3,0,0,2200,0000,2112,0><TableCell 1,2,1,0,0,0,0>a" +
             "<ColumnBreak><TableCell 2,1,1,1,0,0,0><ColumnBreak>" + kCell3 + "b<ColumnBreak>" +
             "<TableRow 3,0,0,1221,0020,0022,0>" + kCell1 + "c<ColumnsEnd>",
         lines},
    });
}

TEST(Wp6Tables, CellFormats) {
    const std::string bold_centred = "\x84\x03\x02\x01"s + U16(0x1000) + U16(0x8000) + "\x00"s;
    std::string formula = "\x81"s + U16(8) + U16(3) + "\x01\x07\x02";
    ExpectBodies({
        // Alignment 2 (centre), vertical 1 (given as 2); bold and blinking until the cell ends,
        // also at the table's end.
        {"attributes",
         Table(2) + Row(bold_centred) + "a" + Cell() + "b" + Row(bold_centred) + "c" + End(),
         kDefinition2 + "<TableRow 2,0,0,1111,1111,0><TableCell 1,1,1,0,2,0,2><BoldOn><BlinkOn>a" +
             "<BoldOff><BlinkOff><ColumnBreak>" + kCell2 +
             "b<ColumnBreak><TableRow 2,0,0,1111,0000,0><TableCell 1,1,1,0,2,0,2><BoldOn>"
             "<BlinkOn>c<BoldOff><BlinkOff><ColumnsEnd>"},
        // A formula holding a byte 7 computes; the next cell closes it.
        {"a formula", Table(2) + Row(formula) + "1" + Cell() + "2" + End(),
         kDefinition2 + "<TableRow 2,0,0,1111,1111,0>" + kCell1 +
             "<TableCalculation 0,0000,1,0>1<TableCalculation 1><ColumnBreak>" + kCell2 +
             "2<ColumnsEnd>"},
        {"a shaded cell",
         Table(1) + Row("", {0, 0, 0, 0, 3}) + "a" + End(),
         "<ColumnDefinition 08,1,11,21,0,1584,3024,0><ColumnsBegin><TableRow 1,0,0,1111,0>"
         "<TableCell 1,1,1,0,0,0,0><Shading 3,30,00>a<ColumnsEnd>",
         {{kLineStyle, LineStylePacket(-1), 9},
          {kBorderStyle, BorderStylePacket({1}, 0x0F), 9},
          {0x43, FillStylePacket(-2), 9}}},
    });
}

// Damaged tables stay whole: columns past 50 are cut, cells past the last column take no
// border, and a table still open where the document ends is closed there.
TEST(Wp6Tables, BoundsAndEndsOfDamagedTables) {
    std::string many = Function(0xD4, 0x2A, std::string(4, '\0'));
    for (int i = 0; i < 60; ++i)
        many += Column(100);
    Converted out = ConvertText(many + Function(0xD4, 0x2B, "") + Row() + "a" + End());
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(FirstRecord(out.body, "ColumnDefinition").substr(0, 22), "<ColumnDefinition 08,5");
    EXPECT_EQ(Count(FirstRecord(out.body, "TableRow"), ","), 53);

    out = ConvertText(Table(2) + Row("\x85\x09\x01\x00"s) + "a" + Cell() + "b" + Cell() + "c" +
                      End());
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(Count(out.body, "<TableCell"), 11);

    out = ConvertText(Table(2) + Row() + "a" + Cell() + "b");
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(out.body, kDefinition2 + "<TableRow 2,0,0,1111,1111,0>" + kCell1 + "a<ColumnBreak>" +
                            kCell2 + "b<ColumnsEnd>");
}

}  // namespace
