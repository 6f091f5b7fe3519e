// Paragraphs: alignment, margins, indents, spacing, tab stops, the fixed order of the flush,
// and the reader's own soft line and page breaks.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::ConvertRtf;
using rtftest::Count;

const std::string kFont = "<FontChange 10,0,10,0,240,Tms Rmn>";
const std::string kDefaultStops =
    "<TabStopScale 00,14,0,720,1440,2160,2880,3600,4320,5040,5760,6480,7200,7920,8640,9360,"
    "N,N,N,N,N,N,N,N,N,N,N,N,N,N><TabStopTable>";

// The body of a document, with the first FontChange (which only says 12 points) left out.
std::string Body(const std::string& text) {
    auto out = ConvertRtf("{\\rtf1 " + text + "}");
    EXPECT_EQ(out.result, 0) << text;
    EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    std::string body = out.body;
    if (size_t at = body.find(kFont); at != std::string::npos) body.erase(at, kFont.size());
    return body;
}

struct Case {
    const char* text;
    std::string body;
};

void ExpectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(Body(c->text), c->body) << c->text;
}

TEST(RtfParagraphs, Alignment) {
    const Case cases[] = {
        {"\\pard\\qc text\\par", "<CenterBegin 0,42,13>text<CenterEnd><HardReturn>"},
        {"\\qr text\\par", "<FlushRightBegin 10,73,13>text<FlushRightEnd><HardReturn>"},
        {"\\qj text\\par\\ql more", "<JustifyFull>text<HardReturn><JustifyLeft>more"},
        // Centred and justified at once: the centring first, then full justification.
        {"\\qc\\qj a", "<CenterBegin 0,42,13><JustifyFull>a<CenterEnd>"},
        // Justification before centring is taken back at once.
        {"\\qj\\qc a", "<JustifyLeft><CenterBegin 0,42,13>a<CenterEnd>"},
        // An alignment stays for the next paragraph and opens again.
        {"\\qc a\\par b",
         "<CenterBegin 0,42,13>a<CenterEnd><HardReturn><CenterBegin 0,42,13>b"
         "<CenterEnd>"},
        // \pard inside a centred paragraph leaves no centring open past its end.
        {"\\qc a\\pard b\\par c", "<CenterBegin 0,42,13>ab<CenterEnd><HardReturn>c"},
        // A centre begun and left before any text writes nothing.
        {"\\qc\\ql a", "a"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfParagraphs, MarginsAndIndents) {
    const Case cases[] = {
        {"\\margl2000 a", "<LeftRightMargins 13,72,14,72,2000,10440>a"},
        {"\\margr3000 a", "<LeftRightMargins 13,72,13,63,1800,9240>a"},
        {"\\margl-5 a", "a"},
        // A right indent forces the margins out, right edge less the indent.
        {"\\ri720 a", "<RightIndent 5,720><LeftRightMargins 13,72,13,67,1800,9720>a"},
        {"\\fi360 a", "<FirstLineIndent 0,3,1800,2160>a"},
        {"\\li720\\fi-720 a",
         "<TabStopScale 00,13,0,720,1440,2160,2880,3600,4320,5040,5760,6480,7200,7920,8640,"
         "N,N,N,N,N,N,N,N,N,N,N,N,N><TabStopTable><Indent 13,18,1800,2520><MarginRelease 5,720>a"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfParagraphs, Spacing) {
    const Case cases[] = {
        {"\\sa480 a\\par b",
         "<SpaceAfter 480,2>a<HardReturn><HardReturn 1><HardReturn 1>"
         "<SpaceAfter 480,2>b"},
        {"\\sb240 a", "<SpaceBefore 240,1><HardReturn 1>a"},
        {"\\sl-360 a", "<LineSpacing 2,3,360>a"},
        {"\\sl12 a", "a"},  // below the font size: single spacing, already written
        {"\\sl0 a", "a"},
        {"\\sl480 a\\pard b", "<LineSpacing 2,4,480>a<LineSpacing 4,2,240>b"},
        // Shading waits for the next layout write.
        {"\\shading2500 a", "a"},
        {"\\pard\\shading2500 a", "<Shading 1,25,00>a"},
        // Spacing of absurd size still writes a bounded number of blank lines.
        {"\\sb2000000000 a", "<SpaceBefore 0,17476>" + std::string() +
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 136; ++i)
                                         s += "<HardReturn 1>";
                                     return s;
                                 }() +
                                 "a"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfParagraphs, TabStopsAndTabs) {
    EXPECT_EQ(Body("a\\tab b"), "a<AdvanceToNextStop>b");
    EXPECT_EQ(Body("\\tqdec\\tx3000 a\\tab b"),
              "<TabStopScale 00,9,3000,3600,4320,5040,5760,6480,7200,7920,8640,D,N,N,N,N,N,N,N,N>"
              "<TabStopTable>a<DecimalTab>b");
    // A right stop: the text behind it goes flush right, and the end closes it.
    std::string right = Body("\\tqr\\tldot\\tx5000 a\\tab b");
    EXPECT_TRUE(
        std::regex_search(right, std::regex("a<FlushRightBegin 44,(\\d+),\\1>b<FlushRightEnd>$")))
        << right;
    EXPECT_EQ(Count(right, "<TabStopScale 00,7,5000,5040,"), 1) << right;
    // A list begun without a position has no stop to move to.
    EXPECT_EQ(Body("\\tqr a\\tab b"), "a<AdvanceToNextStop>b");
    // \deftab rebuilds the default stops and writes them at once.
    std::string deftab = Body("\\deftab1440 a");
    EXPECT_EQ(deftab.rfind("<TabStopScale 00,8,0,1440,2880,4320,5760,7200,8640,10080,", 0), 0u)
        << deftab;
    // \pard after the paragraph's own stops goes back to the default ones.
    std::string pard = Body("\\tx1000 a\\par\\pard b");
    EXPECT_EQ(Count(pard, kDefaultStops), 1) << pard;
}

TEST(RtfParagraphs, TheFlushOrderAndParagraphEnds) {
    const Case cases[] = {
        // Attributes end before the paragraph codes of the same flush and begin after them.
        {"{\\b a}\\par\\qc b", "<BoldOn>a<BoldOff><HardReturn><CenterBegin 0,42,13>b<CenterEnd>"},
        {"\\b a\\plain\\qc\\i b",
         "<BoldOn>a<BoldOff><CenterBegin 0,42,13><ItalicOn>b<ItalicOff><CenterEnd>"},
        // Changes pending at a second paragraph end in a row go between the two.
        {"a\\par\\b\\par b", "a<HardReturn><BoldOn><HardReturn>b<BoldOff>"},
        {"a\\line b", "a<LineBreak><HardReturn>b"},
        {"a\\page b", "a<HardPageBreak>b"},
        {"a\\keep\\keepn b", "a<KeepTogether><KeepWithNext>b"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfParagraphs, PagesAreCountedInLines) {
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "p" + std::to_string(i) + "\\par ";
    std::string body = Body(text);
    EXPECT_EQ(Count(body, "<SoftPageBreak>"), 1);
    EXPECT_NE(body.find("p55<HardReturn><SoftPageBreak>p56"), std::string::npos) << body;
    // Double spacing counts two lines for each.
    std::string spaced = Body("\\sl480 " + text);
    EXPECT_NE(spaced.find("p28<HardReturn><SoftPageBreak>p29"), std::string::npos) << spaced;
}

TEST(RtfParagraphs, SoftLineBreaksGoBehindTheLastWord) {
    std::string words;
    for (int i = 0; i < 400; ++i)
        words += "word" + std::to_string(i) + " ";
    auto out = ConvertRtf("{\\rtf1 " + words + "\\par}");
    ASSERT_EQ(out.result, 0);
    ASSERT_TRUE(out.problems.empty()) << out.problems.front();
    int breaks = Count(out.body, "<SoftReturn>");
    EXPECT_GT(breaks, 20);
    // Each break stands behind a blank, so the text joined back is the input.
    EXPECT_EQ(rtftest::PlainText(out), words + "\n");
    EXPECT_EQ(Count(out.body, " <SoftReturn>"), breaks);
    // A line with no blank at all is broken where it is full, the break marked so.
    auto solid = ConvertRtf("{\\rtf1 " + std::string(300, 'm') + "}");
    EXPECT_GT(Count(solid.body, "<SoftReturn 1>"), 0);
    EXPECT_EQ(rtftest::PlainText(solid), std::string(300, 'm'));
}

TEST(RtfParagraphs, CentredLinesCloseAndReopenAtASoftBreak) {
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "centred ";
    std::string body = Body("\\qc " + words + "\\par");
    int breaks = Count(body, "<SoftReturn>");
    ASSERT_GT(breaks, 0);
    EXPECT_EQ(Count(body, "<CenterEnd><SoftReturn><CenterBegin 0,42,"), breaks) << body;
    EXPECT_EQ(Count(body, "<CenterBegin"), Count(body, "<CenterEnd>"));
}

}  // namespace

namespace {

// A list item's number text ahead of the words that set up its paragraph is read once they
// have been: the label stands behind the paragraph's indents, as in every item after the
// first, so that its tab stays its one tab.
TEST(RtfParagraphs, ANumberTextWaitsForItsParagraphsProperties) {
    const std::string indents =
        "<Indent 13,16,1800,2237><Indent 16,18,2237,2520>"
        "<MarginRelease 2,283>";
    struct Within {
        const char* text;
        std::string expected;  // found in the body
    } cases[] = {
        {"{\\listtext 1.\\tab}\\pard\\li720\\fi-283 First\\par",
         indents + "1.<AdvanceToNextStop>First<HardReturn>"},
        {"{\\listtext 1.\\tab}\\pard\\li720\\fi-283 First\\par{\\listtext 2.\\tab}\\pard\\li720"
         "\\fi-283 Second\\par",
         indents + "2.<AdvanceToNextStop>Second<HardReturn>"},
        // Older writers: \pntext, and the numbering's own destination in between.
        {"{\\pntext 1.\\tab}\\pard\\li720\\fi-283{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}First",
         indents + "1.<AdvanceToNextStop>First"},
        // Groups of the text's formatting are entered first, as LibreOffice writes them.
        {"{\\listtext\\pard\\plain 1.\\tab}\\ls1\\li720\\fi-283{\\loch First}",
         indents + "1.<AdvanceToNextStop>First"},
        // What writes something comes after the label: a field, a control symbol, the end.
        {"{\\listtext 1.\\tab}{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}",
         "1.<AdvanceToNextStop><PageNumber>"},
        {"{\\listtext 1.\\tab}\\~x", "1.<AdvanceToNextStop><HardSpace>x"},
        {"{\\listtext 1.\\tab}\\li720", "1.<AdvanceToNextStop>"},
        // Nor does it leave the group it stands in.
        {"x{\\footnote {\\listtext 1.\\tab}\\li720}after",
         "1.<AdvanceToNextStop><FootnoteEnd>after"},
        // A number text that holds its item's paragraph end is read where it stands.
        {"{\\listtext\\pard{\\tab one}{\\par}}\\pard\\li720 two",
         "<AdvanceToNextStop>one<HardReturn>"},
    };
    for (const Within& c : cases) {
        std::string body = rtftest::CleanBody(c.text);
        EXPECT_NE(body.find(c.expected), std::string::npos) << c.text << "\n" << body;
    }
    // AbiWord's items in a cell: \pard ahead of the \intbl, and destinations between them
    // (the numbering's, a bookmark's end); what they hold is none of the item's content, and the
    // cell keeps its table.
    std::string cell = rtftest::CleanBody(
        "\\trowd\\cellx4000\\pard\\intbl x\\par{\\listtext\\pard\\fi-431\\li720\\bullet\\tab}\\pard"
        "\\plain{\\fi-431\\li720{\\*\\pn\\pnlvlblt{\\pntxtb\\bullet}}{\\*\\bkmkend b}\\intbl{item}"
        "\\par}\\cell\\row\\pard after");
    EXPECT_EQ(Count(cell, "<ColumnsEnd>"), 1) << cell;
    EXPECT_EQ(Count(cell, "<ExtendedCharacter F9>"), 1) << cell;
    EXPECT_NE(cell.find("<AdvanceToNextStop>item<HardReturn><ColumnBreak><ColumnsEnd>"),
              std::string::npos)
        << cell;
}

}  // namespace
