// Tables inside table cells and inside frames that hold text, objects converted by the object
// mode, margins changed inside the text, and pictures in formats of their own: what the
// writer makes of them, and what the reader reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../rtf/picture_fixtures.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "tarnly_test_support.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using tnytest::Count;
using tnywtest::Begin;
using tnywtest::ReadBack;
using tnywtest::Stream;
using tnywtest::Write;

void ExpectWellFormed(const tnywtest::Written& w, int result = 0) {
    EXPECT_EQ(w.result, result);
    for (const std::string& problem : tnywtest::FormatProblems(w.document))
        ADD_FAILURE() << problem << "\n" << w.document;
}

// The "[Embedded]" list's lines.
std::string List(const std::string& document) {
    const size_t at = document.rfind("[Embedded]\r\n");
    return at == std::string::npos ? "" : document.substr(at + 12);
}

// The head of a table of one row and the given number of columns, and its first cells with
// the texts given; the column edges (in columns of 144 twips) start at left.
void AddTable(Stream& s, int columns, const std::vector<std::string>& cells, int left = 10) {
    const char us = static_cast<char>(pvx::kUs);
    std::string raw = std::string("0E") + us + std::to_string(columns) + us;
    for (int k = 0; k < columns; ++k) {
        for (int v : {left + 11 * k, left + 10 + 11 * k, 0})
            raw += std::to_string(v) + us;
    }
    s.Raw(c::ColumnDefinition, raw);
    s.Rec(c::ColumnsBegin);
    std::string row = std::to_string(columns) + us + "0" + us + "0" + us;
    for (int k = 0; k < columns; ++k)
        row += std::string("0000") + us;
    s.Raw(c::TableRow, row);
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) s.Rec(c::ColumnBreak);
        s.Rec(c::TableCell, {std::to_string(k + 1), "1", "1", "0", "0", "2", "0"});
        s.Text(cells[k]);
    }
}

// A whole table of one row.
void AddWholeTable(Stream& s, const std::vector<std::string>& cells, int left = 10) {
    AddTable(s, static_cast<int>(cells.size()), cells, left);
    s.Rec(c::ColumnBreak);
    s.Rec(c::ColumnsEnd);
}

// The position of text in a rendering, npos when it is missing.
size_t At(const std::string& rendering, const std::string& text) {
    return rendering.find(text);
}

TEST(TarnlyWriterNesting, ATableInACellIsATableOfItsOwnAnchoredInTheCell) {
    Stream s = Begin();
    s.Text("before").Par();
    AddTable(s, 2, {"out1"});
    // The second cell holds a table of two cells between two texts of its own.
    s.Rec(c::ColumnBreak);
    s.Rec(c::TableCell, {"2", "1", "1", "0", "0", "2", "0"});
    s.Text("head");
    AddWholeTable(s, {"in1", "in2"}, 30);
    s.Text("tail");
    s.Rec(c::ColumnBreak);
    s.Rec(c::ColumnsEnd);
    s.Text("after").Par();
    const std::string stream = s.bytes();

    auto w = Write(stream);
    ExpectWellFormed(w);
    EXPECT_TRUE(w.reasons.empty()) << w.reasons.front();
    // Two tables, the inner one first, so that a reader has it when the outer cell names it.
    EXPECT_EQ(Count(w.head, "\t[tbl]\r\n"), 2) << w.head;
    EXPECT_LT(w.head.find("in1"), w.head.find("out1")) << w.head;
    EXPECT_NE(w.head.find("head<:t1>tail"), std::string::npos) << w.head;
    EXPECT_NE(w.body.find("before\r\n\r\n<:t0>after"), std::string::npos) << w.body;

    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(Count(back.body, "<ColumnDefinition"), 2) << back.body;
    EXPECT_EQ(Count(back.body, "<TableCell"), 4) << back.body;
    // The inner table stands in the outer one's second cell, between its texts.
    const std::string& b = back.body;
    ASSERT_NE(At(b, "in1"), std::string::npos) << b;
    EXPECT_LT(At(b, "out1"), At(b, "head"));
    EXPECT_LT(At(b, "head"), b.find("<ColumnDefinition", At(b, "out1")));
    EXPECT_LT(At(b, "in2"), At(b, "tail"));
    EXPECT_LT(At(b, "tail"), At(b, "after"));
    EXPECT_EQ(Count(b, "<ColumnsEnd>"), 2);
}

