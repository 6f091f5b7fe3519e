// Styles: their definitions, their codes around paragraphs, numbering and fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::FirstRecord;

// Level 0 stands for a style outside the levels, whose text alone picks the form of the number;
// levels 1 and up build on each other, as in "1.2)".
tny::Style Numbered(const char* name, int level, const char* text) {
    tny::Style s;
    s.name = name;
    s.numbering_level = level;
    s.numbering_text = text;
    return s;
}

// The texts between ParagraphNumberBegin and ParagraphNumberEnd, in order, "|" between.
std::string Numbers(const tnytest::Converted& c) {
    // Each piece starts behind the ">" of its begin record, so the level given there is left out:
    // "<ParagraphNumberBegin 2>1.1)<ParagraphNumberEnd>" gives "1.1)|". A body without numbers
    // gives an empty string.
    std::string out;
    const std::string begin = "<ParagraphNumberBegin";
    for (size_t at = c.body.find(begin); at != std::string::npos; at = c.body.find(begin, at + 1)) {
        size_t text = c.body.find('>', at) + 1;
        out += c.body.substr(text, c.body.find("<ParagraphNumberEnd>", text) - text) + "|";
    }
    return out;
}

// Each paragraph is a lone "p" in the given style; the two line ends behind it close it, so n
// calls for exactly n numbers.
std::string Paragraphs(const std::string& style, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "@" + style + "@p\r\n\r\n";
    return out;
}

TEST(TarnlyStyles, NumberingByLevelRomanAndLetters) {
    // One set of styles serves all the cases and only the body changes. Each case is a conversion
    // of its own, so its counters start afresh.
    const tny::Document doc = tny::Document()
                                  .AddStyle(tny::Style{})
                                  .AddStyle(Numbered("L1", 1, "<*:>."))
                                  .AddStyle(Numbered("L2", 2, "<*:>)"))
                                  .AddStyle(Numbered("Roman", 0, "<*<>"))
                                  .AddStyle(Numbered("Letters", 0, "<*=>"))
                                  .AddStyle(Numbered("Footnote", 0, "<*:>"));
    // In the second case the next L1 paragraph moves the first level to 2 and starts the second
    // again, so 1.2) is followed by 2. and then 2.1). The 28 letters run two past Z, to show that
    // AA and AB follow.
    const struct {
        std::string body;
        std::string numbers;
    } cases[] = {
        {Paragraphs("L1", 2), "1.|2.|"},
        {Paragraphs("L1", 1) + Paragraphs("L2", 2) + Paragraphs("L1", 1) + Paragraphs("L2", 1),
         "1.|1.1)|1.2)|2.|2.1)|"},
        {Paragraphs("Roman", 4), "i|ii|iii|iv|"},
        {Paragraphs("Letters", 28), "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|AA|AB|"},
        // The shared counter starts again when another numbered style came between.
        {Paragraphs("Roman", 2) + Paragraphs("Letters", 1) + Paragraphs("Roman", 1), "i|ii|A|i|"},
        // The footnote style is never numbered.
        {Paragraphs("Footnote", 2), ""},
    };
    for (const auto& c : cases) {
        auto out = ConvertTny(doc.WithBody(c.body));
        ASSERT_EQ(out.result, 0);
        EXPECT_TRUE(out.problems.empty()) << out.problems.front();
        EXPECT_EQ(Numbers(out), c.numbers) << c.body;
    }
    // L2 stands alone here, with no L1 paragraph ahead of it. The record must still carry level 2,
    // with its definition directly in front.
    auto arabic = ConvertTny(doc.WithBody(Paragraphs("L2", 1)));
    EXPECT_NE(arabic.body.find("<NumberingDefinition 1,1,,0,0,,0><ParagraphNumberBegin 2>"),
              std::string::npos)
        << arabic.body;
}

// Neither text counts anything. The bullet becomes a character record with "-" behind it, the same
// as the bullet tag gives in running text, and "Q: " is copied as it stands. Both must follow the
// style's codes directly, so no number record may come between.
TEST(TarnlyStyles, BulletsAndLiteralNumberTexts) {
    auto out = ConvertTny(tny::Document()
                              .AddStyle(Numbered("Dot", 0, "<*!>"))
                              .AddStyle(Numbered("Said", 0, "Q: "))
                              .WithBody(Paragraphs("Dot", 1) + Paragraphs("Said", 1)));
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.body.find("<NamedFormatCodesEnd><CodePageCharacter 819,95>-p"), std::string::npos)
        << out.body;
    EXPECT_NE(out.body.find("<NamedFormatCodesEnd>Q: p"), std::string::npos) << out.body;
}

// Spacing is turned into blank lines of 240 units: 480 before gives two "HardReturn 1" records and
// 240 after gives one. These carry a parameter, unlike the paragraph's own HardReturn, and so
// PlainText leaves them out and shows one line end for each paragraph.
TEST(TarnlyStyles, SpaceBeforeAndAfterAndCaseAttributes) {
    tny::Style spaced;
    spaced.name = "Spaced";
    spaced.space_before = 480;
    spaced.space_after = 240;
    // The rest of each word is made small as well: "wORLD" comes out as "World".
    spaced.attributes = 2048;  // capital initials
    tny::Style lower;
    lower.name = "Lower";
    lower.attributes = 1024;
    auto out = ConvertTny(tny::Document().AddStyle(spaced).AddStyle(lower).WithBody(
        "@Spaced@hello wORLD\r\n\r\n@Lower@MIXED Case\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.body.find("<SpaceBefore 480,2><SpaceAfter 240,1><NamedFormatCodesEnd>"
                            "<HardReturn 1><HardReturn 1>Hello World"),
              std::string::npos)
        << out.body;
    EXPECT_NE(out.body.find("<NamedFormatCodesEnd><HardReturn 1><HardReturn>"), std::string::npos);
    EXPECT_EQ(tnytest::PlainText(out), "Hello World\nmixed case\n");
}

