// The style sheet: definitions, names, the codes a style carries, and styled paragraphs
// bracketed by NamedFormatBegin and NamedFormatEnd.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;
using rtftest::Count;
using rtftest::FirstRecord;

TEST(RtfStyleSheet, ATwoStyleSheet) {
    EXPECT_EQ(CleanBody("{\\stylesheet{\\s0\\f0\\fs20 \\snext0 Normal;}"
                        "{\\s1\\sbasedon0\\b\\fs28\\sb240 \\snext0 heading 1;}}"),
              "<NamedFormatDefinition Normal,0,<FontChange 10,0,12,0,200,Tms Rmn>"
              "<NamedFormatOffCodes>>"
              "<NamedFormatDefinition heading 1,1,<NamedFormatBasedOn Normal,0>"
              "<FontChange 10,0,8,0,280,Tms Rmn><BoldOn><NamedFormatOffCodes><BoldOff>>");
}

TEST(RtfStyleSheet, NamesAndCodesOfAnEntry) {
    struct Case {
        const char* entry;
        const char* definition;
    } cases[] = {
        {"{\\s2\\i Emphasis;}",
         "<NamedFormatDefinition Emphasis,0,<ItalicOn><NamedFormatOffCodes><ItalicOff>>"},
        {"{\\s4\\b0 Plain;}", "<NamedFormatDefinition Plain,0,<NamedFormatOffCodes>>"},
        {"{\\scaps\\ul Caps;}",
         "<NamedFormatDefinition Caps,0,<UnderlineOn><SmallCapsOn><NamedFormatOffCodes>"
         "<UnderlineOff><SmallCapsOff>>"},
        // The numbers of words the reader does not know are no part of the name.
        {"{\\s1\\ql \\li0\\ri0\\sb240\\sa60\\keepn\\widctlpar\\outlinelevel0 \\b\\f1\\fs32"
         "\\lang1033\\langfe1033\\kerning32 \\sbasedon0 \\snext0 \\slink15 \\sqformat "
         "\\spriority9 heading 1;}",
         "<NamedFormatDefinition heading 1,0,<TabStopScale 00,1,0><TabStopTable>"
         "<FontChange 10,0,7,1,320,Tms Rmn><BoldOn><Language 1033><NamedFormatOffCodes>"
         "<BoldOff>>"},
        {"{\\*\\cs10 \\additive Default Paragraph Font;}",
         "<NamedFormatDefinition Default Paragraph Font,0,<NamedFormatOffCodes>>"},
        {"{\\s3 Titre \\'e9l\\'e9gant;}",
         "<NamedFormatDefinition Titre <CodePageCharacter 819,E9><ExtendedCharacter 82>l"
         "<CodePageCharacter 819,E9><ExtendedCharacter 82>gant,0,<NamedFormatOffCodes>>"},
        {"{\\s5 A name that is much longer than thirty-one characters;}",
         "<NamedFormatDefinition A name that is much longer than,0,<NamedFormatOffCodes>>"},
        {"{\\s6\\sl-360\\qj Exact;}",
         "<NamedFormatDefinition Exact,0,<LineSpacing 0,3,360><JustifyFull>"
         "<NamedFormatOffCodes><LineSpacing 0,2,240><JustifyLeft>>"},
        {"{\\s7\\qc{\\*\\keycode \\shift\\ctrl n} Centred;}",
         "<NamedFormatDefinition Centred,0,<CenterBegin 0,72,13><NamedFormatOffCodes>>"},
    };
    for (const Case& c : cases) {
        auto out = ConvertText(std::string("{\\stylesheet") + c.entry + "}");
        EXPECT_TRUE(out.problems.empty()) << c.entry;
        EXPECT_EQ(FirstRecord(out.body, "NamedFormatDefinition"), c.definition) << c.entry;
    }
}

TEST(RtfStyleSheet, IndentsAndTabStopsOfAStyle) {
    std::string body = CleanBody("{\\stylesheet{\\s1\\li720\\tx2880 Indented;}}");
    // The indent joins the style's stops; the definition writes them and its indent steps,
    // and the paragraph keeps its own stops.
    EXPECT_NE(body.find("<TabStopScale 00,2,720,2880><TabStopTable><Indent 13,18,1800,2520>"
                        "<NamedFormatOffCodes>"),
              std::string::npos)
        << body;
    auto after = ConvertText("{\\stylesheet{\\s1\\li720\\tx2880 Indented;}}\\tab x");
    EXPECT_NE(after.body.find("><AdvanceToNextStop>"), std::string::npos) << after.body;
}

