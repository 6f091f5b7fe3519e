// Headers, footers and notes streamed from their packets, styles in use, page, note and
// outline numbers, paragraph numbers, dates and the outline definition.
#include <gtest/gtest.h>

#include <string>

#include "sample_documents.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

constexpr int kTextPacket = 0x08;

Converted Clean(const Document& doc) {
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    return out;
}

// A document whose packet 1 is a sub-document holding text.
Document WithText(const std::string& packet_text, const std::string& text) {
    Document doc;
    doc.packets.push_back(Packet{kTextPacket, TextPacket(packet_text), 2});
    doc.text = text;
    return doc;
}

struct BodyCase {
    const char* what;
    Document doc;
    std::string body;
};

void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases)
        EXPECT_EQ(Clean(c.doc).body, c.body) << c.what;
}

// As WordPerfect saves a header it replaced (abiword-testsuite-M2-R.END has six): the old
// function inside an undo region (types 0 and 1), its packet counted as hidden, then the new
// one inside types 2 and 3. Only the new one is the document's; libwpd reads it alone too.
TEST(Wp6Subdocuments, AReplacedHeaderInsideAnUndoRegionIsLeftOut) {
    const Converted out = Clean(ReplacedHeader());
    EXPECT_EQ(Count(out.body, "<HeaderBegin"), 1);
    EXPECT_NE(out.body.find(">New header<HeaderFooterEnd"), std::string::npos) << out.body;
    EXPECT_EQ(out.body.find("Old"), std::string::npos) << out.body;
}

TEST(Wp6Subdocuments, HeadersAndFooters) {
    const std::string header_a = Function(0xD6, 0, "\x03", {1});
    ExpectBodies({
        // Occurrence 3 (every page) is selection bit 0x04; the header's line raises the top
        // margin.
        {"a header on every page", WithText("Head", header_a + "x"),
         "<HeaderBegin 00,2,10,75,1,3,1440,10800>Head<HeaderFooterEnd 2,04,0,0>"
         "<TopMargin 8,8,2040>x"},
        {"a footer on odd pages", WithText("Foot", Function(0xD6, 2, "\x01", {1})),
         "<FooterBegin 00,2,10,75,1,3,1440,10800>Foot<HeaderFooterEnd 2,0A,0,0>"
         "<BottomMargin 8,2040>"},
        // The line count the footer raises is its own: a later bottom margin has none.
        {"the raised line count is not kept",
         WithText("F", Function(0xD6, 3, "\x02", {1}) + Function(0xD1, 0x01, U16(1200))),
         "<FooterBegin 00,2,10,75,1,3,1440,10800>F<HeaderFooterEnd 2,13,0,0>"
         "<BottomMargin 8,2040><FooterMargin 6,1440><BottomMargin 7,1800>"},
        {"a missing packet discontinues", WithText("H", Function(0xD6, 0, "\x03", {7})),
         "<HeaderFooterDiscontinue 20>"},
        {"a missing footer B", WithText("H", Function(0xD6, 3, "\x03")),
         "<HeaderFooterDiscontinue 01>"},
        {"watermarks write nothing", WithText("W", Function(0xD6, 4, "\x03", {1}) + "x"), "x"},
        // The header's own formatting stays inside it.
        {"a centred header", WithText(Function(0xD3, 0x05, "\x02") + "H", header_a + "x"),
         "<HeaderBegin 00,2,10,75,1,3,1440,10800><JustifyCenter><CenterBegin 0,32,32>H"
         "<CenterEnd><HeaderFooterEnd 2,04,0,0><TopMargin 8,8,2040>x"},
    });
}

TEST(Wp6Subdocuments, FootnotesAndEndnotes) {
    Document doc = WithText("Note", "a" + Function(0xD7, 0, "", {1}) + "b" +
                                        Function(0xD8, 0x07, "\x00\x00"s + U16(300)) +
                                        Function(0xD7, 0, "", {1}) + Function(0xD7, 2, "", {1}));
    Converted out = Clean(doc);
    EXPECT_EQ(out.body,
              "a<FootnoteBegin 00,00,01,00,01,01,36,01,FF,10,74,8D>Note<FootnoteEnd>b"
              "<NoteNumberSet 300,2><FootnoteBegin 00,01,2C,00,01,01,36,01,FF,10,74,8D>Note"
              "<FootnoteEnd><FootnoteBegin 02,00,01,00,01,01,36,01,FF,10,74,8D>Note"
              "<FootnoteEnd>");
    EXPECT_EQ(out.parsed.entries.empty(), false);
    // A note whose packet is missing writes nothing.
    EXPECT_EQ(Clean(WithText("N", "a" + Function(0xD7, 0, "", {5}) + "b")).body, "ab");
}