TEST(TarnlyStyles, DefinitionsCarryTheStylesCodesAndTheTextRepeatsThem) {
    tny::Style heading;
    heading.name = "Heading";
    heading.face = "Helvetica";
    heading.size = 360;
    // Red sits in the lowest byte, so this value becomes 255,0,0 in the ColorOn record.
    heading.color = 0x0000FF;  // red
    // The attributes are bits that add up: 1 gives BoldOn and 2 gives ItalicOn, each with its own
    // off code at the end of the style.
    heading.attributes = 1 | 2;
    heading.alignment = 2;  // right
    heading.rules = 3;
    auto out = ConvertTny(tny::Document().AddStyle(heading).WithBody("@Heading@Up\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // Styles read without "Body Text" get the default style after them.
    EXPECT_NE(out.all.find("<FontTable 2,3,00,0,TimesNewRomanPS,0,1,Helvetica,0>"),
              std::string::npos)
        << out.all;
    // FirstRecord counts brackets, so the definition is compared whole, with the codes nested in
    // it. Behind NamedFormatOffCodes come the codes that undo the style; the alignment is not
    // among them.
    EXPECT_EQ(FirstRecord(out.all, "NamedFormatDefinition"),
              "<NamedFormatDefinition Heading,0,<ParagraphBorder 1010>"
              "<FontChange 10,0,6,1,360,Helvetica><ColorOn 12,255,0,0><BoldOn><ItalicOn>"
              "<JustifyRight><NamedFormatOffCodes><ParagraphBorder 0000><BoldOff><ItalicOff>>");
    EXPECT_NE(out.all.find("<NamedFormatDefinition Body Text,1,"), std::string::npos);
    // In the text the alignment goes back to left at the style's end, and the line set flush
    // right is closed.
    const std::string& b = out.body;
    // A line set right needs more than the JustifyRight code: its text is also wrapped in a flush
    // right pair, opened once the style's codes have ended.
    EXPECT_NE(b.find("<JustifyRight><NamedFormatCodesEnd><FlushRightBegin 10,75,"),
              std::string::npos)
        << b;
    // The order counts: the flush right pair is closed before the style ends, and the line end
    // comes only after the style's codes are undone.
    EXPECT_NE(b.find("Up<FlushRightEnd><NamedFormatEnd Heading,0><ParagraphBorder 0000>"
                     "<BoldOff><ItalicOff><JustifyLeft><NamedFormatCodesEnd><HardReturn>"),
              std::string::npos)
        << b;
}

TEST(TarnlyStyles, StylesOwnTabStopsAndTheirLimit) {
    tny::Style tabbed;
    tabbed.name = "Tabbed";
    tabbed.breaks = 0x20;
    // Thirty stops, 360 apart, are five more than are kept.
    for (int i = 1; i <= 30; ++i)
        tabbed.tabs.push_back({1, i * 360});
    tabbed.right_indent = 720;
    auto out =
        ConvertTny(tny::Document().AddStyle(tabbed).WithBody("@Tabbed@a\tb\r\n\r\nplain\r\n\r\n"));
    // The dropped stops are reported through the result 12, while the empty problem list shows
    // that the written stream is still well formed.
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // 25 stops kept, and the right indent behind the stops still read.
    EXPECT_NE(out.body.find("<TabStopScale 00,25,360,"), std::string::npos) << out.body;
    EXPECT_NE(out.body.find("<RightIndent 5,720>"), std::string::npos);
    // The next paragraph of another style gets the layout's stops back.
    EXPECT_NE(out.body.find("<TabStopScale 00,0><TabStopTable>"), std::string::npos) << out.body;
}

TEST(TarnlyStyles, FacesBeyondSeventyFiveAreTheFirstFont) {
    tny::Document doc;
    // Every style brings a face of its own, so the faces run past the table's end while the styles
    // stay below their own limit of 100.
    for (int i = 0; i < 80; ++i) {
        tny::Style s;
        s.name = "S" + std::to_string(i);
        s.face = "Face " + std::to_string(i);
        doc.AddStyle(s);
    }
    auto out = ConvertTny(doc.WithBody("@S79@last\r\n\r\n"));
    EXPECT_EQ(out.result, 12);
    // The table is held to 75 entries. S79 keeps its own style number, 79, but its face has no
    // entry, so its font change names font 0, TimesNewRomanPS.
    EXPECT_EQ(FirstRecord(out.all, "FontTable").rfind("<FontTable 75,3,", 0), 0u);
    EXPECT_NE(out.body.find("<NamedFormatBegin S79,79><FontChange 10,0,10,0,240,TimesNewRomanPS>"),
              std::string::npos)
        << out.body;
}

TEST(TarnlyStyles, AHundredStylesAtMost) {
    tny::Document doc;
    for (int i = 0; i < 105; ++i) {
        tny::Style s;
        s.name = "S" + std::to_string(i);
        doc.AddStyle(s);
    }
    // S99 is the hundredth style and the last one kept; S100 to S104 are dropped. Unlike dropped
    // fonts or tab stops, this leaves the result at 0.
    auto out = ConvertTny(doc.WithBody("@S104@beyond\r\n\r\n@S99@last\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(Count(out.all, "<NamedFormatDefinition"), 101);  // and the default style
    // The paragraph that asks for a dropped style must not carry its name into the output.
    EXPECT_EQ(out.body.find("S104"), std::string::npos);
    EXPECT_NE(out.body.find("<NamedFormatBegin S99,99>"), std::string::npos);
}

}  // namespace