TEST(RtfStyles, StyledParagraphs) {
    const std::string sheet = "{\\stylesheet{\\s1\\b Strong;}}";
    std::string body = CleanBody(sheet + "\\s1 a\\par\\s1 b\\par\\pard c");
    const std::string begin = "<NamedFormatBegin Strong,0><BoldOn><NamedFormatCodesEnd>";
    const std::string end = "<NamedFormatEnd Strong,0><BoldOff><NamedFormatCodesEnd>";
    // Each paragraph's end stands inside its style: the style ends behind it.
    EXPECT_NE(body.find(begin + "a<HardReturn>" + end + begin + "b<HardReturn>" + end + "c"),
              std::string::npos)
        << body;
    // An empty paragraph of the style is the style's too.
    EXPECT_NE(CleanBody(sheet + "\\s1 a\\par\\par c")
                  .find(begin + "a<HardReturn>" + end + begin + "<HardReturn>" + end + begin + "c"),
              std::string::npos);
    // \s with a number no style has is passed over.
    EXPECT_EQ(CleanBody(sheet + "\\s9 a"), CleanBody(sheet + "a"));
    // The style stays in force across paragraphs and ends with the input.
    std::string open = CleanBody(sheet + "\\s1 a\\par b");
    EXPECT_EQ(Count(open, "<NamedFormatBegin"), 2) << open;
    EXPECT_EQ(Count(open, "<NamedFormatEnd"), 2) << open;
}

// A list item's number text ({\listtext ...} from LibreOffice and Word, {\pntext ...} from
// older writers) begins with \pard\plain; it keeps the paragraph's style and settings.
TEST(RtfStyles, TheNumberTextOfAListItemKeepsTheParagraph) {
    const std::string sheet = "{\\stylesheet{\\s1\\b Heading 1;}}";
    const std::string begin = "<NamedFormatBegin Heading 1,0><BoldOn><NamedFormatCodesEnd>";
    for (const char* number :
         {"{\\listtext\\pard\\plain \\b 1.\\tab}", "{\\pntext\\pard\\plain\\b 1.\\tab}"}) {
        std::string body = CleanBody(sheet + "\\pard\\plain \\s1 " + number + "Heading text\\par");
        EXPECT_NE(body.find(begin), std::string::npos) << number << body;
        EXPECT_LT(body.find(begin), body.find("Heading text")) << body;
        EXPECT_NE(body.find("1.<AdvanceToNextStop>"), std::string::npos) << body;
        EXPECT_NE(body.find("Heading text<HardReturn><NamedFormatEnd Heading 1,0>"),
                  std::string::npos)
            << body;
    }
    // Space before, and a table cell, outlast the number text too.
    std::string spaced = CleanBody("\\pard\\sb480 {\\listtext\\pard\\plain 1.\\tab}x\\par");
    EXPECT_NE(spaced.find("<SpaceBefore 480,2>"), std::string::npos) << spaced;
    std::string cell = CleanBody(
        "\\trowd\\cellx2000\\pard\\intbl {\\listtext\\pard\\plain 1.\\tab}Item\\cell\\row\\pard z");
    EXPECT_NE(cell.find("1.<AdvanceToNextStop>Item<ColumnBreak>"), std::string::npos) << cell;
    EXPECT_EQ(Count(cell, "<ColumnsEnd>"), 1) << cell;
    // A \pard after the number text's group, or in a number text left open to the paragraph
    // end, resets the paragraph as ever.
    const std::string ended =
        "<HardReturn><NamedFormatEnd Heading 1,0><BoldOff><NamedFormatCodesEnd>b";
    std::string after = CleanBody(sheet + "\\s1 {\\listtext 1.}a\\par\\pard b");
    EXPECT_NE(after.find(ended), std::string::npos) << after;
    std::string open = CleanBody(sheet + "\\s1 \\listtext a\\par\\pard b");
    EXPECT_NE(open.find(ended), std::string::npos) << open;
}

