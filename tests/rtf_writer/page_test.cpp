// Line spacing, page size and margins after the header, page numbers and breaks, sections,
// line numbering and text columns.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

// Puts a source record in front of the records under test, converts the whole at the given version
// and keeps only the body, so an expected string holds just what those records wrote.
std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A line-numbering record that turns numbering off: a section change that writes nothing
// beyond the section's defaults, to have a first section started.
Stream& NumberingOff(Stream& s) {
    // The third value is the flags byte. Without 0x80 in it numbering is off, which writes
    // "\linex0 \linemod0". The same stream comes back, so further records can be chained.
    return s.Rec(LineNumbering, {"00", "00", "00", "00"});
}

// The second value counts half lines while the third, in twips, is 0: 4 halves are 2 lines of 240,
// hence "\sl480". A third value other than 0 is taken as it stands. At 4 lines per inch the pitch
// is 1440 / 4 = 360, and the same 4 halves give "\sl720". An exact height goes out negative, which
// is how RTF tells it from a minimum. The cut at 31680 twips is 22 inches.
TEST(RtfWriterPage, LineSpacingOfTheNextParagraph) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"double spacing", Stream().Rec(LineSpacing, {"2", "4", "0"}).Text("a"),
         "\\pard \\sl480 a"},
        {"spacing in twips", Stream().Rec(LineSpacing, {"2", "3", "360"}).Text("a"),
         "\\pard \\sl360 a"},
        {"an exact line height", Stream().Rec(LineHeight, {"300"}).Text("a"), "\\pard \\sl-300 a"},
        {"a line height of one line is automatic again",
         Stream().Rec(LineHeight, {"300"}).Text("a").Par().Rec(LineHeight, {"240"}).Text("b"),
         "\\pard \\sl-300 a\\par \r\n\\pard b"},
        {"lines per inch set the line pitch",
         Stream().Rec(LineSpacing, {"2", "4", "0"}).Rec(LinesPerInch, {"1", "4"}).Text("a"),
         "\\pard \\sl720 a"},
        {"lines per inch end an exact height",
         Stream().Rec(LineHeight, {"300"}).Rec(LinesPerInch, {"1", "6"}).Text("a"), "\\pard a"},
        {"spacing beyond any page is cut", Stream().Rec(LineSpacing, {"2", "65535", "0"}).Text("a"),
         "\\pard \\sl31680 a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

// The edges of the text stay put and the margins follow from them: a page of 12240 less the right
// edge at 10440 leaves 1800. For the length, 57 lines of 240 are 13680, and 15840 less the top
// margin of 1440 less 13680 leaves 720. A sixth value of 13400 twips takes the place of the line
// count and leaves 1000. Four lines of bottom margin make 960, and a gutter of 5 columns of 144
// twips makes 720.
TEST(RtfWriterPage, PageValuesAfterTheHeaderGoOutAtOnceAtLevelZero) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"page width", Stream().Text("a").Par().Rec(PageWidth, {"85", "12240"}).Text("b"),
         "\\pard a\\par \r\n\\margr1800 b"},
        {"page length",
         Stream().Text("a").Par().Rec(PageLength, {"66", "54", "66", "57", "15840"}).Text("b"),
         "\\pard a\\par \r\n\\margb720 b"},
        {"page length with the text length in twips",
         Stream()
             .Text("a")
             .Par()
             .Rec(PageLength, {"66", "54", "66", "56", "15840", "13400"})
             .Text("b"),
         "\\pard a\\par \r\n\\margb1000 b"},
        {"top margin", Stream().Text("a").Par().Rec(TopMargin, {"6", "3", "720"}).Text("b"),
         "\\pard a\\par \r\n\\margt720 b"},
        {"bottom margin in lines", Stream().Text("a").Par().Rec(BottomMargin, {"4"}).Text("b"),
         "\\pard a\\par \r\n\\margb960 b"},
        {"gutter", Stream().Rec(Gutter, {"5"}).Text("a"), "\\gutter720 \\pard a"},
        {"header margin", Stream().Rec(HeaderMargin, {"2", "500"}).Text("a"),
         "\\headery500 \\pard a"},
    };
    // The version "0" matters here: at the default "2" a page width behind text starts a new
    // section instead.
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in, "0"), c.body) << c.name;
}

