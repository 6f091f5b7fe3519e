// The variable-length groups of line ends, pages, columns, paragraphs, characters and tabs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

struct BodyCase {
    const char* what;
    std::string text;
    std::string body;
};

void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases)
        EXPECT_EQ(CleanBody(c.text), c.body) << c.what;
}

std::string F(int code, int subgroup, const std::string& data = "") {
    return Function(code, subgroup, data);
}

TEST(Wp6LineEnds, SoftAndHardEnds) {
    ExpectBodies({
        {"soft line end after a word", "a" + F(0xD0, 0x01) + "b", "a <SoftReturn>b"},
        {"soft line end after a slash", "a/" + F(0xD0, 0x15) + "b", "a/<SoftReturn>b"},
        // Subgroup 0x14 keeps the line: its first text opens no alignment again.
        {"soft line end 0x14", F(0xD3, 0x05, "\x02") + "a" + F(0xD0, 0x14) + "b",
         "<JustifyCenter><CenterBegin 0,32,32>a<CenterEnd><SoftReturn 1>b"},
        {"soft page end", "a" + F(0xD0, 0x03) + "b", "a <SoftReturn><SoftPageBreak>b"},
        // The end of a column or page ends its line softly: the words keep their blank.
        {"soft column end without columns", "a" + F(0xD0, 0x02) + "b", "a b"},
        {"soft page end after a blank", "a\x80" + F(0xD0, 0x03) + "b",
         "a <SoftReturn><SoftPageBreak>b"},
        {"hard returns", "a" + F(0xD0, 0x04) + F(0xD0, 0x05) + F(0xD0, 0x06),
         "a<HardReturn><HardReturn><SoftColumnBreak><HardReturn><SoftPageBreak>"},
        {"column and page breaks", F(0xD0, 0x07) + F(0xD0, 0x09), "<ColumnBreak><HardPageBreak>"},
        {"a dropped function writes nothing", Function(0xD0, 0x04, "", {}, 0x40) + "x", "x"},
        {"table functions are skipped for now", "a" + F(0xD0, 0x0B, "cell") + "b", "ab"},
    });
}

TEST(Wp6Paragraphs, SpacingBlankLinesAndSpaceAfter) {
    ExpectBodies({
        // 1.0: integer 1, fraction 0: nothing.
        {"single spacing",
         F(0xD3, 0x0A, U16(0) + U16(1)) + "a\xCC"
                                          "b",
         "a<HardReturn>b"},
        // 1.5: one blank line at every paragraph end, 240 twips before its next text.
        {"one and a half",
         F(0xD3, 0x0A, U16(0x8000) + U16(1)) + "a\xCC"
                                               "b",
         "<SpaceAfter 240,1>a<HardReturn><HardReturn 1><SpaceAfter 240,1>b"},
        // Double: the fraction's rounding adds a twentieth of a line.
        {"double", F(0xD3, 0x0A, U16(0) + U16(2)) + "a", "<SpaceAfter 252,1>a"},
        // A fraction beyond a whole line cannot divide by zero: it adds a whole line.
        {"fraction 0xFFFF", F(0xD3, 0x0A, U16(0xFFFF) + U16(1)) + "a", "<SpaceAfter 240,1>a"},
    });
}

TEST(Wp6Paragraphs, SpacingHeightAndJustification) {
    ExpectBodies({
        {"line height", F(0xD3, 0x00, U16(300)), "<LineHeight 360>"},
        {"line spacing 1.5", F(0xD3, 0x01, U16(0x8000) + U16(1)), "<LineSpacing 4,4,360>"},
        {"justification left", F(0xD3, 0x05, "\x00"s), "<JustifyLeft>"},
        {"justification unknown", F(0xD3, 0x05, "\x09"), ""},
        {"a function too short for its field", F(0xD3, 0x00), ""},
    });
}

TEST(Wp6Paragraphs, IndentsAndMargins) {
    ExpectBodies({
        {"left margin", F(0xD2, 0x00, U16(1800)),
         "<LeftRightMargins 10,75,15,75,2160,10800><TabStopScale 00,28,0,720,1440,2160,2880,"
         "3600,4320,5040,5760,6480,7200,7920,8640,9360,10080,10800,11520,12240,12960,13680,"
         "14400,15120,15840,16560,17280,18000,18720,19440,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,"
         "L,L,L,L,L,L,L,L,L,L,,,,,,,,,,,,,,,,,,,,,,,,,,,,><TabStopTable>"},
        {"right margin", F(0xD2, 0x01, U16(1200)), "<LeftRightMargins 10,75,10,75,1440,10800>"},
        {"left indent", F(0xD3, 0x0C, U16(600)), "<LeftRightMargins 10,75,15,75,2160,10800>"},
        {"right indent", F(0xD3, 0x0D, U16(600)), "<LeftRightMargins 10,75,10,70,1440,10080>"},
        // A first-line indent applies at each paragraph's first text.
        {"first-line indent at a stop",
         F(0xD3, 0x0B, U16(600)) + "a\xCC"
                                   "b",
         "<FirstLineIndent 0,5,1440,2160><AdvanceToNextStop 1>a<HardReturn>"
         "<FirstLineIndent 0,5,1440,2160><AdvanceToNextStop 1>b"},
    });
}

