// The prelude: the font table from the prefix's font packets, the outline definition, the
// styles, the summary and the page defaults.
#include <gtest/gtest.h>

#include <string>

#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

std::string FontTableOf(const Document& doc) {
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    return FirstRecord(out.all, "FontTable");
}

TEST(Wp6Prelude, ADocumentWithoutFontsGetsCourier) {
    Document doc;
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(FirstRecord(out.all, "FontTable"), "<FontTable 1,3,00,0,Courier,00>");
    EXPECT_EQ(out.body, "x");
    EXPECT_NE(out.all.find("<FontChange 10,0,10,0,240,Courier>x"), std::string::npos) << out.all;
}

TEST(Wp6Prelude, FontNamesFromDescriptorsAndPools) {
    struct Case {
        const char* what;
        std::vector<Packet> packets;
        std::string table;
    } cases[] = {
        {"a face name and its pitch word",
         {{0x55, FontDescriptor("Univers 10cpi"), 0}},
         "<FontTable 1,3,00,0,Univers,00>"},
        {"family codes for nameless descriptors",
         {{0x55, FontDescriptor("", 2), 0},
          {0x55, FontDescriptor("", 3), 0},
          {0x55, FontDescriptor("", 9), 0}},
         "<FontTable 3,3,00,0,Times Roman,00,1,Helvetica,00,2,Courier,00>"},
        {"a trailing Regular in any case",
         {{0x55, FontDescriptor("Arial REGULAR"), 0}},
         "<FontTable 1,3,00,0,Arial,00>"},
        // A pool row whose name an earlier font begins with takes that font over.
        {"pool rows",
         {{0x55, FontDescriptor("Arial Regular"), 0},
          {0x20, FontPool({"Arial", "", "Courier"}), 0}},
         "<FontTable 2,3,00,0,Arial,00,1,Courier,00>"},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.packets = c.packets;
        doc.text = "x";
        EXPECT_EQ(FontTableOf(doc), c.table) << c.what;
    }
}

// Descriptor flags travel with the font's changes when both halves of the flags byte say
// something.
TEST(Wp6Prelude, DescriptorFlagsReachTheFontChange) {
    Document doc;
    doc.packets.push_back(Packet{0x55, FontDescriptor("Arial", 0, 0x18), 0});
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    EXPECT_NE(out.all.find("<FontChange 10,0,10,0,240,Arial,1,1>"), std::string::npos) << out.all;
    doc.packets[0] = Packet{0x55, FontDescriptor("Arial", 0, 0x08), 0};
    out = ConvertDocument(doc);
    EXPECT_NE(out.all.find("<FontChange 10,0,10,0,240,Arial>x"), std::string::npos) << out.all;
}

// A pool name longer than the list keeps is cut, and the run says so with its result.
TEST(Wp6Prelude, AnOverlongPoolNameIsCutWithAWarning) {
    Document doc;
    doc.packets.push_back(Packet{0x20, FontPool({std::string(200, 'A')}), 0});
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(FirstRecord(out.all, "FontTable"),
              "<FontTable 1,3,00,0," + std::string(128, 'A') + ",00>");
    EXPECT_EQ(out.body, "x");
    ASSERT_FALSE(out.reasons.empty());
}

