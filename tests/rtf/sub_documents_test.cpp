// The information group, headers and footers, footnotes and endnotes, and the destinations
// passed on as raw RTF.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertRtf;
using rtftest::ConvertText;
using rtftest::Count;
using rtftest::FirstRecord;

TEST(RtfInformation, TheSummaryStandsBehindTheFirstRecord) {
    auto out = ConvertRtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s1 One;}}"
        "{\\info{\\title My Title}{\\author An Author}}Text\\par}");
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // The title stands where the catalogue puts a document's title (field 9) as well as in
    // field 6; what came before the group follows the summary.
    EXPECT_EQ(out.all.rfind("<SourceFilterId 19><DocumentSummary ,An Author,,,,My Title,,,My Title,"
                            ",,,,,,,,,,><LeftRightMargins",
                            0),
              0u)
        << out.all;
    EXPECT_LT(out.all.find("<FontTable"), out.all.find("<NamedFormatDefinition"));
    EXPECT_EQ(Count(out.all, "<DocumentSummary"), 1);
    EXPECT_NE(out.body.find("Text<HardReturn>"), std::string::npos);
}

TEST(RtfInformation, FieldsOfTheSummary) {
    struct Case {
        const char* group;
        const char* summary;
    } cases[] = {
        {"{\\info}", "<DocumentSummary ,,,,,,,,doc.rtf,,,,,,,,,,,>"},
        {"{\\info{\\subject S}{\\operator O}{\\keywords K}{\\doccomm C}}",
         "<DocumentSummary S,,O,K,C,,,,doc.rtf,,,,,,,,,,,>"},
        {"{\\info{\\nofpages3}{\\nofwords120}{\\nofchars700}{\\edmins5}{\\version2}}",
         "<DocumentSummary ,,,,,,,,doc.rtf,,,,,,3,700,120,5,,2>"},
        {"{\\info{\\title Caf\\'e9 \\{x\\}}}",
         "<DocumentSummary ,,,,,Caf<CodePageCharacter 819,E9><ExtendedCharacter 82> {x},,,"
         "Caf<CodePageCharacter 819,E9><ExtendedCharacter 82> {x},,,,,,,,,,,>"},
        {"{\\info{\\title \\u8364?uro}}",
         "<DocumentSummary ,,,,,<CodePageCharacter 819,80>Euro,,,"
         "<CodePageCharacter 819,80>Euro,,,,,,,,,,,>"},
        {"{\\info{\\creatim\\yr2024\\mo5}{\\title T}}", "<DocumentSummary ,,,,,T,,,T,,,,,,,,,,,>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.group);
        EXPECT_TRUE(out.problems.empty()) << c.group;
        EXPECT_EQ(FirstRecord(out.all, "DocumentSummary"), c.summary) << c.group;
    }
}

TEST(RtfInformation, AGroupAfterTheTextStandsWhereItIs) {
    auto out = ConvertText("a{\\info{\\title Late}}b");
    EXPECT_TRUE(out.problems.empty());
    EXPECT_NE(out.body.find("a<DocumentSummary ,,,,,Late,,,Late,"), std::string::npos) << out.body;
    // Many groups in a row cost each its own length, never the length of all before.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "{\\info{\\title T" + std::to_string(i) + "}}";
    auto lots = ConvertText(many + "x");
    EXPECT_EQ(lots.result, 0);
    EXPECT_EQ(Count(lots.all, "<DocumentSummary"), 5000);
    EXPECT_EQ(lots.all.find("<DocumentSummary ,,,,,T0,"), lots.all.find("<DocumentSummary"));
}

TEST(RtfHeadersFooters, WrittenInPlace) {
    // The header's last paragraph end is no blank line of it.
    EXPECT_EQ(CleanBody("{\\header Top\\par}a"),
              "<HeaderBegin 04,2,13,72,1,3,1800,10440>Top<HeaderFooterEnd 2,04,240>a");
    EXPECT_EQ(CleanBody("{\\footer One\\par Two\\par}a"),
              "<FooterBegin 04,2,13,72,1,3,1800,10440>One<HardReturn>Two"
              "<HeaderFooterEnd 2,06,240>a");
    std::string kinds = CleanBody("{\\headerl L}{\\headerr R}{\\footerl l}{\\footerr r}");
    EXPECT_NE(kinds.find("<HeaderFooterEnd 2,10,240><HeaderBegin 10,"), std::string::npos);
    EXPECT_NE(kinds.find("<HeaderFooterEnd 2,09,240><FooterBegin 09,"), std::string::npos);
    EXPECT_NE(kinds.find("<HeaderFooterEnd 2,12,240><FooterBegin 12,"), std::string::npos);
    EXPECT_NE(kinds.find("<HeaderFooterEnd 2,0B,240>"), std::string::npos) << kinds;
    // The main text's alignment and tab stops come back behind it.
    std::string aside = CleanBody("\\qc a{\\header\\pard\\tx500 b\\tab}c");
    EXPECT_NE(aside.find("<HeaderFooterEnd 2,04,240>c<CenterEnd>"), std::string::npos) << aside;
}

TEST(RtfHeadersFooters, ATitlePage) {
    const char* first = "\\titlepg{\\headerf First}{\\header Plain}a";
    // The first page's own header stands in place; the plain one waits for the page break.
    EXPECT_EQ(CleanBody(std::string(first) + "\\page b"),
              "<HeaderBegin 04,2,13,72,1,3,1800,10440>First<HeaderFooterEnd 2,04,240,1>a"
              "<HardPageBreak><HeaderBegin 04,0,13,72,1,3,1800,10440>Plain"
              "<HeaderFooterEnd 2,04,240>b");
    // Without a page break it is written all the same, at the end.
    EXPECT_EQ(CleanBody(first),
              "<HeaderBegin 04,2,13,72,1,3,1800,10440>First"
              "<HeaderFooterEnd 2,04,240,1>a<HeaderBegin 04,0,13,72,1,3,1800,10440>"
              "Plain<HeaderFooterEnd 2,04,240>");
    // A soft page break releases it too.
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "x\\par ";
    std::string soft = CleanBody(std::string(first) + lines);
    EXPECT_NE(soft.find("<SoftPageBreak><HeaderBegin 04,"), std::string::npos) << soft;
}

TEST(RtfFootnotes, NotesAndTheirKinds) {
    struct Case {
        const char* text;
        const char* begin;
    } cases[] = {
        // A note the document says nothing about is a footnote, as RTF has it.
        {"a{\\footnote b}c", "<FootnoteBegin 00,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"\\endnotes a{\\footnote b}c", "<FootnoteBegin 02,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"a{\\footnote\\ftnalt b}c", "<FootnoteBegin 02,00,01,00,02,00,02,01,FF,13,72,8D>"},
        // \enddoc puts the notes at the end, as the RTF writer says of endnotes.
        {"\\enddoc a{\\footnote b}c", "<FootnoteBegin 02,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"\\enddoc\\ftnbj a{\\footnote b}c", "<FootnoteBegin 00,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"\\ftnbj a{\\footnote b}c", "<FootnoteBegin 00,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"\\ftnbj\\ftnstart5 a{\\footnote b}c",
         "<FootnoteBegin 00,00,05,00,02,00,02,01,FF,13,72,8D>"},
        {"\\ftnstart300\\ftntj a{\\footnote b}",
         "<FootnoteBegin 00,01,2C,00,02,00,02,01,FF,13,72,8D>"},
        {"\\ftnbj a{\\footnote\\ftnalt b}", "<FootnoteBegin 02,00,01,00,02,00,02,01,FF,13,72,8D>"},
        // A blank between the two words ends the look for \ftnalt.
        {"\\ftnbj a{\\footnote \\ftnalt b}", "<FootnoteBegin 00,00,01,00,02,00,02,01,FF,13,72,8D>"},
        {"\\ftnbj\\endnotes a{\\footnote b}",
         "<FootnoteBegin 02,00,01,00,02,00,02,01,FF,13,72,8D>"},
    };
    for (const auto& c : cases) {
        std::string body = CleanBody(c.text);
        EXPECT_EQ(FirstRecord(body, "FootnoteBegin"), c.begin) << c.text;
        EXPECT_NE(body.find(std::string(c.begin) + "b<FootnoteEnd>"), std::string::npos) << body;
    }
    std::string two = CleanBody("\\ftnbj a{\\footnote x}{\\footnote y}{\\footnote\\ftnalt z}");
    EXPECT_NE(two.find("<FootnoteBegin 00,00,02,"), std::string::npos) << two;
    EXPECT_NE(two.find("<FootnoteBegin 02,00,01,"), std::string::npos) << two;
}

TEST(RtfFootnotes, TheNoteSetsTheMainTextAside) {
    EXPECT_EQ(CleanBody("a{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} note\\par}b"),
              "a<FootnoteBegin 00,00,01,00,02,00,02,01,FF,13,72,8D><FootnoteReferenceMark>"
              " note<HardReturn><FootnoteEnd>b");
    // Bold text around the note stays bold after it without being switched on again.
    std::string bold = CleanBody("\\b a{\\footnote n}b");
    EXPECT_EQ(Count(bold, "<BoldOn>"), 1) << bold;
    EXPECT_NE(bold.find("<FootnoteEnd>b"), std::string::npos) << bold;
}

TEST(RtfSubDocuments, NestedAndUnclosed) {
    std::string nested = CleanBody("{\\header a{\\footnote b}c\\par}d");
    EXPECT_NE(nested.find(">a<FootnoteBegin"), std::string::npos) << nested;
    EXPECT_NE(nested.find("b<FootnoteEnd>c<HeaderFooterEnd 2,04,240>d"), std::string::npos)
        << nested;
    const char* unclosed[] = {
        "{\\header a",
        "{\\footnote a",
        "{\\header{\\footnote{\\header a",
        "{\\footer\\trowd\\cellx100\\intbl x\\cell",
        "{\\footnote\\pard\\posx100 x",
    };
    for (const char* text : unclosed) {
        auto cut = ConvertText(text);
        EXPECT_EQ(cut.result, 5) << text;
        EXPECT_TRUE(cut.problems.empty()) << text << ": " << cut.problems.front();
        const std::string body = rtftest::WithoutFirstFont(cut.body);
        EXPECT_EQ(Count(body, "<HeaderBegin") + Count(body, "<FooterBegin"),
                  Count(body, "<HeaderFooterEnd"))
            << text;
        EXPECT_EQ(Count(body, "<FootnoteBegin"), Count(body, "<FootnoteEnd>")) << text;
        EXPECT_EQ(Count(body, "<ColumnsBegin>"), Count(body, "<ColumnsEnd>")) << text;
        EXPECT_EQ(Count(body, "<FrameBegin"), Count(body, "<FrameEnd>")) << text;
    }
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "{\\footnote\\footnote\\ftnalt x}";
    auto lots = ConvertText(many);
    EXPECT_EQ(lots.result, 0);
    EXPECT_TRUE(lots.problems.empty());
}

TEST(RtfUnconvertedGroups, PassedOnAsRawRtf) {
    EXPECT_EQ(CleanBody("{\\*\\revtbl {Unknown;}{Someone;}}a"),
              "<UnconvertedGroup {\\revtbl {Unknown;}{Someone;}}>a");
    EXPECT_EQ(CleanBody("{\\ftnsep \\chftnsep\r\n\\par}a"),
              "<UnconvertedGroup {\\ftnsep \\chftnsep \\par}>a");
    // Escaped braces count no group, frame bytes and binary data stay out of the record.
    EXPECT_EQ(CleanBody("{\\filetbl \\} x\x1b\x1e{\\bin3 }}}}y}a"),
              "<UnconvertedGroup {\\filetbl \\} x{}y}>a");
}

}  // namespace