// A first-line indent between two stops is marked by a bar stop there, which goes again when
// the indent ends.
TEST(Wp6Paragraphs, AFirstLineIndentBetweenStopsAddsABarStop) {
    Converted out = ConvertText(F(0xD3, 0x0B, U16(800)) + "a\xCC" + F(0xD3, 0x0B, U16(0)) + "b");
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    const std::string with_bar = FirstRecord(out.body, "TabStopScale");
    EXPECT_EQ(with_bar.substr(0, 38), "<TabStopScale 00,29,0,720,960,1440,216");
    EXPECT_EQ(Count(with_bar, ",V,"), 1);
    const size_t second = out.body.find("<TabStopScale", 10);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(out.body.substr(second, 35), "<TabStopScale 00,28,0,720,1440,2160");
    EXPECT_NE(out.body.find("<FirstLineIndent 0,6,1440,2400><AdvanceToNextStop 1>a<HardReturn>"),
              std::string::npos)
        << out.body;
    EXPECT_EQ(out.body.substr(out.body.size() - 1), "b");
}

// A paragraph that starts left of its margin is released stop by stop; among absolute stops a
// stop can stand where the release starts, and the release ends there instead of repeating.
TEST(Wp6Paragraphs, MarginReleasesAtParagraphStartsEnd) {
    const std::string absolute =
        "\x00"s + U16(0) + "\x02"s + "\x00"s + U16(600) + "\x00"s + U16(1200);
    ExpectBodies({
        {"relative stops",
         F(0xD3, 0x0B, U16(0x10000 - 600)) + "\xCC"
                                             "x",
         "<HardReturn><MarginRelease 5,720>x"},
        {"absolute stops",
         F(0xD3, 0x04, absolute) + F(0xD3, 0x0B, U16(0x10000 - 600)) +
             "\xCC"
             "x",
         "<TabStopScale 01,2,720,1440,L,L,,><TabStopTable><HardReturn>x"},
    });
}

TEST(Wp6Pages, MarginsSizeAndProtection) {
    ExpectBodies({
        {"bottom margin", F(0xD1, 0x01, U16(1200)), "<FooterMargin 6,1440><BottomMargin 7,1800>"},
        {"widow protection on", F(0xD1, 0x06, "\x01"), "<WidowOrphanOn 2>"},
        {"widow protection off", F(0xD1, 0x06, "\x00"s), "<WidowOrphanOff>"},
        // A4 landscape: length and width at data positions 3 and 5, orientation at 8.
        {"page size", F(0xD1, 0x11, "\x00\x00\x00"s + U16(8268) + U16(11693) + "\x00\x01"s),
         "<PageOrientation 1><PageWidth 97,14031><PageLength 41,29,41,29,9921,7041>"},
    });
}

TEST(Wp6Columns, DefinitionsAndTheirEnd) {
    // Two columns of equal shares with a fixed gutter of half an inch.
    const std::string two = "\x00\x00\x00\x00\x00\x02"s + "\x00"s + U16(0x8000) + "\x01"s +
                            U16(600) + "\x00"s + U16(0x8000);
    ExpectBodies({
        {"one column ends columns", F(0xD2, 0x02, "\x00\x00\x00\x00\x00\x01"s), "<ColumnsEnd>"},
        {"two columns", F(0xD2, 0x02, two) + "a",
         "<ColumnDefinition 00,2,10,40,0,45,75,0,1440,5760,0,6480,10800,0><ColumnsBegin>a"
         "<ColumnsEnd>"},
        {"a column break moves to the next column", F(0xD2, 0x02, two) + F(0xD0, 0x02) + "b",
         "<ColumnDefinition 00,2,10,40,0,45,75,0,1440,5760,0,6480,10800,0><ColumnsBegin> "
         "<SoftColumnBreak>b<ColumnsEnd>"},
    });
    // More than 25 columns are cut to 25.
    std::string many = "\x00\x00\x00\x00\x00"s + "\x28"s;
    for (int e = 0; e < 2 * 40 - 1; ++e)
        many += "\x00"s + U16(0x0400);
    Converted out = ConvertText(F(0xD2, 0x02, many));
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(FirstRecord(out.body, "ColumnDefinition").substr(0, 23), "<ColumnDefinition 00,25");
}