TEST(Wp6Prelude, StylesAreDefinedWithTheirCodes) {
    struct Case {
        const char* what;
        int kind;
        std::string name;
        std::string definition;
    } cases[] = {
        {"byte 197 names the second heading", 1, "\xC5\x00\x00\x00"s,
         "<NamedFormatDefinition Heading 2,1,<JustifyCenter><NamedFormatOffCodes>>"},
        {"a name beginning with byte 10 gets its index number", 1, "\x0A\x00\x00\x00"s,
         "<NamedFormatDefinition Style1,1,<JustifyCenter><NamedFormatOffCodes>>"},
        {"a name of its own, paragraph kind", 2, WideText("Quote"),
         "<NamedFormatDefinition Quote,1,<NamedFormatType 1><JustifyCenter>"
         "<NamedFormatOffCodes>>"},
    };
    for (const Case& c : cases) {
        Document doc;
        const std::string centre = Function(0xD3, 0x05, "\x02");
        doc.packets.push_back(Packet{0x30, Style(c.kind, c.name, centre, ""), 0});
        doc.text = "x";
        Converted out = ConvertDocument(doc);
        EXPECT_EQ(out.result, 0) << c.what;
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        EXPECT_EQ(FirstRecord(out.all, "NamedFormatDefinition"), c.definition) << c.what;
        // The styles' codes change nothing the document starts with.
        EXPECT_NE(out.all.find("<JustifyLeft><WidowOrphanOff>"), std::string::npos) << c.what;
    }
}

// A style's start codes end after exactly as many bytes as the style says, its end codes
// follow; text among them stays in the definition.
TEST(Wp6Prelude, StyleCodesAreLimitedToTheirLengths) {
    Document doc;
    const std::string start = "ab" + Function(0xD3, 0x05, "\x03");
    const std::string end = Function(0xD3, 0x05, std::string(1, '\0'));
    doc.packets.push_back(Packet{0x30, Style(1, WideText("S"), start, end) + "zz", 0});
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(FirstRecord(out.all, "NamedFormatDefinition"),
              "<NamedFormatDefinition S,1,ab<JustifyRight><NamedFormatOffCodes><JustifyLeft>>");
}

TEST(Wp6Prelude, SummaryTextsAndDates) {
    Document doc;
    std::string summary =
        SummaryRecord(46, WideText("Subject")) + SummaryRecord(5, "A\x00\xE9\x01\x00\x00"s) +
        SummaryRecord(14, SummaryDate(1995, 3, 7, 9, 5, 2)) +
        SummaryRecord(37, SummaryDate(0, 1, 1, 1, 1, 1)) + SummaryRecord(99, WideText("ignored"));
    doc.packets.push_back(Packet{0x12, summary, 8});
    doc.text = "x";
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // Fields: subject, author (with set 1 character 233), then the creation date seventh.
    EXPECT_EQ(FirstRecord(out.all, "DocumentSummary"),
              "<DocumentSummary Subject,A<WpCharacter 1,233>_,,,,,3/7/1995  9:5:2,,,,,,,,,,,,,,>");
}

// The page records of the prelude always carry the defaults; the document's own settings
// follow as records from its text.
TEST(Wp6Prelude, PageDefaults) {
    Document doc;
    doc.text = Function(0xD1, 0x00, U16(2400)) + "x";
    Converted out = ConvertDocument(doc);
    const std::string expected =
        "<PageOrientation 0><PageLength 66,51,66,51,15840,12240><PageWidth 85,12240>"
        "<HeaderMargin 4,1080><HeaderDistance 1,360><TopMargin 6,6,1440>"
        "<FooterMargin 4,1080><FooterDistance 1,360><BottomMargin 6,1440><JustifyLeft>"
        "<WidowOrphanOff><LeftRightMargins 10,75,10,75,1440,10800>";
    EXPECT_NE(out.all.find(expected), std::string::npos) << out.all;
    EXPECT_EQ(out.body, "<HeaderMargin 12,2880><TopMargin 13,13,3240>x");
}

TEST(Wp6Prelude, OutlineDefinitionAndFilterNumber) {
    Converted out = ConvertText("x");
    EXPECT_EQ(out.all.substr(0, 20), "<SourceFilterId 48><");
    EXPECT_EQ(FirstRecord(out.all, "NumberingDefinition"),
              "<NumberingDefinition 8,1,,0,0,.,0,1,,2,0,.,0,1,,4,0,.,0,1,(,0,0,),0,1,(,2,0,),0,"
              "1,(,4,0,),0,1,,0,0,),0,1,,2,0,),0>");
}

}  // namespace