TEST(TarnlyWriterNesting, ATableInAFrameThatHoldsTextStaysInTheFrame) {
    Stream s = Begin();
    s.Text("x");
    s.Rec(c::FrameBegin, {"00", "0", "4", "0", "2", "0", "7200", "2880", "720", "360"});
    s.Text("framed").Par();
    AddWholeTable(s, {"f1", "f2"});
    s.Text("more").Par();
    s.Rec(c::FrameEnd);
    s.Text("y").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    EXPECT_TRUE(w.reasons.empty()) << w.reasons.front();
    // The table's section comes before the frame's, whose text anchors it.
    EXPECT_LT(w.head.find("\t[tbl]\r\n"), w.head.find("framed"));
    const size_t text = w.head.find("\t[txt]\r\n", w.head.find("framed") - 40);
    ASSERT_NE(text, std::string::npos) << w.head;
    EXPECT_LT(w.head.find("<:t0>", text), w.head.find("more", text)) << w.head;
    EXPECT_NE(w.body.find("x<:A1>y"), std::string::npos) << w.body;

    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    const std::string& b = back.body;
    const size_t begin = b.find("<FrameBegin");
    const size_t end = b.find("<FrameEnd>");
    ASSERT_NE(begin, std::string::npos) << b;
    ASSERT_NE(end, std::string::npos) << b;
    for (const char* inside : {"framed", "<ColumnDefinition", "f1", "f2", "<ColumnsEnd>", "more"}) {
        EXPECT_GT(b.find(inside), begin) << inside << "\n" << b;
        EXPECT_LT(b.find(inside), end) << inside << "\n" << b;
    }
}

// Past the nesting a document keeps, and in a stream that ends inside nested tables, the
// cells' texts stay.
TEST(TarnlyWriterNesting, DeepAndOpenNestingKeepsTheText) {
    Stream deep = Begin();
    const int levels = 9;
    for (int level = 0; level < levels; ++level) {
        AddTable(deep, 1, {"cell" + std::to_string(level)});
        deep.Text("+");
    }
    for (int level = 0; level < levels; ++level)
        deep.Rec(c::ColumnBreak).Rec(c::ColumnsEnd);
    deep.Text("end").Par();
    auto w = Write(deep.bytes());
    ExpectWellFormed(w, 12);
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    const std::string text = tnytest::PlainText(back);
    for (int level = 0; level < levels; ++level)
        EXPECT_NE(text.find("cell" + std::to_string(level)), std::string::npos) << level << text;
    EXPECT_NE(text.find("end"), std::string::npos) << text;

    // Tables defined and never begun, in the body and in a cell: their text goes on there.
    Stream unbegun = Begin();
    unbegun.Text("u0");
    unbegun.Rec(c::ColumnDefinition, {"0E", "1", "10", "20", "0"});
    unbegun.Text("u1").Par().Rec(c::ColumnsEnd).Text("u2").Par();
    AddTable(unbegun, 1, {"u3"});
    unbegun.Rec(c::ColumnDefinition, {"0E", "1", "10", "20", "0"});
    unbegun.Text("u4").Rec(c::ColumnsEnd).Text("u5").Rec(c::ColumnBreak).Rec(c::ColumnsEnd);
    unbegun.Text("u6").Par();
    auto u = Write(unbegun.bytes());
    ExpectWellFormed(u);
    auto unbegun_back = ReadBack(u);
    EXPECT_EQ(unbegun_back.result, 0);
    const std::string unbegun_text = tnytest::PlainText(unbegun_back);
    for (int k = 0; k <= 6; ++k)
        EXPECT_NE(unbegun_text.find("u" + std::to_string(k)), std::string::npos)
            << k << unbegun_text;
    EXPECT_EQ(Count(unbegun_back.body, "<ColumnDefinition"), 1) << unbegun_back.body;

    Stream open = Begin();
    AddTable(open, 1, {"a"});
    open.Text("b");
    AddTable(open, 1, {"c"});
    open.Text("d");
    auto o = Write(open.bytes());
    ExpectWellFormed(o, 5);
    auto open_back = ReadBack(o);
    EXPECT_EQ(open_back.result, 0);
    const std::string open_text = tnytest::PlainText(open_back);
    for (const char* kept : {"a", "b", "c", "d"})
        EXPECT_NE(open_text.find(kept), std::string::npos) << kept << open_text;
}

