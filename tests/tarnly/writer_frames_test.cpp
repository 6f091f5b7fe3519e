// Frames, tables, text columns, page set-up and pictures in the writer's documents.
#include <gtest/gtest.h>

#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "tarnly_test_support.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using tnytest::Count;
using tnytest::FirstRecord;
using tnywtest::Begin;
using tnywtest::ReadBack;
using tnywtest::Stream;
using tnywtest::Write;

// Each check is non-fatal, so one run reports the result and all format problems together, each
// problem with the whole document. Only a result of 0 passes, so tests that expect 5 or 12 compare
// the result themselves.
void ExpectWellFormed(const tnywtest::Written& w) {
    EXPECT_EQ(w.result, 0);
    for (const std::string& problem : tnywtest::FormatProblems(w.document))
        ADD_FAILURE() << problem << "\n" << w.document;
}

// The "[Embedded]" list's lines.
std::string List(const std::string& document) {
    // The last occurrence is taken, so the same words earlier in the document are not mistaken for
    // the list. The 12 skips the ten characters of the heading and its line end; a document
    // without the heading gives an empty string.
    const size_t at = document.rfind("[Embedded]\r\n");
    return at == std::string::npos ? "" : document.substr(at + 12);
}

// Appends a header and then its data, since the data record carries no size or kind of its own.
// The size is 1440 by 720 in both pairs, and the stream is returned so that calls can be chained.
Stream& Picture(Stream& s, const std::string& kind, const std::string& hex) {
    s.Rec(c::PictureHeader, {kind, "1", "0", "0", "1440", "720", "1440", "720"});
    return s.Rec(c::PictureData, {"0", hex});
}

TEST(TarnlyWriterFrames, BodyPicturesAnchorAFrameAndListTheirData) {
    Stream s = Begin();
    s.Text("a");
    Picture(s, "1", "01020304");
    s.Text("b").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    // The anchor must stand exactly where the records stood, between the two letters, and its
    // number 0 is the first frame's.
    EXPECT_NE(w.body.find("a<:A0>b"), std::string::npos) << w.body;
    // The body-picture flags with the border and no-flow bits: 0x200880C0 | 0x30000.
    EXPECT_NE(w.head.find("[frm]\r\n\t1\r\n\t537624768\r\n"), std::string::npos) << w.head;
    // The 0 in the embedded name is the number under which the list at the document's end enters
    // the data.
    EXPECT_NE(w.head.find("\t[isd]\r\n\t\t.X0\r\n\t\t.wmf\r\n"), std::string::npos);
    // The search starts at "[edoc]" because texts in the head end with the same line holding only
    // ">". That mark with its line ends is five characters, so adding 5 gives the offset of the
    // first data byte, counted from the start of the document.
    const size_t data = w.document.find("\r\n>\r\n", w.document.find("[edoc]")) + 5;
    EXPECT_EQ(w.document.substr(data, 4), "\x01\x02\x03\x04");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The entry must give the offset found above and the size 4, the four bytes that the
    // eight hex digits stand for.
    EXPECT_EQ(List(w.document).rfind("0 .wmf " + std::to_string(data) + " 4 0 0\r\n", 0), 0u)
        << List(w.document);
    // The reader finds the picture at its anchor.
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(back.body.find("a<PictureHeader"), std::string::npos) << back.body;
}

TEST(TarnlyWriterFrames, PicturesWithoutDataFilesAndFailedConversions) {
    Stream s = Begin();
    s.Text("x");
    Picture(s, "500", "4142");  // no conversion for this kind: listed with no data
    // The file record stands alone, with neither a header nor data after it, and still takes a
    // number and an anchor of its own.
    s.Rec(c::PictureFile, {"pictures\\logo", "0"});
    // No data record follows this header, yet it must leave an anchor, or the text after it would
    // close up and the count of three below would fail.
    s.Rec(c::PictureHeader, {"699", "1", "0", "0", "720", "720", "720", "720"});
    s.Text("y").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    // Offset and size are 0 in both entries because no bytes are stored; only the file's entry
    // goes on with its path. The numbers still count up, so the names in the head find their
    // entries.
    EXPECT_EQ(List(w.document).rfind("0 .wmf 0 0 0 0\r\n1 .wmf 0 0 0 0 pictures\\logo\r\n", 0), 0u)
        << List(w.document);
    // The file record gives no size, so the writer falls back on 2880 by 2880, two inches each
    // way.
    EXPECT_NE(w.head.find("\t\tpictures\\logo\r\n\t\t.wmf\r\n\t\t.X1\r\n\t\t2\r\n\t\t1\r\n\t\t0\r\n"
                          "\t\t0\r\n\t\t2880\r\n\t\t2880\r\n"),
              std::string::npos)
        << w.head;
    // A picture without data is a frame with an empty text.
    EXPECT_NE(w.head.find("\t[txt]\r\n\r\n>\r\n"), std::string::npos);
    EXPECT_NE(w.body.find("x<:A0><:A1><:A2>y"), std::string::npos) << w.body;
}