TEST(RtfWriterPage, PageValuesAfterTheHeaderMakeASectionAtLevelsOneAndTwo) {
    Stream s;
    // The text before the width record has a section under way already, so the change has to close
    // it with "\sect".
    NumberingOff(s).Text("a").Par().Rec(PageWidth, {"110", "15840"}).Text("b");
    // The right edge of the text stays at 10440, so the wider page gets a right margin of 15840 -
    // 10440 = 5400. The height is stated along with the width although only the width changed.
    EXPECT_EQ(BodyOf(s),
              "\\linex0 \\linemod0 \\sbknone \\pard a\\par \r\n"
              "\\sect \\sectd \\linex0 \\linemod0 \\sbknone \\pghsxn15840 \\pgwsxn15840 "
              "\\marglsxn1800 \\margrsxn5400 \\pard b");
    // Margins that differ from the document's are stated by every later section: "\sectd"
    // takes each section back to the document's.
    Stream m;
    // The left margin becomes 1440 in place of 1800. The right one is still 12240 - 10440 = 1800,
    // yet it is stated as well.
    NumberingOff(m)
        .Text("a")
        .Par()
        .Rec(LeftRightMargins, {"13", "72", "10", "72", "1440", "10440"})
        .Text("b")
        .Par();
    // This section change brings no margins of its own, so those found before "c" can only be
    // carried over from the section before.
    NumberingOff(m).Text("c");
    const std::string body = BodyOf(m);
    EXPECT_NE(body.find("\\sbknone \\marglsxn1440 \\margrsxn1800 \\pard b"), std::string::npos)
        << body;
    EXPECT_NE(body.find("\\sbknone \\marglsxn1440 \\margrsxn1800 \\pard c"), std::string::npos)
        << body;
}