// A note whose text holds two notes naming the same packet would repeat itself 2^16 times
// down to the depth packets may nest: the run's packet budget ends it early, whole.
TEST(Wp6Subdocuments, NotesNamingThemselvesEnd) {
    const std::string note = Function(0xD7, 0, std::string(6, '\0'), {1});
    Converted out = ConvertDocument(WithText("n" + note + note, note));
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(Count(out.body, "<FootnoteBegin"), Count(out.body, "<FootnoteEnd>"));
    EXPECT_GT(Count(out.body, "<FootnoteBegin"), 100);
    EXPECT_LT(out.bytes.size(), size_t{4} << 20);
    EXPECT_FALSE(out.reasons.empty());
}

// A sub-document packet in more than one part keeps its text and warns; one whose header is
// too short for the text writes nothing of it.
TEST(Wp6Subdocuments, DamagedTextPackets) {
    Document parts = WithText("", Function(0xD7, 0, "", {1}));
    parts.packets[0].data = U16(2) + U32(14) + U32(4) + U32(4) + "Both";
    Converted out = ConvertDocument(parts);
    EXPECT_EQ(out.result, 12);
    EXPECT_NE(out.body.find(">Both<FootnoteEnd>"), std::string::npos) << out.body;

    Document short_header = WithText("", "a" + Function(0xD7, 0, "", {1}) + "b");
    short_header.packets[0].data = U16(1) + U32(4) + "Gone";
    out = ConvertDocument(short_header);
    EXPECT_EQ(out.result, 12);
    EXPECT_EQ(out.body, "ab");
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
}

TEST(Wp6Numbering, StylesInUse) {
    Document doc;
    doc.packets.push_back(Packet{0x30, Style(1, WideText("Quote"), "", ""), 0x0B});
    doc.text = Function(0xDD, 0x00, "", {1}) + Function(0xDD, 0x01, "") + "q" +
               Function(0xDD, 0x02, "", {1}) + Function(0xDD, 0x04, "", {1}) +
               Function(0xDD, 0x08, "", {1}) + Function(0xDD, 0x00, "", {9}) +
               Function(0xDD, 0x06, "") + Function(0xDD, 0x0A, "");
    EXPECT_EQ(Clean(doc).body,
              "<NamedFormatBegin Quote,1,1><NamedFormatCodesEnd>q<NamedFormatEnd Quote,1,1>"
              "<NamedFormatBegin Quote,1,0><NamedFormatEnd Quote,1,0>");
}

TEST(Wp6Numbering, PageAndNoteNumbers) {
    auto set = [](int subgroup, int b, int v) {
        return Function(0xD8, subgroup, "\x00"s + U8(b) + U16(v));
    };
    auto method = [](int subgroup, int m) { return Function(0xD9, subgroup, "\x00"s + U8(m)); };
    ExpectBodies({
        {"page number position", WithText("", Function(0xD1, 0x03, std::string(7, '\0') + "\x06")),
         "<PageNumberPosition 0,6,00,240>"},
        {"page number start", WithText("", set(0x02, 0, 0x0105)), "<PageNumberStart 0,0,1,5,0>"},
        {"page number styles", WithText("", method(0x02, 3) + method(0x02, 5) + method(0x02, 9)),
         "<PageNumberStyle 0,4><PageNumberStyle 4,1><PageNumberStyle 1,1>"},
        {"note numbering methods", WithText("", method(0x07, 1) + method(0x08, 5)),
         "<NoteNumberingStyle 00,0,2,,><NoteNumberingStyle 02,0,,>"},
        // The number WordPerfect stored as the display is not copied.
        {"page number display",
         WithText("", Function(0xDA, 4, "") + "12" + Function(0xDA, 5, "") + "x"), "<PageNumber>x"},
        {"page numbers stepped", WithText("", Function(0xDB, 0x02, "") + Function(0xDC, 0x02, "")),
         "<PageNumberStart 1,0,0,2,0><PageNumberStart 2,0,0,1,0>"},
        {"note numbers stepped", WithText("", Function(0xDB, 0x07, "") + Function(0xDC, 0x08, "")),
         "<NoteNumberSet 2,2><NoteNumberSet 0,3>"},
        {"paragraph numbers",
         WithText("", Function(0xD4, 0x32, "\x00\x00\x02"s) + "1." + Function(0xD4, 0x33, "")),
         "<ParagraphNumberBegin 3>1.<ParagraphNumberEnd>"},
    });
    // An outline level's number: the whole definition again.
    Converted out = Clean(WithText("", set(0x06, 1, 4)));
    EXPECT_EQ(FirstRecord(out.body, "NumberingDefinition").substr(0, 36),
              "<NumberingDefinition 8,1,,0,0,.,0,5,");
}