// Builds a table between two paragraphs. With span set, the first cell of each row covers all
// columns and is the only one with a cell record and text.
Stream Table(int rows, int columns, bool span = false) {
    Stream s = Begin();
    std::string definition;
    std::vector<std::string> p = {"0E", std::to_string(columns)};
    for (int k = 0; k < columns; ++k) {
        // Columns are ten wide with a gap of one: k = 0 gives 10 to 20, k = 1 gives 21 to 31 and k
        // = 2 gives 32 to 42. The test of whole tables expects these edges back from the reader.
        p.push_back(std::to_string(10 + 11 * k));
        p.push_back(std::to_string(20 + 11 * k));
        p.push_back("0");
    }
    // Every value ends with the separator, the last one too, as the records parsed here end their
    // parameters.
    std::string raw;
    for (const std::string& v : p)
        raw += v + static_cast<char>(pvx::kUs);
    s.Text("before").Par();
    s.Raw(c::ColumnDefinition, raw);
    s.Rec(c::ColumnsBegin);
    for (int r = 0; r < rows; ++r) {
        s.Rec(c::TableRow, {std::to_string(columns), "0", "0", "0100", "0000", "0000", "0"});
        for (int k = 1; k <= columns; ++k) {
            // A covered column has no cell record but keeps its column break, so each row has as
            // many breaks as columns with or without a span.
            if (span && k > 1) {
                s.Rec(c::ColumnBreak);
                continue;
            }
            s.Rec(c::TableCell, {std::to_string(k), span ? std::to_string(columns) : "1", "1", "0",
                                 "0", "2", "0"});
            // Rows count from 0 and columns from 1, so "c01" is the first cell of the first row
            // and "c12" the second cell of the second row.
            s.Text("c" + std::to_string(r) + std::to_string(k));
            s.Rec(c::ColumnBreak);
        }
    }
    s.Rec(c::ColumnsEnd);
    s.Text("after").Par();
    return s;
}