// Found by the fuzzer: a note begun in a frame and not ended there ran past the frame's end,
// and the reader then refused the document. Notes begun inside a frame or a table cell end
// with it; the end of a note begun outside is passed over inside.
TEST(TarnlyWriterNesting, NotesBegunInsideFramesAndCellsEndWithThem) {
    Stream s = Begin();
    s.Text("x");
    s.Rec(c::FrameBegin, {"00", "0", "4", "0", "2", "0", "7200", "2880", "720", "360"});
    s.Text("framed").Rec(c::FootnoteBegin, {"00", "00", "01"}).Text("open note");
    s.Rec(c::FrameEnd);
    s.Text("y").Par();
    AddTable(s, 2, {"c1"});
    s.Rec(c::FootnoteBegin, {"00", "00", "01"}).Text("cell note");
    s.Rec(c::ColumnBreak).Rec(c::TableCell, {"2", "1", "1", "0", "0", "2", "0"}).Text("c2");
    s.Rec(c::ColumnBreak).Rec(c::ColumnsEnd);
    s.Text("z").Rec(c::FootnoteBegin, {"00", "00", "01"}).Text("outer note");
    AddTable(s, 1, {"inside"});
    s.Rec(c::FootnoteEnd).Text("still in the cell");
    s.Rec(c::ColumnBreak).Rec(c::ColumnsEnd);
    s.Text("end of note").Rec(c::FootnoteEnd).Text("after").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w, 5);
    auto back = ReadBack(w);
    ASSERT_EQ(back.result, 0);
    EXPECT_TRUE(back.problems.empty());
    const std::string& b = back.body;
    EXPECT_EQ(Count(b, "<FootnoteBegin"), 3) << b;
    // The frame's note ends before the frame does, the cell's before the next cell.
    EXPECT_LT(b.find("open note"), b.find("<FrameEnd>")) << b;
    EXPECT_LT(b.find("cell note"), b.find("c2")) << b;
    EXPECT_LT(b.find("c2"), b.find("outer note")) << b;
    EXPECT_LT(b.find("still in the"), b.find("end of note")) << b;
    EXPECT_LT(b.find("end of note"), b.find("after")) << b;
}

const picfix::Bytes kWmf = picfix::TinyWmf();
const picfix::Bytes kPng = picfix::TinyPng();

Stream ObjectStream(const picfix::Bytes& object) {
    Stream s = Begin();
    s.Text("a");
    s.Rec(c::EmbeddedObject,
          {"8", "1440", "720", "1440", "720", "1000", "1000", "0", "0", picfix::Hex(object)});
    s.Text("b").Par();
    return s;
}

TEST(TarnlyWriterNesting, ObjectsAreKeptOrConvertedByTheObjectMode) {
    const picfix::Bytes object = picfix::EmbeddedObject(kPng, kWmf);
    // Kept: the object as it is, listed as ".ole".
    auto kept = Write(ObjectStream(object).bytes(), {"/OO"});
    ExpectWellFormed(kept);
    EXPECT_EQ(List(kept.document).find(".ole"), 2u) << List(kept.document);
    EXPECT_NE(List(kept.document).find(" " + std::to_string(object.size()) + " 0 0\r\n"),
              std::string::npos);
    // The presentation, the host's default too: the metafile is a picture of the text.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"/OP"}}) {
        auto shown = Write(ObjectStream(object).bytes(), options);
        ExpectWellFormed(shown);
        EXPECT_NE(shown.body.find("a<:A0>b"), std::string::npos) << shown.body;
        EXPECT_EQ(List(shown.document).find(".wmf"), 2u) << List(shown.document);
        EXPECT_EQ(List(shown.document).find(" 0 0 0 0\r\n"), std::string::npos)
            << "listed without data: " << List(shown.document);
        auto back = ReadBack(shown);
        EXPECT_EQ(back.result, 0);
        EXPECT_NE(back.body.find("a<PictureHeader"), std::string::npos) << back.body;
    }
    // The native data, a PNG picture: a picture of its own kind.
    auto native = Write(ObjectStream(object).bytes(), {"/ON"});
    ExpectWellFormed(native);
    EXPECT_NE(native.body.find("a<:A0>b"), std::string::npos) << native.body;
    EXPECT_NE(native.document.find(kPng), std::string::npos)
        << List(native.document) << native.head;
    // In a table cell that holds nothing else, the converted picture is the cell's.
    Stream cell = Begin();
    AddTable(cell, 1, {""});
    cell.Rec(c::EmbeddedObject,
             {"8", "1440", "720", "1440", "720", "1000", "1000", "0", "0", picfix::Hex(object)});
    cell.Rec(c::ColumnBreak).Rec(c::ColumnsEnd).Text("after").Par();
    auto in_cell = Write(cell.bytes());
    ExpectWellFormed(in_cell);
    EXPECT_NE(in_cell.head.find(" 0 0 16777215 1 0\r\n"), std::string::npos) << in_cell.head;
    auto cell_back = ReadBack(in_cell);
    EXPECT_EQ(cell_back.result, 0);
    EXPECT_NE(cell_back.body.find("<TableCell 1,1,1,0,0,2,0><PictureHeader"), std::string::npos)
        << cell_back.body;
    // With "/OD" beside the mode, and for an object that cannot be read, nothing is written.
    auto dropped = Write(ObjectStream(object).bytes(), {"/OP", "/OD"});
    ExpectWellFormed(dropped);
    EXPECT_NE(dropped.body.find("ab"), std::string::npos) << dropped.body;
    auto broken = Write(ObjectStream(picfix::Bytes("\x01\x05\x00\x00", 4)).bytes());
    ExpectWellFormed(broken);
    EXPECT_NE(broken.body.find("ab"), std::string::npos) << broken.body;
}

