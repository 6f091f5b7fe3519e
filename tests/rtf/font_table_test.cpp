// The font table, the font map, and FontChange.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::ConvertRtf;
using rtftest::Count;

// The FontTable record of a document whose only text is "x".
std::string FontTableOf(const std::string& table, const rtftest::Setup& setup = {}) {
    auto out = ConvertRtf("{\\rtf1" + table + " x}", setup);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    size_t at = out.body.find("<FontTable");
    if (at == std::string::npos) return "none: " + out.body;
    size_t end = at;
    for (int depth = 0; end < out.body.size(); ++end) {
        if (out.body[end] == '<') ++depth;
        if (out.body[end] == '>' && --depth == 0) break;
    }
    return out.body.substr(at, end - at + 1);
}

TEST(RtfFontTable, EntriesWithAndWithoutBracesAndInnerGroups) {
    const std::string two = "<FontTable 2,3,00,0,Tms Rmn,00,1,Helv,00>";
    struct Case {
        const char* table;
        std::string record;
    } cases[] = {
        {"{\\fonttbl{\\f0\\froman Tms Rmn;}{\\f1\\fswiss Helv;}}", two},
        {"{\\fonttbl\\f0\\froman Tms Rmn;\\f1\\fswiss Helv;}", two},
        {"{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Tms "
         "Rmn;}\r\n{\\f1\\fswiss{\\*\\falt Arial {with} braces}Helv;}}",
         two},
        {"{\\fonttbl{\\f0\\fnil\\fcharset0{\\*\\fname \\} bin \\bin3 }}};}Tms Rmn;}{\\f1 Helv;}}",
         two},
        {"{\\*\\fonttbl{\\f0 Tms Rmn;}{\\f1 Helv;}}", two},
        {"{\\fonttbl{\\f7 Courier New;}}", "<FontTable 1,3,00,7,Courier New,00>"},
        {"{\\fonttbl}", "<FontTable 0,3,00>"},
        {"{\\fonttbl{\\fnil Nameless;}{\\f2 Two;}}", "<FontTable 1,3,00,2,Two,00>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontTableOf(c.table), c.record) << c.table;
}

TEST(RtfFontTable, NamesAreTextParameters) {
    // Frame bytes in a name travel as character records and cannot break the record.
    EXPECT_EQ(FontTableOf("{\\fonttbl{\\f0 A\x1b"
                          "B\x1f;}}"),
              "<FontTable 1,3,00,0,A<ControlCharacter 1B>B<ControlCharacter 1F>,00>");
}

TEST(RtfFontTable, At149FontsTheRestIsLost) {
    std::string table = "{\\fonttbl";
    for (int i = 0; i < 160; ++i)
        table += "{\\f" + std::to_string(i) + " F" + std::to_string(i) + ";}";
    table += "}";
    std::string record = FontTableOf(table);
    EXPECT_EQ(record.rfind("<FontTable 149,3,00,0,F0,00,1,F1,00,", 0), 0u) << record;
    EXPECT_NE(record.find(",148,F148,00>"), std::string::npos) << record;
}

TEST(RtfFontTable, FontChangeNamesTheFontByNumberAndFace) {
    auto out = ConvertRtf(
        "{\\rtf1\\deff1{\\fonttbl{\\f0 Zero;}{\\f5 Five;}{\\f1 One;}}a\\f5 b\\f0 c\\f99 d}");
    ASSERT_EQ(out.result, 0);
    // The old font is the position last written; the new one the RTF number and its face. A
    // number the table lacks is the first font, which is already written.
    EXPECT_EQ(out.body,
              "<FontTable 3,3,00,0,Zero,00,5,Five,00,1,One,00>"
              "<FontChange 10,0,10,1,240,One>a<FontChange 10,2,10,5,240,Five>b"
              "<FontChange 10,1,10,0,240,Zero>cd");
    auto no_table = ConvertRtf("{\\rtf1\\f5 x}");
    EXPECT_EQ(no_table.body, "<FontChange 10,0,10,5,240,Tms Rmn>x");
}

TEST(RtfFontMap, MapLinesReplaceTheDocumentsList) {
    const std::string table = "{\\fonttbl{\\f3\\fswiss helv;}{\\f4 Times New Roman;}}";
    const char* unmapped = "<FontTable 2,3,00,3,helv,00,4,Times New Roman,00>";
    struct Case {
        const char* map;
        const char* record;
    } cases[] = {
        {"Helv;12\n", "<FontTable 1,3,00,12,Helv,00>"},
        {"Times;B\r\n", "<FontTable 1,3,00,2,Times,00>"},
        {"Courier;Courier New\n", "<FontTable 1,3,00,65535,Courier New,00>"},
        {"Helv;12\n\nTimes;b\n", "<FontTable 2,3,00,12,Helv,00,2,Times,00>"},
        // A comment on the line of an entry does not close it: the next line's digits add on.
        {"Arial;5 # sans\nTimes;7\n", "<FontTable 1,3,00,57,Arial,00>"},
        {"# a comment\nHelv;12\n", "<FontTable 1,3,00,12,Helv,00>"},
        {"Helv;1;2\n", "<FontTable 1,3,00,12,Helv,00>"},
        // No line end closes the last line, and a line without ';' gives nothing: no entry,
        // so the document's own list stands.
        {"Helv;12", unmapped},
        {"no semicolon\n", unmapped},
        {"", unmapped},
    };
    for (const Case& c : cases) {
        rtftest::Setup setup;
        setup.files = {{"rtf-xxx.dat", c.map}};
        EXPECT_EQ(FontTableOf(table, setup), c.record) << c.map;
    }
}

TEST(RtfFontMap, DocumentFontsAreMatchedByName) {
    rtftest::Setup setup;
    setup.files = {{"rtf-xxx.dat", "Helv;12\nTimes New Roman Bold;9\nNothing;3\n"}};
    auto out = ConvertRtf(
        "{\\rtf1{\\fonttbl{\\f3 HELV;}{\\f4 Times New Roman;}}\\f3 a\\f4 b\\f8 c}", setup);
    ASSERT_EQ(out.result, 0);
    // f3 equals "Helv" without regard to case, f4 occurs inside the second line; the third
    // line matches no font and no document number leads to it. With a map FontChange carries
    // the mapped number and the map's face; a number no line has gets an empty face.
    EXPECT_EQ(out.body,
              "<FontTable 3,3,00,12,Helv,00,9,Times New Roman Bold,00,3,Nothing,00>"
              "<FontChange 10,0,10,12,240,Helv>a<FontChange 10,12,10,9,240,Times New Roman Bold>b"
              "<FontChange 10,9,10,0,240,>c");
}

TEST(RtfFontMap, OnlyTheNameOfAMapInTheVersionCodeCounts) {
    // The map is the filter's own file, beside the filter or the document: a directory in the
    // version code is not followed.
    rtftest::Setup setup;
    setup.format = "xf../../etc/rtf-map.dat";
    setup.files = {{"rtf-map.dat", "Helv;12\n"}};
    EXPECT_EQ(FontTableOf("{\\fonttbl{\\f0 Helv;}}", setup), "<FontTable 1,3,00,12,Helv,00>");
}

TEST(RtfFontTable, TheLineDrawFont) {
    const std::string table = "{\\fonttbl{\\f0 Courier;}{\\f2 MS LineDraw;}}";
    auto out = ConvertRtf("{\\rtf1" + table + "a\\f2\\'c4\\'af\\fs20\\'c4 b}");
    ASSERT_EQ(out.result, 0);
    // Selecting it changes no font; box characters then go out as they stand, others take
    // the usual path, and a size change keeps the mode.
    EXPECT_EQ(out.body,
              "<FontTable 2,3,00,0,Courier,00,2,MS LineDraw,00><FontChange 10,0,10,0,240,Courier>a"
              "<ExtendedCharacter C4><CodePageCharacter 819,AF>-"
              "<FontChange 10,0,12,0,200,Courier><ExtendedCharacter C4> b");

    auto other_case = ConvertRtf("{\\rtf1{\\fonttbl{\\f2 MS Linedraw;}}\\f2\\'c4}");
    EXPECT_EQ(Count(other_case.body, "<CodePageCharacter 819,C4>"), 1) << other_case.body;
}

}  // namespace
