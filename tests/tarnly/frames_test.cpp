// Frames of the reader: text frames, tables, pictures and objects, and where each is placed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tarnly_test_support.h"
#include "test_filter.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::FirstRecord;

// The body with the table's records as letters: "[" ColumnsBegin, "]" ColumnsEnd, "R" a
// row, "C" a cell, "|" a column break; text as it stands; every other record dropped.
std::string Skeleton(const std::string& body) {
    // Text bytes are copied until a "<" opens a record; the record is then cut out whole and
    // reduced to one letter or to nothing, so tests can compare structure without parameters.
    std::string out;
    for (size_t i = 0; i < body.size();) {
        if (body[i] != '<') {
            out += body[i++];
            continue;
        }
        // Records can hold other records, so the end is the ">" that brings the depth back to 0:
        // in "<A<B>c>" the depth runs 1, 2, 1, 0 and the inner ">" does not stop the scan.
        int depth = 0;
        size_t end = i;
        for (; end < body.size(); ++end) {
            if (body[end] == '<') ++depth;
            if (body[end] == '>' && --depth == 0) break;
        }
        const std::string record = body.substr(i, end - i + 1);
        // Records with parameters are matched by their start, those without by the whole string.
        if (record.rfind("<TableRow", 0) == 0) out += 'R';
        if (record.rfind("<TableCell", 0) == 0) out += 'C';
        if (record == "<ColumnBreak>") out += '|';
        if (record == "<ColumnsBegin>") out += '[';
        if (record == "<ColumnsEnd>") out += ']';
        // Frames come out as braces and a soft page break as "/", which lets tests see on which
        // side of a page break a frame falls.
        if (record.rfind("<FrameBegin", 0) == 0) out += '{';
        if (record == "<FrameEnd>") out += '}';
        if (record == "<SoftPageBreak>") out += '/';
        // For a record that is never closed, end is the body's size; substr then takes what is
        // left, and this step ends the outer loop.
        i = end + 1;
    }
    return out;
}

tny::Cell TextCell(int row, int column, const std::string& text) {
    tny::Cell c;
    c.row = row;
    c.column = column;
    c.text = text;
    return c;
}

// These options take the place of whatever list a default RunSetup carries.
tnytest::RunSetup Options(const std::string& option) {
    tnytest::RunSetup setup;
    setup.options = {option};
    return setup;
}

// The message calls front() on the list, which is valid because gtest evaluates streamed values
// only after the check has failed, when the list is not empty.
void ExpectClean(const tnytest::Converted& out) {
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
}