// Pictures in formats other than the metafile keep their data under an extension of their
// format; the reader finds the format by the data.
TEST(TarnlyWriterNesting, PicturesOfOtherFormatsKeepTheirData) {
    Stream s = Begin();
    s.Text("p");
    s.Rec(c::PictureHeader, {"620", "1", "0", "0", "1440", "1440", "1440", "1440"});
    s.Rec(c::PictureData, {picfix::Hex(kPng)});
    s.Text("q").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    EXPECT_EQ(List(w.document).find("0 .png "), 0u) << List(w.document);
    EXPECT_NE(w.head.find("\t\t.X0\r\n\t\t.png\r\n"), std::string::npos) << w.head;
    EXPECT_NE(w.document.find(kPng), std::string::npos);
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(back.body.find("p<PictureHeader"), std::string::npos) << back.body;
    EXPECT_NE(back.all.find(picfix::Hex(kPng)), std::string::npos) << back.all;
}

// Margins changed inside the text: narrower ones indent the paragraphs that follow, wider
// ones start a layout with them at the next page.
TEST(TarnlyWriterNesting, MarginsChangedInTheTextIndentOrStartALayout) {
    Stream s = Begin();
    s.Text("first").Par();
    s.Rec(c::LeftRightMargins, {"10", "75", "12", "70", "1800", "10080"});
    s.Text("narrow").Par();
    s.Text("still").Par();
    s.Rec(c::LeftRightMargins, {"12", "70", "10", "75", "1440", "10800"});
    s.Text("back").Par();
    s.Rec(c::LeftRightMargins, {"10", "75", "5", "80", "720", "11520"});
    s.Text("wide").Par();
    s.Rec(c::HardPageBreak);
    s.Text("next page").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    EXPECT_NE(w.body.find("first\r\n\r\n<:I360,0,0,720>narrow\r\n\r\n<:I360,0,0,720>still\r\n"
                          "\r\nback\r\n\r\nwide\r\n\r\n<:p</@>1>next page"),
              std::string::npos)
        << w.body;
    EXPECT_EQ(Count(w.head, "[lay]\r\n"), 2) << w.head;
    // The second layout has the wider margins: left 720, right 12240 - 11520.
    EXPECT_NE(w.head.find("\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t720\r\n\t\t1440\r\n\t\t1\r\n"
                          "\t\t1440\r\n\t\t720\r\n"),
              std::string::npos)
        << w.head;
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    const size_t narrow = back.body.find("narrow");
    ASSERT_NE(narrow, std::string::npos);
    EXPECT_NE(back.body.rfind("<RightIndent 5,720>", narrow), std::string::npos) << back.body;
    EXPECT_NE(back.body.rfind("<Indent ", narrow), std::string::npos) << back.body;
}

}  // namespace
