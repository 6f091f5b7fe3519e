// Page suppression, header and footer distances, margin adjustment, line numbering, initial
// characters, borders and fills, and the small paragraph and character functions.
#include <gtest/gtest.h>

#include <string>

#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

struct BodyCase {
    const char* what;
    std::string text;
    std::string body;
    std::vector<Packet> packets = {};
};

void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases) {
        Document doc;
        doc.packets = c.packets;
        doc.text = c.text;
        Converted out = ConvertDocument(doc);
        EXPECT_EQ(out.result, 0) << c.what;
        EXPECT_TRUE(out.problems.empty()) << c.what << ": " << out.problems.front();
        EXPECT_EQ(out.body, c.body) << c.what;
    }
}

std::string F(int code, int subgroup, const std::string& data = "",
              const std::vector<int>& ids = {}) {
    return Function(code, subgroup, data, ids);
}

TEST(Wp6PageLines, PageAndLineFunctions) {
    const std::string numbering = std::string(7, '\0') + "\x85"s + U16(600) + U16(5) + "\x01"s;
    ExpectBodies({
        {"page suppression", F(0xD1, 0x02, "\x05"), "<PageSuppress 05>"},
        {"suppression of nothing", F(0xD1, 0x02, "\xC0"), ""},
        {"header and footer distances", F(0xD1, 0x1A, U16(600)) + F(0xD1, 0x1B, U16(300)),
         "<HeaderDistance 3,720><FooterDistance 1,360>"},
        // One byte, not a word; the pair is remembered for the next.
        {"margin adjustment", F(0xD3, 0x02, "\x05\x07") + F(0xD3, 0x03, "\x03"),
         "<ParagraphMarginAdjust 10,10,5,10><ParagraphMarginAdjust 5,10,5,3>"},
        // Flags 0x85: bit 0 gives 0x80, bit 2 keeps 0x40 off, bit 7 counts the distance from
        // the margin (in columns); every line.
        {"line numbering", F(0xD3, 0x12, numbering) + F(0xD3, 0x12, numbering),
         "<LineNumbering 00,00,81,0F,5><LineNumbering 81,0F,81,0F,5>"},
    });
}

TEST(Wp6PageLines, InitialCharacters) {
    // Two characters in bold and red, from a function with a count of 2.
    std::string data = "\x02"s + U16(0x1000) + U16(0xFFFF) + std::string(4, '\0') +
                       "\xFF\x00\x00"s + "\x00"s + U16(0x8000) + U16(1) + U16(0) + U16(2) + U16(0) +
                       U16(0x4000);
    ExpectBodies({
        {"two characters", F(0xD3, 0x17, data) + "Drop",
         "<WpParagraphGroup23 1,150,200,25,0,0000,0><ColorOn 12,255,0,0,0,0,0><BoldOn>Dr"
         "<BoldOff><ColorOn 0,0,0,0,0,0,0><WpParagraphGroup23 0>op"},
        // A count of 0 covers the text up to the next soft space, which it takes.
        {"up to the soft space",
         F(0xD3, 0x17, "\x00"s + std::string(30, '\0')) + "Wor\x80"
                                                          "d",
         "<WpParagraphGroup23 1,0,0,0,0,0000,0>Wor<WpParagraphGroup23 0> d"},
        // They do not nest: one inside another's text is passed over.
        {"nested",
         F(0xD3, 0x17, "\x00"s + std::string(30, '\0')) + "a" +
             F(0xD3, 0x17, "\x01"s + std::string(30, '\0')) +
             "b\x80"
             "c",
         "<WpParagraphGroup23 1,0,0,0,0,0000,0>ab<WpParagraphGroup23 0> c"},
    });
}

TEST(Wp6PageLines, BordersFillsAndSmallFunctions) {
    const std::vector<Packet> styles = {{0x42, LineStylePacket(0), 9},
                                        {0x44, BorderStylePacket({1, 1, 1, 1}, 0x0F), 9},
                                        {0x43, FillStylePacket(-4), 9}};
    ExpectBodies({
        {"a paragraph border and fill", F(0xD3, 0x0F, "", {2, 3}),
         "<ParagraphBorder 1111,0,00,00,00,00><Shading 1,50,00>", styles},
        {"a page border", F(0xD1, 0x10, "", {2}), "<ParagraphBorder 1111,1,00,00,00,00>", styles},
        {"a column fill", F(0xD2, 0x03, "", {0, 3}),
         "<ParagraphBorder 0000,3,00,00,00,00><Shading 2,50,00>", styles},
        {"without prefix IDs", F(0xD3, 0x0F), "<ParagraphBorder 0000,0,00,00,00,00>"},
        {"a missing style writes nothing", F(0xD3, 0x0F, "", {7}), "", styles},
        {"hyphenation", F(0xD3, 0x06, "\x01") + F(0xD3, 0x06, "\x02"),
         "<HyphenationOn><HyphenationOff>"},
        {"paragraph functions 19 and 20", F(0xD3, 0x13, "\x04") + F(0xD3, 0x14),
         "<WpParagraphGroup19 1,4><WpParagraphGroup20>"},
        {"vertical centring", F(0xD1, 0x04, "\x01") + F(0xD1, 0x05, "\x00"s),
         "<VerticalCentering>"},
        {"character functions 0 and 40", F(0xD4, 0x00, U16(0x1234)) + F(0xD4, 0x28),
         "<WpCharacterGroup0 00,34><WpCharacterGroup40>"},
        {"letter spacing", F(0xD4, 0x16, "\x01") + F(0xD4, 0x16, "\x00"s),
         "<LetterSpacingOn 0,5><LetterSpacingOff>"},
        {"block protect", F(0xD4, 0x1F, "\x02"), "<BlockProtect 2>"},
    });
}

}  // namespace