// The fourth value is the number to start from. The fifth, where there is one, names the style and
// wins over the 128 in the third: 128 with 5 gives "\pgnucrm", 128 alone "\pgnlcrm". The style
// also picks the switch in the page field, such as ROMAN. Where the record comes before any text,
// the first section opens without "\sect".
TEST(RtfWriterPage, PageNumbers) {
    Stream restart;
    NumberingOff(restart).Text("a").Par().Rec(PageNumberStart, {"0", "0", "0", "5", "4"}).Text("b");
    // The start goes out twice, as "\pgnstart" for the document and "\pgnstarts" for the section.
    // Style 4 adds no style word.
    EXPECT_EQ(BodyOf(restart),
              "\\linex0 \\linemod0 \\sbknone \\pard a\\par \r\n"
              "\\sect \\sectd \\linex0 \\linemod0 \\sbknone \\pgnrestart \\pgnstart5 "
              "\\pgnstarts5 \\pard b");
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"a page number in upper-case roman",
         Stream().Rec(PageNumberStart, {"0", "0", "128", "1", "5"}).Text("p").Rec(PageNumber),
         "\\linex0 \\linemod0 \\sbknone \\pgnucrm \\pgnrestart \\pgnstart1 \\pgnstarts1 \\pard p"
         "{\\field {\\*\\fldinst page \\\\* ROMAN}{\\fldrslt 1}}"},
        {"the roman mark of the high byte is lower-case roman",
         Stream().Rec(PageNumberStart, {"0", "0", "128", "1"}).Text("p"),
         "\\linex0 \\linemod0 \\sbknone \\pgnlcrm \\pgnrestart \\pgnstart1 \\pgnstarts1 "
         "\\pard p"},
        {"the style of a page-number style record",
         Stream().Rec(PageNumberStyle, {"0", "3"}).Text("p").Rec(PageNumber),
         "\\linex0 \\linemod0 \\sbknone \\pgnucltr \\pard p"
         "{\\field {\\*\\fldinst page \\\\* ALPHABETIC}{\\fldrslt 1}}"},
        {"an arabic page number", Stream().Text("p").Rec(PageNumber),
         "\\pard p{\\field {\\*\\fldinst page }{\\fldrslt 1}}"},
        {"the page count", Stream().Text("p").Rec(PageCount),
         "\\pard p{\\field{\\*\\fldinst numpages }{\\fldrslt 1}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

// A break inside a line has to end the paragraph first, and that "\par" lacks the line end which a
// hard return writes. An indent on either side of the break belongs to the text behind it, so both
// orders give "\page" and then "\li720", from 2520 - 1800.
TEST(RtfWriterPage, PageBreaks) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"inside a line the paragraph ends first", Stream().Text("a").Rec(HardPageBreak).Text("b"),
         "\\pard a\\par \\page b"},
        {"at a line start", Stream().Text("a").Par().Rec(HardPageBreak).Text("b"),
         "\\pard a\\par \r\n\\page b"},
        {"the indents after the break stand for the text after it",
         Stream()
             .Text("a")
             .Par()
             .Rec(HardPageBreak)
             .Rec(Indent, {"13", "18", "1800", "2520"})
             .Text("b"),
         "\\pard a\\par \r\n\\page \\pard \\li720 b"},
        {"the indents before the break stand for the text after it",
         Stream()
             .Text("a")
             .Par()
             .Rec(Indent, {"13", "18", "1800", "2520"})
             .Rec(HardPageBreak)
             .Text("b"),
         "\\pard a\\par \r\n\\page \\pard \\li720 b"},
        {"a soft page break is a soft line end", Stream().Text("a").Rec(SoftPageBreak).Text("b"),
         "\\pard a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

TEST(RtfWriterPage, APageBreakBeforeASectionStandsBehindItsProperties) {
    // A new page size: the section's own break gives the page.
    Stream size;
    // The new length is 84 lines of 240 twips, 20160, and the section opens with "\sbkpage", which
    // already does the work of the hard break.
    NumberingOff(size)
        .Text("a")
        .Par()
        .Rec(PageLength, {"66", "54", "84", "72", "20160"})
        .Rec(HardPageBreak)
        .Text("b");
    EXPECT_NE(BodyOf(size).find("\\sect \\sectd \\linex0 \\linemod0 \\sbkpage \\pghsxn20160 "),
              std::string::npos)
        << BodyOf(size);
    // Otherwise the "\page" written before moves behind them.
    Stream moved;
    NumberingOff(moved).Text("a").Par().Rec(HardPageBreak);
    NumberingOff(moved).Text("b");
    // "\sbknone" starts no page, so the "\page" behind it is what still breaks the page between
    // "a" and "b".
    EXPECT_EQ(BodyOf(moved),
              "\\linex0 \\linemod0 \\sbknone \\pard a\\par \r\n"
              "\\sect \\sectd \\linex0 \\linemod0 \\sbknone \\page \\pard b");
}

// The third value is a hexadecimal flags byte: 0x80 turns numbering on, 0x40 restarts it on each
// page and the low bits hold the interval. C5 is 0x80 + 0x40 + 5, hence "\linemod5" with
// "\lineppage"; 81 lacks 0x40; 45 lacks 0x80, so its interval and page bit have no effect. The
// fourth value, 02, gives "\linex288", 2 times 144.
TEST(RtfWriterPage, LineNumbering) {
    struct Case {
        const char* name;
        const char* flags;
        std::string props;
    } cases[] = {
        {"every fifth line, restarting on each page", "C5",
         "\\linex288 \\linemod5 \\lineppage \\sbknone "},
        {"every line, restarting with the section", "81", "\\linex288 \\linemod1 \\sbknone "},
        {"off", "45", "\\linex0 \\linemod0 \\sbknone "},
    };
    for (const auto& c : cases) {
        Stream s;
        s.Rec(LineNumbering, {"00", "00", c.flags, "02"}).Text("a");
        EXPECT_EQ(BodyOf(s), c.props + "\\pard a") << c.name;
    }
}

TEST(RtfWriterPage, TextColumns) {
    // The definition gives both columns in character positions first, 13 to 40 and 45 to 72, and
    // then the same edges in twips. It has to precede the ColumnsBegin that uses it.
    auto two_columns = [](Stream& s) -> Stream& {
        return s
            .Rec(ColumnDefinition, {"10", "2", "13", "40", "0", "45", "72", "0", "1800", "5760",
                                    "0", "6480", "10440", "0"})
            .Rec(ColumnsBegin);
    };
    Stream begin;
    two_columns(begin).Text("a");
    // Widths and gap come from the twips: 5760 - 1800 and 10440 - 6480 are both 3960, and 6480 -
    // 5760 leaves 720 between the columns.
    EXPECT_EQ(BodyOf(begin),
              "\\linex0 \\linemod0 \\sbknone \\cols2 \\colsx720 \\linebetcol \\colno1 \\colw3960 "
              "\\colsr720 \\colno2 \\colw3960 \\pard a");
    Stream breaks;
    two_columns(breaks).Text("a").Rec(ColumnBreak).Text("b").Rec(ColumnBreak).Text("c");
    const std::string body = BodyOf(breaks);
    // The first break moves on to column 2 with "\column". The second leaves the last column and
    // so starts a section, which has to state "\cols2" again because "\sectd" resets it.
    EXPECT_NE(body.find("a\\par \\column b\\par \\sect \\sectd \\linex0 \\linemod0 "
                        "\\sbknone \\cols2 "),
              std::string::npos)
        << body;
    Stream end;
    two_columns(end).Text("a").Par().Rec(ColumnsEnd).Text("b");
    // Going back to one column takes a section too. With "\pard" right behind "\sbknone" there is
    // no room for a leftover "\cols".
    EXPECT_NE(BodyOf(end).find("\\sect \\sectd \\linex0 \\linemod0 \\sbknone \\pard b"),
              std::string::npos)
        << BodyOf(end);
    // Without text columns a column break ends the paragraph.
    EXPECT_EQ(BodyOf(Stream().Text("a").Rec(ColumnBreak).Text("b")), "\\pard a\\par b");
}

TEST(RtfWriterPage, RunsOfBreaksAreReadAheadOnce) {
    // Each look-ahead reads to the next break only: the bytes read stay a small multiple of
    // the stream, however long the run of breaks without text.
    struct Case {
        const char* name;
        int code;
        // Records that go in before the text and settle what the break code means: flags 00 make
        // text columns, flags 08 a table.
        std::string start;
    } cases[] = {
        {"page breaks", HardPageBreak, ""},
        {"column breaks in text columns", ColumnBreak,
         Stream()
             .Rec(ColumnDefinition, {"00", "2", "13", "40", "0", "45", "72", "0"})
             .Rec(ColumnsBegin)
             .bytes()},
        {"cells of a table", ColumnBreak,
         Stream()
             .Rec(ColumnDefinition, {"08", "2", "13", "40", "0", "45", "72", "0"})
             .Rec(ColumnsBegin)
             .bytes()},
    };
    for (const auto& c : cases) {
        Stream s;
        // The start is made of records already encoded, so Text is used here to append them as
        // bytes.
        s.Source().Text(c.start).Text("a");
        // If every one of the 20000 breaks scanned the rest of the run, about 200 million records
        // would be read, some 10000 times the stream and far beyond the factor of 8 allowed below.
        for (int i = 0; i < 20000; ++i)
            s.Rec(c.code);
        s.Text("b").Par();
        rtfwtest::Converted out = Convert(s.bytes());
        EXPECT_EQ(out.result, 0) << c.name;
        EXPECT_LT(out.bytes_read, 8 * static_cast<int64_t>(s.bytes().size())) << c.name;
    }
}

}  // namespace
