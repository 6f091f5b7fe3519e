// Fields, dates and times, references and bookmarks, data tables, index and contents
// entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "intermediate.h"
#include "writer/date_time.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

// The record from Source() goes in front of the test's own bytes, so the streams in the cases
// below hold just the records under test. The version reaches Convert unchanged.
std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A date picture as the record's hex parameters, ended by 0.
Stream& Date(Stream& s, const std::string& picture) {
    std::string body;
    // Going through unsigned char matters: a plain char above 7F may be negative and would print
    // as FFFFFF.., cut to three digits by the buffer. The picture "8:9" becomes 38, 3A, 39, each
    // ended by 1F, and then the closing 00.
    for (unsigned char c : picture) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        body += std::string(hex) + "\x1F";
    }
    return s.Raw(DateTime, body + "00\x1F");
}

// The stamp is taken as a reference to an array of exactly 8 bytes, so a shorter one does not
// compile. The text is copied into the returned string before the local buffer goes away.
std::string Expand(const std::string& picture, const uint8_t (&stamp)[8]) {
    char text[pvx::kDateTextSize];
    pvx::ExpandDatePicture(picture.c_str(), text, sizeof text, stamp);
    return text;
}

// In a picture, digits stand for fields and other printable characters are copied. A % before a
// digit pads a number with a zero or shortens a name to three letters; a $ pads with a blank or
// shortens likewise. So on 5 May "%1" gives "05" and "$1" gives " 5". Control characters such as
// \x01 are dropped.
TEST(RtfWriterDates, PicturesExpandWithATimeStamp) {
    // Sunday 20 December 2026, 9:05; Wednesday 5 May 2000, 0:07; 17 September 1999, 14:30.
    const uint8_t december[8] = {0, 46, 12, 20, 9, 5, 0, 0};
    // The bytes are weekday (0 is Sunday), years since 1980, month, day, hour and minute: 20 gives
    // 2000, whose last two digits without padding are the "0" expected for picture "5". The
    // weekday comes from its own byte and is not worked out from the date.
    const uint8_t may[8] = {3, 20, 5, 5, 0, 7, 0, 0};
    const uint8_t september[8] = {5, 19, 9, 17, 14, 30, 0, 0};
    struct Case {
        const char* picture;
        // This refers to the local arrays above and copies nothing, so they must outlive the
        // table.
        const uint8_t (&stamp)[8];
        const char* text;
    } cases[] = {
        {"2/1/5", december, "12/20/26"},
        {"8:9 0", december, "9:05 am"},
        {"%1", may, "05"},
        {"$1", may, " 5"},
        {"%3", may, "May"},
        {"3", september, "September"},
        {"6, %1 %3 4", december, "Sunday, 20 Dec 2026"},
        {"$6", may, "Wed"},
        {"5", may, "0"},
        {"7:9", september, "14:30"},
        {"%8:9 0", may, "12:07 am"},
        {"8 0", september, "2 pm"},
        {"%7", may, "00"},
        {"a\x01z", may, "az"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.picture, c.stamp), c.text) << c.picture;
    // However long the picture, the text stays in its buffer.
    char small[40];
    // A hundred times "September" would need 900 characters; with its terminating zero, the text
    // has room for at most 39 here.
    pvx::ExpandDatePicture(std::string(100, '3').c_str(), small, sizeof small, september);
    EXPECT_LT(std::string(small).size(), sizeof small);
}

TEST(RtfWriterDates, DateAndTimeFields) {
    struct Case {
        const char* picture;
        // Two backslashes reach the RTF, which a reader takes as one. Literal characters are
        // quoted one at a time, which is why neighbours meet as two apostrophes, as in
        // '\{''\\''\}'. Pictures with only time fields give "time" instead of "date".
        std::string instruction;
    } cases[] = {
        {"2/1/5", "date \\\\@ \"M'/'d'/'yy\""},       {"8:9 0", "time \\\\@ \"h':'mm' 'am/pm\""},
        {"%1.%2.4", "date \\\\@ \"dd'.'MM'.'yyyy\""}, {"$6 %3", "date \\\\@ \"ddd' 'MMM\""},
        {"790", "time \\\\@ \"Hmm am/pm\""},          {"1{\\}", "date \\\\@ \"d'\\{''\\\\''\\}'\""},
    };
    for (const auto& c : cases) {
        Stream s;
        Date(s, c.picture);
        const std::string body = BodyOf(s);
        const std::string head = "\\pard {\\field {\\*\\fldinst " + c.instruction + "}{\\fldrslt ";
        // rfind from position 0 tests for a prefix. The record carries a picture but no stamp, so
        // the result text after this head is not compared.
        EXPECT_EQ(body.rfind(head, 0), 0u) << c.picture << ": " << body;
        // A failed prefix check does not stop the loop, and substr throws if the body has fewer
        // than two characters.
        EXPECT_EQ(body.substr(body.size() - 2), "}}") << c.picture;
    }
    // A picture without a field digit writes nothing.
    Stream letters;
    Date(letters.Text("a"), "abc").Text("b");
    EXPECT_EQ(BodyOf(letters), "\\pard ab");
}