TEST(Wp6Tabs, TabSets) {
    // A relative set whose stops all lie right of the margin gains a left stop at 0.
    const std::string relative =
        "\x01"s + U16(1200) + "\x02"s + "\x00"s + U16(1800) + "\x11"s + U16(2400);
    ExpectBodies({
        {"relative stops", F(0xD3, 0x04, relative),
         "<TabStopScale 00,3,0,720,1440,L,L,C,,,.><TabStopTable>"},
        // A repeat entry: four more stops of the last kind every half inch.
        {"repeated stops",
         F(0xD3, 0x04, "\x00"s + U16(0) + "\x02"s + "\x02"s + U16(1200) + "\x84"s + U16(600)),
         "<TabStopScale 01,5,1440,2160,2880,3600,4320,R,R,R,R,R,,,,,><TabStopTable>"},
        {"leader character", F(0xD4, 0x1E, "-\x00"s) + F(0xD3, 0x04, relative),
         "<TabStopScale 00,28,0,720,1440,2160,2880,3600,4320,5040,5760,6480,7200,7920,8640,"
         "9360,10080,10800,11520,12240,12960,13680,14400,15120,15840,16560,17280,18000,18720,"
         "19440,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,L,,,,,,,,,,,,,,,,,,,,,,,,"
         ",,,,><TabStopTable><TabStopScale 00,3,0,720,1440,L,L,C,,,-><TabStopTable>"},
    });
    // More than 256 stops are cut.
    std::string many = "\x00"s + U16(0) + "\x03"s;
    for (int i = 0; i < 3; ++i)
        many += "\xFF"s + U16(12);
    Converted out = ConvertText(F(0xD3, 0x04, many));
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(FirstRecord(out.body, "TabStopScale").substr(0, 22), "<TabStopScale 01,256,1");
}

TEST(Wp6Characters, FontsColourShadingLanguage) {
    Document doc;
    doc.packets.push_back(Packet{0x55, FontDescriptor("Arial"), 0});
    doc.packets.push_back(Packet{0x55, FontDescriptor("Times"), 0});
    // Font change naming descriptor 2 at 14 points (700 / 3600 inch).
    doc.text = Function(0xD4, 0x1A, U16(0) + U16(0) + U16(0) + U16(700), {2}) + "a" +
               Function(0xD4, 0x1B, U16(1200), {2}) + "b" + Function(0xD4, 0x1A, U16(0), {9}) +
               "c" + F(0xD4, 0x18, "\xFF\x00\x80"s) + F(0xD4, 0x19, "\x32") + F(0xD4, 0x1C, "NL") +
               F(0xD4, 0x1C, "XX") + F(0xD4, 0x02, "\x01");
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(out.body,
              "<FontChange 8,1,8,1,280,Times>a<FontChange 5,1,5,1,480,Times>b"
              "c<ColorOn 13,255,0,128,0,0,0><Shading 0,50,00><Language 1043><Language 0>"
              "<UnderlineMode 0,2>");
}

// Sizes that cannot divide count as 12 points: a size of 0 from a function, and a relative
// size that comes to nothing.
TEST(Wp6Characters, SizesBelowOneTwip) {
    ExpectBodies({
        {"a font size of 0", Function(0xD4, 0x1B, U16(0), {1}),
         "<FontChange 10,0,10,0,240,Courier>"},
        {"a size of one twip made fine", Function(0xD4, 0x1B, U16(3), {1}) + AttributeOn(4),
         "<FontChange 2400,0,2400,0,1,Courier><FontChange 2400,0,10,0,240,Courier>"},
    });
}

// Tab-group functions: short ones (size below 12) carry no position of their own.
TEST(Wp6Tabs, TabGroup) {
    auto tab = [](int subgroup, std::optional<int> position = std::nullopt) {
        return position ? Function(0xE0, subgroup, U16(*position)) : Function(0xE0, subgroup, "");
    };
    ExpectBodies({
        {"tab", tab(0x11) + "a", "<AdvanceToNextStop>a"},
        {"indent to the next stop", tab(0x30), "<Indent 10,15,1440,2160>"},
        // With no stop to its right an indent goes half an inch on, from where the line stood.
        {"indent past the last stop",
         F(0xD3, 0x04, "\x00"s + U16(0) + "\x01"s + "\x00"s + U16(600)) + tab(0x30) + tab(0x30),
         "<TabStopScale 01,1,720,L,><TabStopTable><Indent 10,15,1440,2160>"
         "<Indent 15,20,2160,2880>"},
        // With no stop to its left a margin release has nowhere to go.
        {"margin release without a stop",
         F(0xD3, 0x04, "\x00"s + U16(0) + "\x01"s + "\x00"s + U16(6000)) + tab(0x00),
         "<TabStopScale 01,1,7200,L,><TabStopTable>"},
        {"indent to a position", tab(0x30, 3000), "<Indent 10,25,1440,3600>"},
        {"margin release to a position", tab(0x00, 600), "<MarginRelease 5,720>"},
        {"margin release to the stop before", tab(0x00), "<MarginRelease 5,720>"},
        {"double indent, short", tab(0x38), "<DoubleIndent 0,5,720>"},
        {"centre", tab(0x40) + "c", "<CenterBegin 0,37,37>c"},
        {"centre tab", tab(0x50), "<CenterTabPrefix><AdvanceToNextStop>"},
        {"dot-leader flush right, short", tab(0x90), "<FlushRightBegin 46,50,50,7200,7200>"},
        {"decimal tab", tab(0xD0), "<DecimalTab>"},
        {"subgroups from 0xD8 do nothing", tab(0xD8) + tab(0x28), ""},
    });
}

}  // namespace