TEST(Wp6Numbering, Dates) {
    auto format = [](const std::string& chars) {
        return Function(0xD4, 0x22, "\x00\x00"s + chars);
    };
    auto date = [](const std::string& stored) {
        return Function(0xD4, 0x20, "") + stored + Function(0xD4, 0x21, "");
    };
    auto picture = [](const std::string& bytes) {
        std::string p = "<DateTime ";
        for (size_t i = 0; i < 30; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", i < bytes.size() ? bytes[i] & 0xFF : 0);
            p += hex;
            p += i + 1 < 30 ? "," : ">";
        }
        return p;
    };
    std::string long_literal;
    for (int i = 0; i < 40; ++i)
        long_literal += U16('a' + i % 26);
    ExpectBodies({
        {"the default picture", WithText("", date("1/1/95")), picture("3 1, 4")},
        {"only literals pad to 30 bytes", WithText("", format(U16('a') + U16('b')) + date("x")),
         picture("ab")},
        {"date codes",
         WithText("", format(U16(0xFA04) + U16('.') + U16(0xFA0C) + U16(0xFA16) + U16(0xFA10) +
                             U16(0xFA23) + U16(0xFA1A) + U16(0xFA2A)) +
                          date("")),
         picture("1.24\x01"
                 "7")},
        {"a literal 0 ends the format",
         WithText("", format(U16('a') + U16(0) + U16('b')) + date("")), picture("a")},
        {"thirty at most", WithText("", format(long_literal) + date("")),
         picture("abcdefghijklmnopqrstuvwxyzabcd")},
    });
}

// The outline definition function: the outline packet's style name picks bullets, legal
// numbering or numbering strings; the function's own level styles override them.
TEST(Wp6Numbering, OutlineDefinitions) {
    auto packet = [](int name, const std::string& strings) {
        std::string p = std::string(21, '\0') + std::string(8, '\0');
        const std::string name_string = U16(name) + U16(0);
        const int position = static_cast<int>(p.size()) + 18 + static_cast<int>(name_string.size());
        p += U16(position) + std::string(16, '\0') + name_string + U16(0) + strings;
        return p;
    };
    auto outline = [&](int name, const std::string& strings, const std::string& styles) {
        Document doc;
        doc.packets.push_back(Packet{0x31, packet(name, strings), 9});
        std::string data = std::string(18, '\0') + styles;
        doc.text = Function(0xD3, 0x0E, data, {1});
        return FirstRecord(Clean(doc).body, "NumberingDefinition");
    };
    const std::string keep(8, '\xFF');
    EXPECT_EQ(outline(176, "", keep),
              "<NumberingDefinition 8,1,<ExtendedCharacter FA>,6,0,,0,1,o,6,0,,0,1,-,6,0,,0,1,"
              "<ExtendedCharacter FE>,6,0,,0,1,*,6,0,,0,1,+,6,0,,0,1,<ExtendedCharacter FA>,6,0,"
              ",0,1,x,6,0,,0>");
    EXPECT_EQ(outline(175, "", keep),
              "<NumberingDefinition 8,1,,0,0,,0,1,.,0,0,,1,1,.,0,0,,1,1,.,0,0,,1,1,.,0,0,,1,1,.,0,"
              "0,,1,1,.,0,0,,1,1,.,0,0,,1>");
    // Numbering strings: "(" before the first level's number, ")" after it; "[" before the
    // second's. Level styles of the function: 1 lower letters, 3 lower roman.
    const std::string strings = U16('(') + U16('1') + U16(')') + U16(0) + U16('[') + U16('a');
    EXPECT_EQ(outline(65, strings, "\x01\x03" + std::string(6, '\xFF')).substr(0, 42),
              "<NumberingDefinition 8,1,(,2,0,),0,1,[,4,0");
    // Without its packet the definition writes nothing.
    Document doc;
    doc.text = Function(0xD3, 0x0E, std::string(26, '\0'), {4});
    EXPECT_EQ(Clean(doc).body, "");
}

}  // namespace