// The first parameter picks the form: 00 a page reference, 01 a bookmark's start, 02 its end, 03
// both at one place. Start and end must reduce a name alike or they no longer match: blanks become
// underscores, dots and hyphens go, a leading digit gets an X in front, and 19 characters are
// kept. Of the result "17 pages" only the number stays.
TEST(RtfWriterReferences, BookmarksAndReferences) {
    struct Case {
        const char* name;
        Stream in;
        // A backslash in a file name is doubled for the field and again for RTF, so one in the
        // record becomes four in the output.
        std::string body;
    } cases[] = {
        {"a page reference", Stream().Rec(CrossReference, {"00", "0", "2nd chapter", "17 pages"}),
         "\\pard {\\field {\\*\\fldinst pageref X2nd_chapter}{\\fldrslt 17}}"},
        {"a page reference without its result", Stream().Rec(CrossReference, {"00", "0", "Intro"}),
         "\\pard {\\field {\\*\\fldinst pageref Intro}{\\fldrslt }}"},
        {"a bookmark at one place", Stream().Rec(CrossReference, {"03", "0", "Start"}),
         "{\\*\\bkmkstart Start}{\\*\\bkmkend Start}"},
        {"a bookmark start and end",
         Stream()
             .Rec(CrossReference, {"01", "0", "a.b-c", "1"})
             .Text("x")
             .Rec(CrossReference, {"02", "0", "a.b-c"}),
         "{\\*\\bkmkstart abc}\\pard x{\\*\\bkmkend abc}"},
        {"a long name is cut",
         Stream().Rec(CrossReference, {"01", "0", "twenty four characters!!"}),
         "{\\*\\bkmkstart twenty_four_charact}"},
        {"a reference field", Stream().Rec(ReferenceField, {"Mark {1}"}),
         "\\pard {\\field{\\*\\fldinst ref Mark \\{1\\}}{\\fldrslt }}"},
        {"an included file", Stream().Rec(IncludeFile, {"C:\\docs\\part.rtf", "0"}),
         "\\pard {\\field{\\*\\fldinst include C:\\\\\\\\docs\\\\\\\\part.rtf}{\\fldrslt }}"},
        // A name keeps the form the document gave it: no folder of the converting machine.
        {"a file beside the document", Stream().Rec(IncludeFile, {"part.txt"}),
         "\\pard {\\field{\\*\\fldinst include part.txt}{\\fldrslt }}"},
        {"a name with blanks", Stream().Rec(IncludeFile, {"My part.txt"}),
         "\\pard {\\field{\\*\\fldinst include \"My part.txt\"}{\\fldrslt }}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

TEST(RtfWriterDataTables, RowsOfFields) {
    Stream s;
    // The literals are split after each \x1F because a hex escape takes as many hex digits as
    // follow: "\x1Fb" would be read as one number, not as the end of a field and a letter.
    s.Raw(DataTableRow,
          "a\x1F"
          "b\x1F"
          "c\x1F");
    EXPECT_EQ(BodyOf(s),
              "\\pard \\intbl \\trowd \\trgaph108 \\trleft108 \\cellx3240 \\cellx4680 \\cellx6120 "
              "\\pard \\intbl a\\cell b\\cell c\\cell \\row \r\n\\pard \\pard ");
    // Records inside a field are converted in the cell.
    Stream bold;
    bold.Raw(DataTableRow, Stream::Record(BoldOn) + "x\x1F");
    EXPECT_NE(BodyOf(bold).find("\\pard \\intbl \\b x\\cell \\row "), std::string::npos)
        << BodyOf(bold);
    // A row without fields has no cells.
    EXPECT_EQ(BodyOf(Stream().Raw(DataTableRow, "").Text("x")), "\\pard x");
    // Cells ended by their own records.
    Stream ends;
    // The first row closes by itself after its two fields. The text behind it opens a second row,
    // where the cell record ends "c" and the row end closes both the cell of "d" and the row. The
    // advance to the next stop must leave no tab between the cells.
    ends.Raw(DataTableRow,
             "a\x1F"
             "b\x1F")
        .Text("c")
        .Rec(DataTableCell)
        .Rec(AdvanceToNextStop)
        .Text("d")
        .Rec(DataTableRowEnd)
        .Rec(HardReturn);
    EXPECT_NE(BodyOf(ends).find("\\row \r\nc\\cell d\\cell \\row \r\n"), std::string::npos)
        << BodyOf(ends);
}

TEST(RtfWriterDataTables, SumFieldsInTables) {
    Stream s;
    // Sums are converted only inside a table, so the columns are defined and begun first. The
    // four-parameter record opens the field, its last value choosing ABOVE (1) or LEFT (0), and
    // the single "1" closes it around the "10".
    s.Rec(ColumnDefinition, {"08", "1", "13", "40", "0"})
        .Rec(ColumnsBegin)
        .Rec(TableCalculation, {"0", "0", "1", "1"})
        .Text("10")
        .Rec(TableCalculation, {"1"})
        .Rec(ColumnsEnd);
    EXPECT_NE(BodyOf(s).find("{\\field{\\*\\fldinst =SUM(ABOVE) }{\\fldrslt 10}}"),
              std::string::npos)
        << BodyOf(s);
    Stream left;
    // Two opening records follow each other, and neither a closing record nor the end of the
    // columns comes, so the writer has to close what is open when the input ends.
    left.Rec(ColumnDefinition, {"08", "1", "13", "40", "0"})
        .Rec(ColumnsBegin)
        .Rec(TableCalculation, {"0", "0", "1", "0"})
        .Rec(TableCalculation, {"0", "0", "1", "0"})
        .Text("7");
    // The field still open at the end closes before the table.
    const std::string body = BodyOf(left);
    EXPECT_NE(body.find("{\\field{\\*\\fldinst =SUM(LEFT) }{\\fldrslt 7}}\\pard "),
              std::string::npos)
        << body;
    // This looks at the whole output, since a brace left open by the field or table could show up
    // outside the body.
    EXPECT_TRUE(rtfwtest::Balanced(Convert(Stream().Source().bytes() + left.bytes()).rtf));
    // Outside a table both records are dropped.
    Stream outside;
    // Only the records go; the text between them stays.
    outside.Rec(TableCalculation, {"0", "0", "1", "1"}).Text("x").Rec(TableCalculation, {"1"});
    EXPECT_EQ(BodyOf(outside), "\\pard x");
}

// Index records hold character codes in hex, with 00 between levels: 61 70 70 6C 65 00 72 65 64 is
// "apple", then "red", and the output is filled up to three \: separators. For marked text the
// first parameter picks the kind: 00 and 01 are contents levels 1 and 2, 20 an index entry, 40
// authorities.
TEST(RtfWriterEntries, IndexAndContentsEntries) {
    struct Case {
        const char* name;
        Stream in;
        // The \plain behind an entry's group resets the character format, so bold switched on
        // inside the entry is written again after it. When a record ends the entry early, as the
        // page number does, the rest of the entry's text ("b") goes to the visible body.
        std::string body;
    } cases[] = {
        {"an index entry of levels",
         Stream().Rec(IndexEntry, {"61", "70", "70", "6C", "65", "00", "72", "65", "64"}),
         "\\pard {\\xe \\v apple\\:red\\:\\:}"},
        {"an index entry's code page 437 letters, one the output set lacks named by number",
         Stream().Rec(IndexEntry, {"43", "61", "66", "82", "00", "E0"}),
         "\\pard {\\xe \\v Caf\\'e9\\:\\u945 a\\:\\:}"},
        {"a contents entry over the text that follows",
         Stream()
             .Rec(MarkedTextBegin, {"01", "Intro"})
             .Text("text")
             .Rec(MarkedTextEnd, {"01"})
             .Text("after"),
         "\\pard {\\tc \\tcl2 \\v Intro}\\plain textafter"},
        // The entry takes the text it marks, which stays visible behind it.
        {"a contents entry without a text",
         Stream().Rec(MarkedTextBegin, {"00"}).Text("Title").Rec(MarkedTextEnd, {"00"}),
         "\\pard {\\tc \\tcl1 \\v Title}\\plain Title"},
        {"an index entry without a text",
         Stream()
             .Rec(MarkedTextBegin, {"20"})
             .Text("Pear")
             .Rec(MarkedTextEnd, {"20"})
             .Text(" tree"),
         "\\pard {\\xe \\v Pear}\\plain Pear tree"},
        {"a hidden index entry of two levels",
         Stream()
             .Raw(MarkedTextBegin,
                  "20\x1F"
                  "fruit\x1F"
                  "apple\x1F")
             .Rec(MarkedTextEnd, {"20"}),
         "\\pard {\\xe \\v fruit\\:apple}\\plain "},
        {"an authorities entry",
         Stream().Rec(MarkedTextBegin, {"40", "Case"}).Text("x").Rec(MarkedTextEnd, {"40"}),
         "\\pard {\\tc {\\v Case\\tcf65 }}\\plain x"},
        {"a record that entries may not hold ends the entry",
         Stream().Rec(MarkedTextBegin, {"01", "Intro"}).Text("a").Rec(HardPageBreak).Text("b"),
         "\\pard {\\tc \\tcl2 \\v Intro}\\plain a\\par \\page b"},
        {"an entry's own records inside its text",
         Stream()
             .Raw(MarkedTextBegin,
                  "01\x1F"
                  "a" +
                      Stream::Record(BoldOn) + "b\x1F")
             .Rec(MarkedTextEnd, {"01"}),
         "\\pard {\\tc \\tcl2 \\v a\\b b}\\plain \\b "},
        {"a record inside the text that ends the entry",
         Stream()
             .Raw(MarkedTextBegin,
                  "01\x1F"
                  "a" +
                      Stream::Record(PageNumber) + "b\x1F")
             .Text("c"),
         "\\pard {\\tc \\tcl2 \\v a}\\plain {\\field {\\*\\fldinst page }{\\fldrslt 1}}bc"},
        {"another kind leaves nothing", Stream().Rec(MarkedTextBegin, {"50", "x"}).Text("y"),
         "\\pard y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

}  // namespace
