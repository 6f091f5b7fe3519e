// The paragraph look-ahead and the paragraph properties it settles.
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

// The source record has to come first, as the records under test follow it. Version "0" is level
// zero, where a change of margins turns into paragraph indents.
std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A TabStopTable in twips mode with the exact positions (page-edge based) and kinds.
Stream& Tabs(Stream& s, const std::vector<int>& positions, const std::string& kinds = "") {
    // The fields have a fixed order: 32 of 00, 20 bytes of kinds, 40 of 00, the count, then that
    // many positions. Each ends in 0x1F, so one field too many or too few would shift all those
    // behind it.
    std::string body;
    for (int i = 0; i < 32; ++i)
        body += "00\x1F";
    for (int i = 0; i < 20; ++i) {
        // One kind as four bits: 1 is centre, 2 right and 3 decimal. Any other letter, or a stop
        // past the end of the string, gives 0 for a left stop.
        auto nibble = [&](size_t k) -> int {
            if (k >= kinds.size()) return 0;
            return kinds[k] == 'C' ? 1 : kinds[k] == 'R' ? 2 : kinds[k] == 'D' ? 3 : 0;
        };
        // Two stops share a byte, the first in the high half: "CRD" gives 12 for C and R, then 30
        // for D and a left stop. The 20 bytes have room for 40 kinds, and letters beyond that are
        // dropped.
        int value = nibble(2 * i) * 16 + nibble(2 * i + 1);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", value);
        body += std::string(hex) + "\x1F";
    }
    for (int i = 0; i < 40; ++i)
        body += "00\x1F";
    // The count has to match the positions that follow. They are measured from the page edge, so
    // with the left margin at 1800 a stop at 2520 comes out as "\tx720".
    body += std::to_string(positions.size()) + "\x1F";
    for (int p : positions)
        body += std::to_string(p) + "\x1F";
    return s.Raw(TabStopTable, body);
}