// With no cell data the grid must come from the counts alone: two rows of three cells, each cell
// closed by a column break.
TEST(TarnlyFrames, TableWithoutCellsGivesRowsOfEmptyCells) {
    tny::Table t;
    t.anchor = 0;
    t.rows = 2;
    t.columns = 3;
    t.header_rows = 1;
    t.data = false;
    auto out = ConvertTny(tny::Document().AddTable(t).WithBody("a<:t0>b\r\n\r\n"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    EXPECT_EQ(Skeleton(out.body), "a[RC|C|C|RC|C|C|]b");
    // Each edge appears twice, in character columns and in units of 1/1440 inch, at 144 units a
    // character: 1440 / 144 = 10, 2880 / 144 = 20, 3024 / 144 = 21. The gap of 144 between columns
    // is one character.
    EXPECT_EQ(
        FirstRecord(out.body, "ColumnDefinition"),
        "<ColumnDefinition 0E,3,10,20,0,21,31,0,32,42,0,1440,2880,0,3024,4464,0,4608,6048,0>");
    EXPECT_EQ(FirstRecord(out.body, "TableCell"), "<TableCell 1,1,1,0,0,2,0>");
    // Skeleton drops paragraph ends, so the one that must part the text "a" from the table is
    // checked on the body itself.
    EXPECT_NE(out.body.find("a<HardReturn><ColumnDefinition"), std::string::npos);
}

// Cells may arrive out of order. "d" of row 1 comes first and has to wait; "a" and "b" complete
// row 0, which is then written, so "late" has no place left. Row 1 comes out with an empty first
// cell because its (1, 0) never arrives. Dropping cells does not raise a warning: the result stays
// 0.
TEST(TarnlyFrames, RowsAreWrittenWhenCompleteAndMissingCellsComeEmpty) {
    tny::Table t;
    t.anchor = 3;
    t.rows = 2;
    t.columns = 2;
    t.cells = {TextCell(1, 1, "d"), TextCell(0, 0, "a"), TextCell(0, 1, "b"),
               // a row already written, a column outside the table: dropped with their text
               TextCell(0, 0, "late"), TextCell(1, 5, "far")};
    auto out = ConvertTny(tny::Document().AddTable(t).WithBody("<:A3>\r\n\r\n"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    EXPECT_EQ(Skeleton(out.body), "[RCa|Cb|RC|Cd|]");
}

// Covers a cell two columns wide, a cell two rows high and the cells hidden beneath them. Covered
// cells must keep their place in the grid while their text disappears.
TEST(TarnlyFrames, SpansBordersShadingAndSecondItems) {
    tny::Table t;
    t.anchor = 0;
    t.rows = 2;
    t.columns = 3;
    tny::Cell span = TextCell(0, 0, "wide");
    // In this test 0x100 marks a cell that starts a span and 0x80 one that a span covers; the cell
    // reaching down carries 0x40 as well.
    span.flags = 0x100;
    span.columns = 2;
    span.borders = 0x1111;
    span.shading = 0xFF0000;
    tny::Cell covered = TextCell(0, 1, "hidden");
    covered.flags = 0x80;
    tny::Cell down = TextCell(0, 2, "tall");
    down.flags = 0x140;
    down.rows = 2;
    down.second_item = "skipped item";
    tny::Cell below = TextCell(1, 2, "under");
    below.flags = 0x80;
    below.rows = 1;
    below.columns = 0;
    t.cells = {span, covered, down, below, TextCell(1, 0, "x"), TextCell(1, 1, "y")};
    auto out = ConvertTny(tny::Document().AddTable(t).WithBody("<:A0>\r\n\r\n"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    // The double bar after "wide" holds the covered column: its break is written without a cell
    // record. Below "tall" the covered cell does get a record, but without its text "under".
    EXPECT_EQ(Skeleton(out.body), "[RCwide||Ctall|RCx|Cy|C|]");
    // The span's borders are shared out over its two columns: 1111 becomes 1110 and 1011, each
    // column losing one digit. The third column has no borders.
    EXPECT_EQ(FirstRecord(out.body, "TableRow"), "<TableRow 3,0,0,1110,1011,0000,0>");
    EXPECT_NE(out.body.find("<TableCell 1,2,1,0,0,2,0><Shading 3,30,0C>wide"), std::string::npos);
    EXPECT_NE(out.body.find("<TableCell 3,1,2,0,0,2,0>tall"), std::string::npos);
    // The cell below "tall" differs from an ordinary one in its fourth value, 1 instead of 0, and
    // goes straight to its column break.
    EXPECT_NE(out.body.find("<TableCell 3,1,1,1,0,2,0><ColumnBreak>"), std::string::npos)
        << out.body;
    EXPECT_EQ(out.body.find("hidden"), std::string::npos);
    EXPECT_EQ(out.body.find("skipped"), std::string::npos);
}

// The number in the tag picks the frame with the same anchor, and the frame's text lands between
// the words around the tag.
TEST(TarnlyFrames, TextFramesAtTheirAnchorWithTheirBorderWord) {
    tny::TextFrame f;
    f.anchor = 4;
    f.borders = 1;
    f.kind = 7;
    f.line_width = 20;
    f.text = "inside\r\n\r\n";
    auto out = ConvertTny(tny::Document().AddTextFrame(f).WithBody("before<:A4>after\r\n\r\n"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    EXPECT_EQ(Skeleton(out.body), "before{inside}after");
    EXPECT_EQ(FirstRecord(out.body, "FrameBegin"),
              "<FrameBegin 00,0,4,0,2,0,4320,1440,1440,1440,72,72,72,72,2221,20,0>");
    // Each frame is written once, whatever names it again.
    auto twice = ConvertTny(tny::Document().AddTextFrame(f).WithBody("<:A4><:t4>\r\n\r\n"));
    EXPECT_EQ(Count(twice.body, "<FrameBegin"), 1);
}

// Frames without an anchor tag belong to a page by number and are written when that page starts.
// The skeleton shows it: "one" precedes the text, "two" and the table follow the soft page break,
// and "three" never appears because the text ends on page 2.
TEST(TarnlyFrames, PageFramesFollowTheirPagesBreakAndPagesNeverReachedWriteNothing) {
    tny::Layout small;
    // 1440 at the top and 1440 at the bottom leave 480 for text, so two lines of 240 fill a page
    // and "c" is pushed to the next one.
    small.length = 1440 + 1440 + 480;  // two lines a page
    tny::TextFrame first;
    first.number = 1;
    first.text = "one";
    // The later frames are copies of the first, so they differ in number and text alone; a setting
    // added to the first above this line reaches them too.
    tny::TextFrame second = first;
    second.number = 2;
    second.text = "two";
    tny::TextFrame third = first;
    third.number = 3;
    third.text = "three";
    tny::Table table;
    table.number = 2;
    table.data = false;
    auto out = ConvertTny(tny::Document()
                              .AddLayout(small)
                              .AddTextFrame(first)
                              .AddTextFrame(second)
                              .AddTextFrame(third)
                              .AddTable(table)
                              .WithBody("a\r\n\r\nb\r\n\r\nc\r\n\r\n"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    // The table of page 2 gets a frame of its own around its columns, unlike a table placed by a
    // tag in the text.
    EXPECT_EQ(Skeleton(out.body), "{one}ab/{two}{[RC|]}c");
    // The second value is 1 for a frame placed on a page, where a frame placed by a tag has 0.
    EXPECT_EQ(FirstRecord(out.body, "FrameBegin").rfind("<FrameBegin 00,1,", 0), 0u);
}

// Starts with the four-byte key of a placeable metafile; after it each byte holds its own offset
// (04, 05, 06 and on), so a dump shows which part of the data was kept. A size below 4 still gives
// the four key bytes.
std::string PlaceableWmf(size_t size) {
    std::string data = "\xD7\xCD\xC6\x9A";
    while (data.size() < size)
        data.push_back(static_cast<char>(data.size()));
    return data;
}

// One picture is sent down different paths by the option and by its extension: left out, written
// raw, or handed to the picture routines.
TEST(TarnlyFrames, PicturesGoThroughThePictureRoutinesOrOutRaw) {
    tny::Picture p;
    p.anchor = 0;
    // The box is 1540 - 100 = 1440 wide and 720 - 0 = 720 high. At scale 50 the full size is twice
    // that, 2880 by 1440, and these two pairs end the picture header expected below.
    p.left = 100;
    p.right = 1540;
    p.top = 720;
    p.bottom = 0;
    p.scale = 50;
    const std::string document = tny::WithEmbedded(
        tny::Document().AddPicture(p).WithBody("x<:A0>y\r\n\r\n"), {{1, ".wmf", PlaceableWmf(26)}});
    auto out = ConvertTny(document, Options("/GX"));
    // "/GX" leaves pictures out: nothing but the text.
    EXPECT_EQ(Skeleton(out.body), "xy");

    auto raw = ConvertTny(document, Options("/G1"));
    EXPECT_EQ(raw.result, 0);
    ExpectClean(raw);
    EXPECT_NE(raw.body.find("x<PictureHeader 1,1,1440,1440,1440,720,2880,1440>"), std::string::npos)
        << raw.body;
    // The placeable header takes 22 bytes, so 26 - 22 = 4 bytes remain, and their values 16 to 19
    // hexadecimal are the offsets 22 to 25.
    EXPECT_NE(raw.body.find("<PictureData 4,16171819>y"), std::string::npos) << raw.body;

    // The picture routines take the whole data, its header included, with the flag of a
    // placeable metafile; a metafile goes to its graphics filter.
    auto converted = ConvertTny(document);
    EXPECT_EQ(converted.result, 0);
    ExpectClean(converted);
    EXPECT_EQ(FirstRecord(converted.body, "PictureHeader").rfind("<PictureHeader 0,", 0), 0u)
        << converted.body;
    // The same bytes under another extension keep their first 22 bytes.
    const std::string drawing = tny::WithEmbedded(
        tny::Document().AddPicture(p).WithBody("x<:A0>y\r\n\r\n"), {{1, ".tdw", PlaceableWmf(26)}});
    auto kept = ConvertTny(drawing);
    EXPECT_EQ(kept.result, 0);
    ExpectClean(kept);
    EXPECT_NE(kept.body.find("<PictureHeader 614,0,1440,1440,1440,720,2880,1440>"),
              std::string::npos)
        << kept.body;
    const std::string data = FirstRecord(kept.body, "PictureData");
    EXPECT_EQ(data.rfind("<PictureData D7CDC69A0405", 0), 0u) << data;
    // All 26 bytes must be there, as 52 hexadecimal digits between the record's name and its
    // closing bracket.
    EXPECT_EQ(data.size(), std::string("<PictureData >").size() + 52);
}

// Three ways for a picture to come without ordinary data in the text: it names a file, it sits in
// a table cell, or its entry has length 0. The bars in the body separate the three places.
TEST(TarnlyFrames, PictureFilesObjectsInCellsAndEntriesWithoutData) {
    tny::Picture named;
    named.anchor = 1;
    named.object = 7;
    tny::Picture in_cell;
    in_cell.number = 40;  // a page never reached: only the cell writes it
    in_cell.object = 8;
    tny::Picture empty;
    empty.anchor = 2;
    empty.object = 9;
    tny::Table t;
    t.anchor = 3;
    tny::Cell cell;
    cell.has_text = false;
    cell.object = true;
    // Pictures are counted from 0 in the order they were added, so 1 is in_cell; the cell shows
    // its data "BMdata" as 424D64617461.
    cell.object_sequence = 1;
    t.cells = {cell};
    const std::string document = tny::WithEmbedded(tny::Document()
                                                       .AddPicture(named)
                                                       .AddPicture(in_cell)
                                                       .AddPicture(empty)
                                                       .AddTable(t)
                                                       .WithBody("<:A1>|<:A3>|<:A2>\r\n\r\n"),
                                                   {{7, ".wmf", "", "missing.wmf"},
                                                    {8, ".bmp", "BMdata"},
                                                    {9, ".wmf", "", "", "9 .wmf 5 0 0 0"}});
    auto out = ConvertTny(document, Options("/G1"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    EXPECT_NE(out.body.find("<PictureFile missing.wmf,0>|"), std::string::npos) << out.body;
    EXPECT_NE(out.body.find("<TableRow 1,0,0,0000,0><TableCell 1,1,1,0,0,2,0><PictureHeader "
                            "1,1,1440,1440,2880,1440,2880,1440>"
                            "<PictureData 6,424D64617461><ColumnBreak>"),
              std::string::npos)
        << out.body;
    // An entry of length 0 still yields a header and an empty data record, and no warning.
    EXPECT_NE(out.body.find("|<PictureHeader 699,1,1440,1440,2880,1440,2880,1440><PictureData 0,>"),
              std::string::npos)
        << out.body;
    // Neither a tag in the text nor a cell puts a frame around a picture; a page position does, as
    // the next test shows.
    EXPECT_EQ(Count(out.body, "<FrameBegin"), 0);
}

TEST(TarnlyFrames, PageAnchoredPicturesAreFramed) {
    tny::Picture p;
    p.number = 1;
    p.borders = 1;
    p.kind = 2;
    const std::string document =
        tny::WithEmbedded(tny::Document().AddPicture(p).WithBody("t\r\n"), {{1, ".bmp", "BM"}});
    auto out = ConvertTny(document, Options("/G1"));
    EXPECT_EQ(out.result, 0);
    ExpectClean(out);
    EXPECT_EQ(FirstRecord(out.body, "FrameBegin"),
              "<FrameBegin 02,1,4,0,2,0,2880,1440,1440,1440,240,0,240,240,1111,5050,0>");
    // Skeleton drops the picture's own records, so the braces look empty; the frame stands before
    // the first text of its page.
    EXPECT_EQ(Skeleton(out.body), "{}t");
}

// Separates two kinds of damage. If the list cannot be found through the trailer, the pictures are
// missing and the result stays 0; if an entry is found but cannot be used, the result is 12. An
// entry line cut short counts with the first kind. The text must survive in each case.
TEST(TarnlyFrames, DamagedListsAndEntriesLeaveTheTextConverted) {
    tny::Picture p;
    p.anchor = 0;
    const std::string doc = tny::Document().AddPicture(p).WithBody("text<:A0>\r\n\r\n");
    const std::string good = tny::WithEmbedded(doc, {{1, ".wmf", "WMFDATA"}});
    const struct {
        const char* what;
        std::string bytes;
        int result;
        bool picture;
    } cases[] = {
        {"the list as written", good, 0, true},
        {"no trailer", doc, 0, false},
        {"a trailer of letters", good.substr(0, good.size() - 10) + "abcdefgh\r\n", 0, false},
        {"a trailer past the end", good.substr(0, good.size() - 10) + "99999999\r\n", 0, false},
        {"a trailer without its line end", good.substr(0, good.size() - 2), 0, false},
        {"data outside the file",
         tny::WithEmbedded(doc, {{1, ".wmf", "", "", "1 .wmf 10 999999 0 0"}}), 12, false},
        {"a negative offset", tny::WithEmbedded(doc, {{1, ".wmf", "", "", "1 .wmf -5 3 0 0"}}), 12,
         false},
        {"a placeable header cut short", tny::WithEmbedded(doc, {{1, ".wmf", PlaceableWmf(10)}}),
         12, false},
        {"an over-long line",
         tny::WithEmbedded(doc, {{1, ".wmf", "", "", "1 .wmf 5 1 0 0 " + std::string(600, 'n')}}),
         12, false},
        {"an over-long extension",
         tny::WithEmbedded(doc, {{1, ".metafile", "", "", "1 .metafile 5 1 0 0"}}), 12, false},
        {"a line cut short", tny::WithEmbedded(doc, {{1, ".wmf", "", "", "1 .wmf 5"}}), 0, false},
    };
    // Each case also checks that picture data appears exactly where expected, so a damaged entry
    // cannot pass by writing stray bytes.
    for (const auto& c : cases) {
        auto out = ConvertTny(c.bytes, Options("/G1"));
        EXPECT_EQ(out.result, c.result) << c.what;
        ExpectClean(out);
        EXPECT_EQ(tnytest::PlainText(out).substr(0, 4), "text") << c.what;
        EXPECT_EQ(out.body.find("<PictureData") != std::string::npos, c.picture) << c.what;
    }
}

// The document ends with the offset of its list as a decimal number. Eight digits reach
// 99,999,999, so a list at 100,000,000 needs a ninth, and the reader must not assume a fixed
// width.
TEST(TarnlyFrames, ListsBeyondTheFirstHundredMillionBytesAreFound) {
    tny::Picture p;
    p.anchor = 0;
    std::string document = tny::Document().AddPicture(p).WithBody("big<:A0>\r\n\r\n");
    // Taken before the data is appended, so it is the offset at which "DATA" starts; the entry
    // below refers to it.
    const size_t data_at = document.size();
    document += "DATA";
    testfilter::TempDir dir;
    const std::string path = dir.File("big.tny");
    testfilter::WriteFile(path, document);
    constexpr off_t kListAt = 100'000'000;
    // Growing the file this way fills the gap with zero bytes without building 100 MB in memory.
    // It must come before the append, which then puts the list exactly at kListAt.
    ASSERT_EQ(truncate(path.c_str(), kListAt), 0);
    std::string list = "[Embedded]\r\n1 .wmf " + std::to_string(data_at) + " 4 0 0\r\n" +
                       std::to_string(kListAt) + "\r\n";
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fwrite(list.data(), 1, list.size(), f);
    fclose(f);
    auto out = tnytest::ConvertFile(path, {"/G1"});
    EXPECT_EQ(out.result, 0);
    EXPECT_NE(out.body.find("<PictureData 4,44415441>"), std::string::npos) << out.body;
}

// The first number is the largest 32-bit signed value, so a reader that trusted the line would
// write rows almost without end. The run must stop with a warning, under 8 MiB of output.
TEST(TarnlyFrames, HugeTableLinesEndBounded) {
    tny::Table t;
    t.anchor = 0;
    t.table_line = "2147483647 250";
    t.data = false;
    const auto start = std::chrono::steady_clock::now();
    auto out = ConvertTny(tny::Document().AddTable(t).WithBody("<:A0>\r\n"));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(out.result, 12);
    EXPECT_LT(out.bytes.size(), 8u << 20);
    EXPECT_LT(seconds.count(), 20.0);
}

}  // namespace

namespace {

// A count in a frame that runs past the end of the sections: the frame stops at "[edoc]"
// (found by the fuzzer: the tab-stop count of a frame's column read on and on).
TEST(TarnlyFrames, CountsThatRunIntoTheBodyEndAtTheSectionsEnd) {
    // The frame is built normally first and damaged afterwards as bytes, so everything around the
    // bad count stays well formed.
    tny::TextFrame f;
    f.anchor = 0;
    f.text = "text";
    std::string document = tny::Document().AddTextFrame(f).WithBody("Body<:A0>\r\n\r\n");
    const std::string stops = "\t\t4320\r\n\t\t0\r\n\t[txt]\r\ntext>\r\n";
    // Guards the replace below: with npos as its position, replace would throw instead of
    // reporting that the builder's layout has changed.
    ASSERT_NE(document.find(stops), std::string::npos);
    // The count of 0 becomes two billion, and the frame's text section goes too, so nothing within
    // the frame stops the reading before the body.
    document.replace(document.find(stops), stops.size(), "\t\t4320\r\n\t\t2000000000\r\n");
    const auto start = std::chrono::steady_clock::now();
    auto out = ConvertTny(document);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(out.result, 12);
    // The frame is lost but the body is whole, which shows that the reading stopped before
    // consuming any of it.
    EXPECT_EQ(tnytest::PlainText(out), "Body\n");
    EXPECT_LT(seconds.count(), 10.0);
}

}  // namespace