TEST(TarnlyWriterFrames, TablesBecomeFramesWithTheirHeadCellsAndTexts) {
    auto w = Write(Table(2, 3).bytes());
    ExpectWellFormed(w);
    const std::string head = w.head;
    // The three section marks cut the head into slices, so that each count below sees the lines of
    // one section only.
    const size_t h = head.find("\t\t[h]\r\n");
    const size_t wl = head.find("\t\t[w]\r\n");
    const size_t data = head.find("\t\t[data]\r\n");
    ASSERT_NE(h, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    EXPECT_NE(head.find("\t[tbl]\r\n\t\t2 3 286 86 1440 86 1\r\n"), std::string::npos) << head;
    // One line for each of the two rows here, one for each of the three columns in the next
    // section, and 2 x 3 = 6 cells in the data.
    EXPECT_EQ(Count(head.substr(h, wl - h), " 286 86 0 0 0 0\r\n"), 2);
    EXPECT_EQ(Count(head.substr(wl, data - wl), " 2 0\r\n"), 3);
    // The leading "0 0" is the row and column, both counted from 0 here, although the stream
    // numbers its cells from 1. The cell's text follows its line directly and ends with a line
    // holding only ">".
    EXPECT_NE(head.find("\t\t\t0 0 512 1 1 11 1 1 0 16777215 0 0\r\nc01\r\n\r\n>\r\n"),
              std::string::npos)
        << head;
    EXPECT_EQ(Count(head.substr(data), " 512 1 1 11 "), 6);
    EXPECT_EQ(Count(head.substr(data), "\r\n>\r\n"), 6);
    // The table leaves only its anchor in the body, after the paragraph before it; cell texts
    // belong to the head.
    EXPECT_NE(w.body.find("before\r\n\r\n<:t0>after"), std::string::npos) << w.body;

    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_EQ(Count(back.body, "<TableRow"), 2);
    EXPECT_EQ(Count(back.body, "<TableCell"), 6);
    // The edges come back as they were given, so the way through the writer's units and back loses
    // nothing to rounding.
    EXPECT_NE(back.body.find("<ColumnDefinition 0E,3,10,20,0,21,31,0,32,42,0,"), std::string::npos)
        << back.body;
}

TEST(TarnlyWriterFrames, ColumnSpansWriteSpanLines) {
    auto w = Write(Table(1, 3, true).bytes());
    ExpectWellFormed(w);
    // The spanning cell has 896, which is the plain cell's 512 with 256 and 128 added, and a span
    // of 1 row by 3 columns. The two covered columns still get lines, marked with 128 and without
    // a text, so the row keeps three entries.
    EXPECT_NE(w.head.find("\t\t\t0 0 896 1 3 11 1 1 0 16777215 0 0\r\nc01\r\n\r\n>\r\n"
                          "\t\t\t0 1 128 0 1 0 0 0 0 0 0 0\r\n\t\t\t0 2 128 0 2 0 0 0 0 0 0 0\r\n"),
              std::string::npos)
        << w.head;
    auto back = ReadBack(w);
    EXPECT_NE(back.body.find("<TableCell 1,3,1,0,0,2,0>c01"), std::string::npos) << back.body;
}

// An anchor of "0" ties the frame to the text and "1" to the page. A width or height of "0" leaves
// that size to the writer; the offset stays at 720 and 360 throughout.
Stream FrameOf(const std::string& anchor, const std::string& width, const std::string& height,
               const std::string& text) {
    Stream s = Begin();
    s.Text("x");
    s.Rec(c::FrameBegin, {"00", anchor, "4", "0", "2", "0", width, height, "720", "360"});
    s.Text(text);
    s.Rec(c::FrameEnd);
    s.Text("y").Par();
    return s;
}

TEST(TarnlyWriterFrames, FramesTakeTheirSizeAndAnchor) {
    // No size and one short line: an inch wide and two lines high.
    auto small = Write(FrameOf("0", "0", "0", "hi").bytes());
    ExpectWellFormed(small);
    // The head holds edges and not sizes: 720 + 1440 = 2160 on the right, and 360 + 540 = 900 at
    // the bottom, which makes 270 for each of the two lines.
    EXPECT_NE(small.head.find("[frm]\r\n\t1\r\n\t655872\r\n\t720\r\n\t360\r\n\t2160\r\n\t900\r\n"),
              std::string::npos)
        << small.head;
    EXPECT_NE(small.head.find("\t[txt]\r\nhi\r\n>\r\n"), std::string::npos) << small.head;
    EXPECT_NE(small.body.find("x<:A0>y"), std::string::npos) << small.body;
    // Text that wraps takes the text width and the height it grew by.
    auto wide = Write(FrameOf("0", "0", "0", std::string(400, 'w')).bytes());
    ExpectWellFormed(wide);
    // The right edge 10080 is the offset 720 plus a text width of 9360. The match stops there, so
    // it does not depend on how many lines the text wraps into.
    EXPECT_NE(wide.head.find("\t720\r\n\t360\r\n\t10080\r\n"), std::string::npos) << wide.head;
    // A frame on the page writes no anchor.
    auto page = Write(FrameOf("1", "2880", "1440", "p").bytes());
    ExpectWellFormed(page);
    // With no anchor between them, the letters before and after the frame stand side by side.
    EXPECT_NE(page.body.find("xy"), std::string::npos) << page.body;
    auto back = ReadBack(page);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(back.body.find("<FrameBegin 00,1,4,0,2,0,2880,1440,720,360,"), std::string::npos)
        << back.body;
}

// The reader keeps at most 200 tables and 100 text frames of a document: further ones keep
// their text in the body, so that nothing is lost on the way back.
TEST(TarnlyWriterFrames, TablesAndFramesBeyondWhatADocumentHoldsKeepTheirText) {
    Stream tables = Begin();
    for (int t = 0; t < 203; ++t) {
        // The literal is split because a hex escape takes every hex digit after it: "\x1F1" in one
        // piece would be a single escape and not a separator followed by 1.
        tables.Raw(c::ColumnDefinition, std::string("0E\x1F"
                                                    "1\x1F"
                                                    "10\x1F"
                                                    "20\x1F"
                                                    "0\x1F"));
        tables.Rec(c::ColumnsBegin);
        tables.Rec(c::TableRow, {"1", "0", "0", "0000", "0"});
        tables.Rec(c::TableCell, {"1", "1", "1", "0", "0"});
        tables.Text("cell" + std::to_string(t));
        tables.Rec(c::ColumnBreak);
        tables.Rec(c::ColumnsEnd);
        tables.Text("p").Par();
    }
    auto w = Write(tables.bytes());
    // 12 reports that something did not fit, although a whole document is still written; the
    // reader must accept it with 0.
    EXPECT_EQ(w.result, 12);
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    // 0 and 199 are the first and last tables inside the limit of 200, while 200 and 202 are the
    // first and last beyond it.
    for (int t : {0, 199, 200, 202})
        EXPECT_NE(back.body.find("cell" + std::to_string(t)), std::string::npos) << t;
    // Each table has one row, so the rows count the tables: 203 went in and 200 stay tables.
    EXPECT_EQ(Count(back.body, "<TableRow"), 200);

    Stream frames = Begin();
    for (int f = 0; f < 102; ++f) {
        frames.Rec(c::FrameBegin, {"00", "0", "4", "0", "2", "0", "7200", "720", "720", "360"});
        frames.Text("frame" + std::to_string(f));
        frames.Rec(c::FrameEnd);
        frames.Text("q").Par();
    }
    auto fw = Write(frames.bytes());
    EXPECT_EQ(fw.result, 12);
    auto fback = ReadBack(fw);
    EXPECT_EQ(fback.result, 0);
    // The same four places around the limit of 100 frames, the last frame being number 101.
    for (int f : {0, 99, 100, 101})
        EXPECT_NE(fback.body.find("frame" + std::to_string(f)), std::string::npos) << f;
}

TEST(TarnlyWriterFrames, PageSetUpStartsLayoutsAndTextColumnsAreLayouts) {
    const struct {
        const char* twips;
        int layouts;
    } cases[] = {{"15000", 1}, {"1440", 1}, {"1800", 2}};
    for (const auto& t : cases) {
        Stream s = Begin();
        s.Rec(c::TopMargin, {"0", "0", t.twips});
        s.Text("text").Par();
        auto w = Write(s.bytes());
        ExpectWellFormed(w);
        EXPECT_EQ(Count(w.head, "[lay]\r\n"), t.layouts) << t.twips;
    }
    Stream s = Begin();
    // The first value "10", where the tables have "0E", makes these text columns and not a table.
    s.Rec(c::ColumnDefinition, {"10", "2", "10", "40", "0", "45", "75", "0"});
    s.Rec(c::ColumnsBegin);
    s.Text("in columns").Par();
    s.Rec(c::ColumnsEnd);
    s.Text("after").Par();
    auto w = Write(s.bytes());
    ExpectWellFormed(w);
    EXPECT_EQ(Count(w.head, "[lay]\r\n"), 2);
    EXPECT_NE(w.head.find("[l1]\r\n\t1\r\n"), std::string::npos) << w.head;
    // The text after the columns must leave their layout, which it does by a page tag that names
    // the Standard one.
    EXPECT_NE(w.body.find("<:p</@>Standard>"), std::string::npos) << w.body;
}

}  // namespace