// AbiWord puts a list item's number text ahead of the item's own \pard\plain\s: the label
// belongs to the item, not to the style the paragraph before carried over its end. It is read
// once the item's properties are, so it stands inside the item's own style.
TEST(RtfStyles, ANumberTextBeforeTheParagraphsOwnStyleBelongsToTheItem) {
    const std::string sheet = "{\\stylesheet{\\s1\\b Heading;}{\\s2 Normal;}}";
    const std::string label = "{\\listtext\\pard\\fi-431\\li720\\bullet\\tab}";
    std::string body = CleanBody(sheet + "\\pard\\plain\\s1\\b Heading\\par" + label +
                                 "\\pard\\plain\\s2 item\\par");
    const size_t heading_end = body.find("<NamedFormatEnd Heading,0><BoldOff>");
    const size_t bullet = body.find("<CodePageCharacter 819,95>");
    const size_t normal = body.find("<NamedFormatBegin Normal,1>");
    ASSERT_NE(bullet, std::string::npos) << body;
    EXPECT_LT(heading_end, normal) << body;
    EXPECT_LT(normal, bullet) << body;
    EXPECT_LT(bullet, body.find("item")) << body;
    EXPECT_EQ(Count(body, "<NamedFormatBegin Heading,0>"), 1) << body;
    EXPECT_EQ(Count(body, "<BoldOn><NamedFormatCodesEnd>"), 1) << body;
    // Without a \pard behind it the item stays in the style carried over, which begins
    // behind the label.
    std::string kept = CleanBody(sheet + "\\pard\\plain\\s1\\b Heading\\par" + label + "item\\par");
    const size_t second_begin = kept.rfind("<NamedFormatBegin Heading,0>");
    EXPECT_LT(kept.find("<CodePageCharacter 819,95>"), second_begin) << kept;
    EXPECT_LT(second_begin, kept.find("item")) << kept;
    // A style that \s names again for the paragraph is its own: the label stands inside it.
    std::string named =
        CleanBody(sheet + "\\pard\\plain\\s1\\b Heading\\par\\s1 " + label + "item\\par");
    EXPECT_LT(named.rfind("<NamedFormatBegin Heading,0>"), named.find("<CodePageCharacter 819,95>"))
        << named;
}

TEST(RtfStyles, AStyleCarriesItsAlignmentAndIndents) {
    std::string body = CleanBody(
        "{\\stylesheet{\\s1\\qc Title;}{\\s2\\li720 Quote;}}"
        "\\s1\\qc t\\par\\pard\\s2 q\\par");
    EXPECT_NE(body.find("<NamedFormatBegin Title,0><CenterBegin 0,42,13><NamedFormatCodesEnd>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("t<NamedFormatEnd Title,0><CenterEnd><NamedFormatCodesEnd><HardReturn>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<NamedFormatBegin Quote,1><TabStopScale 00,1,720,N><TabStopTable>"
                        "<Indent 13,18,1800,2520><NamedFormatCodesEnd>q"),
              std::string::npos)
        << body;
    EXPECT_EQ(Count(body, "<CenterBegin 0,42"), Count(body, "<CenterEnd>")) << body;
}

TEST(RtfStyleSheet, BrokenAndOversizedSheets) {
    std::string many = "{\\stylesheet";
    for (int i = 0; i < 120; ++i)
        many += "{\\s" + std::to_string(i) + " Style " + std::to_string(i) + ";}";
    many += "}";
    auto big = ConvertText(many + "\\s119 x\\par");
    EXPECT_TRUE(big.problems.empty()) << big.problems.front();
    EXPECT_EQ(Count(big.body, "<NamedFormatDefinition"), 99);

    std::string tabs = "{\\stylesheet{\\s1";
    for (int i = 1; i <= 22; ++i)  // more stops than a style holds
        tabs += "\\tx" + std::to_string(i * 100);
    tabs += " Tabs;}}\\s1 x\\tab y";
    const std::string cut[] = {
        "{\\stylesheet{\\s1 Unclosed",
        "{\\stylesheet{\\s1\\fs",
    };
    for (const std::string& text : cut) {
        auto out = ConvertText(text);
        EXPECT_EQ(out.result, 5) << text;
        EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    }
    const std::string broken[] = {
        tabs,
        "{\\stylesheet \\s0 Normal;}x",
        "{\\stylesheet{\\s1{\\nested{deeper}}Name;}{;}{}} x",
        "{\\stylesheet{\\s1\\sbasedon1 Self;}{\\s2\\sbasedon99 Orphan;}}\\s1\\s2\\s1 x",
        "{\\stylesheet{\\s1\\fs99999\\li-99999999\\fi99999999\\sl-2147483647 Huge;}}\\s1 x\\par",
    };
    for (const std::string& text : broken) {
        auto out = ConvertText(text);
        EXPECT_EQ(out.result, 0) << text;
        EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    }
}

}  // namespace