// For an indent the twips give 2520 - 1800 = 720; without them the columns count, (18 - 13) * 144
// = 720. The first-line indent swallows the 5 blanks behind it, which would otherwise indent the
// line twice. An indent after text has begun adds "\fi-720" to "\li720", which keeps the first
// line at the margin. The margins record right behind a right indent is used up with it and
// changes no margin.
TEST(RtfWriterParagraph, IndentsAtTheLineStartBecomeParagraphIndents) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"first-line indent drops the blanks it stood for",
         Stream().Rec(FirstLineIndent, {"13", "18", "1800", "2520"}).Text("     text"),
         "\\pard \\fi720 text"},
        {"indent at the line start",
         Stream().Rec(Indent, {"13", "18", "1800", "2520"}).Text("text"), "\\pard \\li720 text"},
        {"indent without twips counts columns", Stream().Rec(Indent, {"13", "18"}).Text("text"),
         "\\pard \\li720 text"},
        {"indent after a soft line end makes a hanging indent",
         Stream().Text("ab").Rec(SoftReturn).Rec(Indent, {"13", "18", "1800", "2520"}).Text("cd"),
         "\\pard \\li720 \\fi-720 ab cd"},
        {"indent inside the text is a tab",
         Stream().Text("ab").Rec(Indent, {"13", "18", "1800", "2520"}).Text("cd"),
         "\\pard \\li720 \\fi-720 ab\\tab cd"},
        {"double indent", Stream().Rec(DoubleIndent, {"0", "5", "0", "720"}).Text("q"),
         "\\pard \\li720 \\ri720 q"},
        {"right indent takes the margins record behind it",
         Stream()
             .Rec(RightIndent, {"5", "720"})
             .Rec(LeftRightMargins, {"0", "0", "20", "60", "2880", "8640"})
             .Text("q"),
         "\\pard \\ri720 q"},
        {"margin release", Stream().Rec(MarginRelease, {"5", "720"}).Text("q"),
         "\\pard \\fi-720 q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

TEST(RtfWriterParagraph, IndentsLastForTheirParagraphOnly) {
    Stream s;
    s.Rec(Indent, {"13", "18", "1800", "2520"}).Text("one").Par().Text("two");
    // The second paragraph needs a "\pard" of its own, or "\li720" would carry over to it.
    EXPECT_EQ(BodyOf(s), "\\pard \\li720 one\\par \r\n\\pard two");
}

// The text is 10440 - 1800 = 8640 wide, so a flush-right part behind other text gets its tab at
// 8640 and a centred one at half of that, 4320. At a line start the whole paragraph is aligned
// instead. Left justification given behind "b" waits for the next paragraph: "b" keeps "\qj" and,
// with its properties unchanged, gets no "\pard".
TEST(RtfWriterParagraph, AlignmentOfLinesAndParagraphs) {
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"a centred line",
         Stream()
             .Rec(CenterBegin, {"0", "40", "35"})
             .Text("Title")
             .Rec(CenterEnd)
             .Par()
             .Text("Next"),
         "\\pard \\qc Title\\par \r\n\\pard Next"},
        {"flush right at the margin after text gets a right tab",
         Stream()
             .Text("Left")
             .Rec(FlushRightBegin, {"10", "72", "60"})
             .Text("Page 1")
             .Rec(FlushRightEnd),
         "\\pard \\tqr \\tx8640 Left\\tab Page 1"},
        {"a centred part after text gets a centre tab",
         Stream().Text("Left").Rec(CenterBegin, {"0", "40", "35"}).Text("Mid").Rec(CenterEnd),
         "\\pard \\tqc \\tx4320 Left\\tab Mid"},
        {"flush right at the line start",
         Stream()
             .Rec(FlushRightBegin, {"10", "72", "60"})
             .Text("R")
             .Rec(FlushRightEnd)
             .Par()
             .Text("n"),
         "\\pard \\qr R\\par \r\n\\pard n"},
        {"justification holds until left justification",
         Stream().Rec(JustifyFull).Text("a").Par().Text("b").Rec(JustifyLeft).Par().Text("c"),
         "\\pard \\qj a\\par \r\nb\\par \r\n\\pard c"},
        {"right and centred paragraphs",
         Stream().Rec(JustifyRight).Text("a").Par().Rec(JustifyCenter).Text("b"),
         "\\pard \\qr a\\par \r\n\\pard \\qc b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

// Less the margin of 1800 the first stops are 720, 1440 and 2160, which RTF's default stops every
// 720 twips cover. 2800 and 3520 become 1000 and 1720 and must be stated. Centre, right and
// decimal stops are stated even at default places, since default stops are left-aligned.
TEST(RtfWriterParagraph, TabStopsThatDefaultStopsWouldGiveAreLeftOut) {
    Stream defaults;
    Tabs(defaults, {2520, 3240, 3960}).Text("a").Rec(AdvanceToNextStop).Text("b");
    EXPECT_EQ(BodyOf(defaults), "\\pard a\\tab b");
    Stream own;
    Tabs(own, {2800, 3520}).Text("a").Rec(AdvanceToNextStop).Text("b");
    EXPECT_EQ(BodyOf(own), "\\pard \\tx1000 \\tx1720 a\\tab b");
    Stream kinds;
    Tabs(kinds, {2520, 3240, 3960}, "CRD").Text("a");
    EXPECT_EQ(BodyOf(kinds), "\\pard \\tqc \\tx720 \\tqr \\tx1440 \\tqdec \\tx2160 a");
}

// These positions count from the margin already, so 1000 and 3000 go out unchanged, unlike those
// of a TabStopTable. Behind the 2 positions come 2 kinds and then 2 leaders, so the second stop is
// R with a dot leader.
TEST(RtfWriterParagraph, ARulerSetsStopsFromTheMargin) {
    Stream s;
    s.Rec(TabStopScale, {"00", "2", "1000", "3000", "L", "R", "", "."}).Text("a");
    EXPECT_EQ(BodyOf(s), "\\pard \\tx1000 \\tqr \\tldot \\tx3000 a");
}

// The stop at 2520 - 1800 = 720 would be left out as a default one, but the decimal tab that
// reaches it makes it "\tqdec", and then it has to be written.
TEST(RtfWriterParagraph, ADecimalTabGivesTheStopItReachesItsKind) {
    Stream s;
    Tabs(s, {2520}).Text("a").Rec(DecimalTab).Text("1.5");
    EXPECT_EQ(BodyOf(s), "\\pard \\tqdec \\tx720 a\\tab 1.5");
}

TEST(RtfWriterParagraph, TabsAndCoveredTabs) {
    // A tab covered by an indent is the indent already.
    Stream covered;
    // The value 1 marks the covered tab, which writes nothing; the tab without a value gives
    // "\tab".
    covered.Rec(AdvanceToNextStop, {"1"}).Text("a").Rec(AdvanceToNextStop).Text("b");
    EXPECT_EQ(BodyOf(covered), "\\pard a\\tab b");
    Stream decimal;
    // The stream sets no stop whose kind could change, so the decimal tab comes out as a plain
    // "\tab".
    decimal.Text("a").Rec(DecimalTab).Text("1.5");
    EXPECT_EQ(BodyOf(decimal), "\\pard a\\tab 1.5");
}

// The second value counts the blank lines the spacing stands for. With 1, one hard return is
// dropped, as it would add an empty line to the spacing. SpaceBefore drops the return right behind
// it, SpaceAfter the one that follows the end of its own paragraph.
TEST(RtfWriterParagraph, SpacingBeforeAndAfterReplaceTheBlankLines) {
    Stream s;
    s.Text("one").Par().Rec(SpaceBefore, {"240", "1"}).Rec(HardReturn, {"1"}).Text("two");
    EXPECT_EQ(BodyOf(s), "\\pard one\\par \r\n\\pard \\sb240 two");
    Stream a;
    a.Rec(SpaceAfter, {"120", "1"}).Text("one").Par().Par().Text("two");
    EXPECT_EQ(BodyOf(a), "\\pard \\sa120 one\\par \r\n\\pard two");
}

// The 2000 bold records stand before any text, so the paragraph is settled only after passing
// them, and none may be lost: each of the 1000 pairs must show up once as "\b \plain ".
TEST(RtfWriterParagraph, ALongLookAheadGivesEveryByteBack) {
    Stream s;
    std::string expected = "\\pard ";
    for (int i = 0; i < 1000; ++i)
        s.Rec(BoldOn).Rec(BoldOff);
    s.Text("text").Par().Text("end");
    std::string body = BodyOf(s);
    size_t bold = 0;
    for (size_t at = body.find("\\b \\plain "); at != std::string::npos;
         at = body.find("\\b \\plain ", at + 1)) {
        ++bold;
    }
    EXPECT_EQ(bold, 1000u);
    // The "\pard" stands directly before the text, behind what the bold records wrote.
    EXPECT_NE(body.find("\\pard text\\par \r\nend"), std::string::npos);
}

TEST(RtfWriterParagraph, MarginsAfterTheHeaderShiftTheIndentsAtLevelZero) {
    Stream s;
    // The new edges at 3240 and 9000 lie 1440 inside the old ones at 1800 and 10440, which gives
    // "\li1440" and "\ri1440".
    s.Text("a").Par().Rec(LeftRightMargins, {"13", "72", "23", "62", "3240", "9000"}).Text("b");
    EXPECT_EQ(BodyOf(s, "0"), "\\pard a\\par \r\n\\pard \\li1440 \\ri1440 b");
}

}  // namespace