namespace {

TEST(TarnlyWriterFrames, StreamsEndingInsideFramesAndTablesKeepTheirText) {
    Stream frame = FrameOf("0", "0", "0", "kept");
    std::string open_frame = frame.bytes();
    // The cut falls right after the frame's text, so its end record never comes; the table below
    // is cut in the same way inside its second cell.
    open_frame.resize(open_frame.find("kept") + 4);
    std::string open_table = Table(1, 2).bytes();
    open_table.resize(open_table.find("c02") + 3);
    for (const std::string& stream : {open_frame, open_table}) {
        auto w = Write(stream);
        // 5 reports a stream that ended too early. The document must be complete all the same,
        // with the open frame or table closed, or the reader would not end with 0.
        EXPECT_EQ(w.result, 5);
        for (const std::string& problem : tnywtest::FormatProblems(w.document))
            ADD_FAILURE() << problem;
        auto back = ReadBack(w);
        EXPECT_EQ(back.result, 0);
        EXPECT_NE(tnytest::PlainText(back).find(stream == open_frame ? "kept" : "c02"),
                  std::string::npos)
            << back.body;
    }
}

}  // namespace

namespace {

// Found by the fuzzer: a picture that comes after a cell's text (whose line has gone out
// already), a table begun twice, and the stream ending inside the table.
TEST(TarnlyWriterFrames, PicturesAfterACellsTextAndTablesBegunTwice) {
    Stream s = Begin();
    s.Rec(c::ColumnDefinition, {"0E", "2", "10", "20", "0", "21", "31", "0"});
    s.Rec(c::ColumnsBegin);
    s.Rec(c::ColumnsBegin);
    s.Rec(c::TableRow, {"2", "0", "0", "0000", "0000", "0"});
    s.Rec(c::TableCell, {"1", "1", "1", "0", "0", "2", "0"});
    s.Text("text").Par();
    Picture(s, "1", "0102");
    // No column break precedes this record, so the new cell itself has to end the one before it.
    s.Rec(c::TableCell, {"2", "1", "1", "0", "0", "2", "0"});
    s.Text("open");
    auto w = Write(s.bytes());
    EXPECT_EQ(w.result, 5);
    for (const std::string& problem : tnywtest::FormatProblems(w.document))
        ADD_FAILURE() << problem;
    // The second begin must not open another table, which would leave a second anchor in the body.
    EXPECT_EQ(Count(w.body, "<:t"), 1) << w.body;
    auto back = ReadBack(w);
    EXPECT_EQ(back.result, 0);
    EXPECT_NE(tnytest::PlainText(back).find("text"), std::string::npos) << back.body;
    EXPECT_NE(tnytest::PlainText(back).find("open"), std::string::npos) << back.body;
}

}  // namespace
