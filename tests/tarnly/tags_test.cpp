// In-text tags.
#include <gtest/gtest.h>

#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::FirstRecord;
using tnytest::TextRecords;

// Every case that goes through here must also convert without a warning result and give a
// well-formed stream. front() is reached only when the check before it has failed, and then the
// list has an entry.
std::string Records(const std::string& body, const tny::Document& document = tny::Document()) {
    auto out = ConvertTny(document.WithBody(body));
    EXPECT_EQ(out.result, 0) << body;
    EXPECT_TRUE(out.problems.empty()) << body << ": " << out.problems.front();
    return TextRecords(out);
}

// Fills a DateTime record up to its fixed 30 parameters. Nine given bytes need Zeros(21) and five
// need Zeros(25), so a new case must make its two parts add up to 30.
std::string Zeros(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += ",00";
    return out;
}

TEST(TarnlyTags, DatesAndTimes) {
    const struct {
        const char* body;
        std::string record;
    } cases[] = {
        {"<:Dd>", "<DateTime 36,2C,20,33,20,31,2C,20,34" + Zeros(21) + ">"},
        {"<:DA>", "<DateTime 32,2F,31,2F,35" + Zeros(25) + ">"},
        {"<:DZ>", "<DateTime 33,20,31,2C,20,34" + Zeros(24) + ">"},
        {"<:b>", "<DateTime 38,3A,39,20,30" + Zeros(25) + ">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Records(c.body), c.record) << c.body;
}

TEST(TarnlyTags, SimpleTags) {
    // LineSpacing gives the old spacing first and the new one last, so the records chain: 240 to
    // 360, to 480, to 300, and back to 240 for the bare tag. The number between is the new value
    // in steps of 120, cut to a whole: 300 gives 2. Strikeout holds one character at a time: going
    // from x to y closes x first, and an end tag with nothing open gives no record.
    const struct {
        const char* body;
        const char* records;
    } cases[] = {
        {"a<:B>b", "a<CodePageCharacter 819,95>-b"},
        {"<:P>", "<PageNumber>"},
        {"<:O+x>s<:O-x>t<:O-x>", "<StrikeoutOn x>s<StrikeoutOff>t"},
        {"<:O+x><:O+y>", "<StrikeoutOn x><StrikeoutOff><StrikeoutOn y><StrikeoutOff>"},
        {"<:S+-2>a<:S+-3>b<:S+300>c<:S>d",
         "<LineSpacing 240,3,360>a<LineSpacing 360,4,480>b<LineSpacing 480,2,300>c"
         "<LineSpacing 300,2,240>d"},
        {"<:VS+>in<:VE+><:VS->out<:VE->", "<RedlineOn>in<RedlineOff><DeletedText out>"},
        {"<:ZMark>m<:Z~Mark>", "<CrossReference 01,1,Mark,4>m<CrossReference 02,1,Mark,4>"},
        {"<:Za,b;c>", ""},
        {"<:X3,0;Name>result<:X~3>", "<CrossReference 00,04,Name,result>"},
        {"<:X8,-32768;Index \"Main\" \"Sub\">", "<MarkedTextBegin 20,Main,Sub><MarkedTextEnd 20>"},
        {"<:X11,-32768;TOC 3 \"Intro\">", "<MarkedTextBegin 02,Intro><MarkedTextEnd 02>"},
        {"<:A12><:t3><:Q any <:nested> thing>x", "x"},
        {"a<:c>\r\n\r\n", "a<HardReturn><ColumnBreak>"},
        {"<:p >x", "<HardPageBreak>x"},
        // Deleted text and references still open at the end of their text are closed there.
        {"<:VS->open", "<DeletedText open>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Records(c.body), c.records) << c.body;
}

TEST(TarnlyTags, FontTagChangesFontAndColourAndGoesBackToTheStyles) {
    // Empty fields keep what the style has, so "480,,,," changes the size alone. A tag that asks
    // for what is already in force writes nothing, as the last case shows. The bare tag goes back
    // to the style's font, and its record names the font being left, number 1, as the old one.
    const struct {
        const char* body;
        const char* records;  // behind the paragraph's style codes
    } cases[] = {
        {"<:f240, Courier,255,0,0>r<:f>n",
         "<FontChange 10,0,10,1,240,Courier><ColorOn 12,255,0,0>r"
         "<FontChange 10,1,10,0,240,TimesNewRomanPS><ColorOff>n"},
        {"<:f480,,,,>big", "<FontChange 10,0,5,0,480,TimesNewRomanPS>big"},
        {"<:f240, TimesNewRomanPS,0,0,0>same", "same"},
    };
    for (const auto& c : cases) {
        auto out = ConvertTny(tny::Document().WithBody(c.body));
        ASSERT_EQ(out.result, 0);
        // The slice runs from the end of the style's opening codes to the start of its end, so
        // only the records that the tag itself caused are compared.
        const std::string codes_end = "<NamedFormatCodesEnd>";
        size_t at = out.body.find(codes_end) + codes_end.size();
        size_t end = out.body.find("<NamedFormatEnd");
        EXPECT_EQ(out.body.substr(at, end - at), c.records) << c.body;
    }
}

TEST(TarnlyTags, FootnoteInsideAParagraph) {
    auto out = ConvertTny(tny::Document().WithBody("Before<:F\r\nnote\r\n\r\n> after.\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    // The note holds a paragraph of its own, whose line end falls inside the note; the outer
    // paragraph then goes on and ends with a second one.
    EXPECT_EQ(tnytest::PlainText(out), "Beforenote\n after.\n");
    const std::string r = TextRecords(out);
    EXPECT_EQ(r,
              "Before<FootnoteBegin 00,00,01,00,02,00,02,01,FF,10,75,8D>note<HardReturn>"
              "<FootnoteEnd> after.<HardReturn>");
}

TEST(TarnlyTags, NoteNumbersCarryTheirHighAndLowByte) {
    std::string body;
    // The notes are empty and all in one paragraph; only their running number matters.
    for (int i = 0; i < 300; ++i)
        body += "<:F>";
    auto out = ConvertTny(tny::Document().WithBody(body));
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.body.find("<FootnoteBegin 00,00,FF,"), std::string::npos);  // 255
    EXPECT_NE(out.body.find("<FootnoteBegin 00,01,00,"), std::string::npos);  // 256
    // 300 is 1 * 256 + 44, and 44 is 2C in hex, so the bytes are 01,2C. The step from 255 to 256
    // above is where the low byte carries over.
    EXPECT_NE(out.body.find("<FootnoteBegin 00,01,2C,"), std::string::npos);  // 300
    EXPECT_EQ(Count(out.body, "<FootnoteEnd>"), 300);
}

TEST(TarnlyTags, HeaderAndFooterTagsAndAnnotations) {
    // The mark behind the tag decides the number in the end record: <*-> gives 04, <*.> gives 06
    // and <*%> gives 10, while no mark counts as <*->. A HardReturn appears only where the text
    // has a paragraph end of its own. An empty header still gives both its records. In an
    // annotation the rest of the tag's first line is left out.
    const struct {
        const char* body;
        const char* records;
    } cases[] = {
        {"<:H<*->\r\nHead\r\n\r\n>",
         "<HeaderBegin 00,00,10,75,0,1>Head<HardReturn>"
         "<HeaderFooterEnd 2,04,0>"},
        {"<:h<*.>Foot>", "<FooterBegin 00,00,10,75,0,1>Foot<HeaderFooterEnd 2,06,0>"},
        {"<:H<*%>Left>", "<HeaderBegin 00,00,10,75,0,1>Left<HeaderFooterEnd 2,10,0>"},
        {"<:H>after", "<HeaderBegin 00,00,10,75,0,1><HeaderFooterEnd 2,04,0>after"},
        {"a<:N by someone\r\nremark\r\n>b", "a<HiddenText remark>b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Records(c.body), c.records) << c.body;
}

TEST(TarnlyTags, PageLayoutTagAppliesTheLayoutAtTheNextParagraphEnd) {
    tny::Layout second;
    second.width = 10080;
    tny::Layout third;
    third.width = 8640;
    // The 2 in the tag counts from zero, so it means the third layout, 8640 wide. In PageWidth the
    // first number is tenths of an inch: 8640 / 1440 = 6.0, written 60.
    auto out = ConvertTny(tny::Document().AddLayout({}).AddLayout(second).AddLayout(third).WithBody(
        "One<:p</@>2>\r\n\r\nTwo\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    const std::string r = TextRecords(out);
    size_t brk = r.find("<HardPageBreak>");
    size_t width = r.find("<PageWidth 60,8640>");
    ASSERT_NE(width, std::string::npos) << r;
    // If there were no page break, brk would be npos, which is above any width found, so this
    // check fails in that case too.
    EXPECT_LT(brk, width);
    // The page set-up takes the place of the paragraph's HardReturn.
    EXPECT_EQ(Count(r.substr(0, width), "<HardReturn>"), 0) << r;
    // The one left belongs to "Two".
    EXPECT_EQ(Count(r, "<HardReturn>"), 1);
}

TEST(TarnlyTags, NumbersLongerThanTheirDigitsAreBounded) {
    // Forty digits fit no integer type, so the value has to be held within bounds while it is
    // read. The run ends with 12, but both tags are still taken out whole and the text around them
    // stays.
    auto out = ConvertTny(tny::Document().WithBody("<:S+" + std::string(40, '9') + ">x<:I" +
                                                   std::string(40, '9') + ",0,0,0>y"));
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(tnytest::PlainText(out), "xy");
}

TEST(TarnlyTags, TabAndIndentTags) {
    // Behind the count of 2 come pairs of kind and position: 1,720 is a left stop and 3,4320 a
    // right one. The first tab therefore advances to a stop, while the second sets its text flush
    // right.
    EXPECT_EQ(Records("<:R1,2,1,720,3,4320,>a\tb\tc"),
              "<TabStopScale 00,2,720,4320,L,R><TabStopTable>a<AdvanceToNextStop>b"
              "<FlushRightBegin 44,30,30>c");
    // An indent of the following lines by half an inch, the first line back at the margin.
    const std::string r = Records("<:I0,0,720,0>text");
    // The indent is measured from the page edge: the margin at 1440 plus 720 gives 2160, which is
    // 15 in tenths of an inch.
    EXPECT_NE(r.find("<Indent 10,15,1440,2160>"), std::string::npos) << r;
    EXPECT_NE(r.find("<MarginRelease 5,720>"), std::string::npos) << r;
    EXPECT_EQ(Records("<:I0,0,0,0>x"), "x");
    // A right indent narrows the margins until the paragraph ends.
    const std::string right = Records("<:I0,0,0,720>x\r\n\r\n");
    EXPECT_NE(right.find("<RightIndent 5,720><LeftRightMargins 10,75,10,75,1440,10080>"),
              std::string::npos)
        << right;
    EXPECT_NE(right.find("<HardReturn><LeftRightMargins 10,75,10,75,1440,10800>"),
              std::string::npos)
        << right;
}

}  // namespace
