// PVX48T's characters, attributes, fonts, tab sets, summary and dates.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "shared/wp6_charsets.h"
#include "shared/wp6_file.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using wp6wtest::B;
using wp6wtest::Content;
using wp6wtest::Convert;
using wp6wtest::Function;
using wp6wtest::Written;
namespace packet = pvx::wp6::packet;

// A wrong result is reported without stopping, so the remaining cases of a table still run.
std::string Body(const std::string& stream) {
    Written w = Convert(stream);
    EXPECT_EQ(w.result, 0);
    return Content(w);
}

// Low byte first, so 600 becomes 58 02. The masks make negative values work too: -1 becomes FF FF.
std::string U16(int v) {
    return B({v & 0xFF, (v >> 8) & 0xFF});
}

TEST(Wp6WriterCharacters, CodePageCharactersAndTheirFallbacks) {
    int set = -1;
    int number = -1;
    // The expected number and set come from the shared character table, so the test checks the
    // writer against that table and not against values copied from it. It must succeed before
    // e_acute is built from them.
    ASSERT_EQ(pvx::wp6::TextCharToWp6(850, 0x82, &set, &number), 0);
    // The number stands before the set between the two F0 bytes.
    const std::string e_acute = B({0xF0, number, set, 0xF0});
    struct Case {
        const char* name;
        std::string stream;
        std::string body;
    } cases[] = {
        {"850 with its fallback",
         Stream().Rec(CodePageCharacter, {"850", "82"}).Rec(ExtendedCharacter, {"82"}).bytes(),
         e_acute},
        {"unknown page: the fallback writes",
         Stream().Rec(CodePageCharacter, {"1250", "82"}).Rec(ExtendedCharacter, {"82"}).bytes(),
         e_acute},
        {"ascii letter, plain fallback dropped",
         Stream().Rec(CodePageCharacter, {"437", "41"}).Text("Ab").bytes(),
         B({0xF0, 0x41, 0x00, 0xF0}) + "b"},
        {"other records after the character stay",
         Stream().Rec(CodePageCharacter, {"437", "41"}).Rec(BoldOn).Text("b").bytes(),
         B({0xF0, 0x41, 0x00, 0xF0, 0xF2, 12, 0xF2}) + "b"},
    };
    // A page the writer knows writes its own character and swallows the fallback, be it an
    // ExtendedCharacter or the first letter of plain text: of "Ab" only "b" is left. When another
    // record follows instead, as BoldOn does, there is no fallback to drop and both the record and
    // its text stay.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.stream), c.body) << c.name;
}

TEST(Wp6WriterCharacters, CodePageCharacterFollowedByEscWithoutGsEndsWith5) {
    Written w =
        Convert("a" + Stream().Rec(CodePageCharacter, {"437", "41"}).Text("\x1Bxbc").bytes());
    // The ESC stands where the fallback is expected but begins no record, so the run ends with 5
    // and nothing of "xbc" reaches the body.
    EXPECT_EQ(w.result, 5);
    // The document still ends properly, with what came before.
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(Content(w), "a" + B({0xF0, 0x41, 0x00, 0xF0}));
}

TEST(Wp6WriterCharacters, LineEndsSpacesAndHyphens) {
    struct Case {
        const char* name;
        std::string stream;
        std::string body;
    } cases[] = {
        {"hard space then soft return", Stream().Rec(HardSpace).Rec(SoftReturn).bytes(),
         B({0x81, 0x80})},
        {"hyphen then soft return", Stream().Text("-").Rec(SoftReturn).bytes(), B({0x84})},
        {"soft page after hard return", Stream().Par().Rec(SoftPageBreak).bytes(), B({0xCC})},
        {"soft hyphen page end", Stream().Rec(SoftHyphenPageEnd).bytes(), B({0x82, 0xC7})},
        {"hard hyphen line end", Stream().Rec(HardHyphenLineEnd).bytes(), B({0x84, 0xCF})},
        {"hard page", Stream().Rec(HardPageBreak).bytes(), B({0xC7})},
        {"spacing return writes nothing", Stream().Rec(HardReturn, {"1"}).Text("a").bytes(), "a"},
        {"hard return", Stream().Text("a").Par().bytes(), "a" + B({0xCC})},
    };
    // Some pairs merge and some do not. A hyphen and a soft return become the single byte 84, and
    // a soft page break right behind a hard return adds nothing to its CC, but a hard space keeps
    // its own byte in front of the soft return. A HardReturn with parameter 1 leaves no trace.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.stream), c.body) << c.name;
}

TEST(Wp6WriterCharacters, AttributesAndSizes) {
    struct Case {
        const char* name;
        std::string stream;
        std::string body;
    } cases[] = {
        {"bold twice, off twice",
         Stream().Rec(BoldOn).Rec(BoldOn).Text("b").Rec(BoldOff).Rec(BoldOff).bytes(),
         B({0xF2, 12, 0xF2}) + "b" + B({0xF3, 12, 0xF3})},
        {"italic", Stream().Rec(ItalicOn).Rec(ItalicOff).bytes(),
         B({0xF2, 8, 0xF2, 0xF3, 8, 0xF3})},
        {"words only, double", Stream().Rec(UnderlineOn, {"1", "2"}).Rec(UnderlineOff).bytes(),
         Function(0xD4, 2, 0, B({1, 0, 0})) + B({0xF2, 11, 0xF2, 0xF3, 11, 0xF3})},
        {"plain underline", Stream().Rec(UnderlineOn).Rec(UnderlineOff).bytes(),
         B({0xF2, 14, 0xF2, 0xF3, 14, 0xF3})},
        {"large twice", Stream().Rec(SizeLargeToggle).Rec(SizeLargeToggle).bytes(),
         B({0xF2, 2, 0xF2, 0xF3, 2, 0xF3})},
    };
    // Attributes are written only when the state changes, so a second BoldOn or BoldOff adds
    // nothing. UnderlineOff has no parameters, so the writer must remember which kind is open: 11
    // for double, 14 for single. The size toggle is likewise on at its first use and off at its
    // second.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.stream), c.body) << c.name;
}

TEST(Wp6WriterCharacters, FontChangesAddFontsToThePool) {
    Written w = Convert(Stream()
                            .Rec(FontChange, {"10", "0", "10", "0", "0", ""})
                            .Rec(FontChange, {"10", "0", "10", "0", "480", "Times New Roman"})
                            .Rec(FontChange, {"10", "0", "10", "0", "240", "Symbol"})
                            .bytes());
    ASSERT_EQ(w.result, 0);
    const auto descriptors = w.OfType(packet::kFontDescriptor);
    ASSERT_EQ(descriptors.size(), 3u);  // Courier, Times New Roman, Symbol
    // Courier at 240 twips: size 600; both functions name Courier's descriptor (index k).
    int k = 0;
    // Packet numbers start at 1, which leaves 0 free to mean "not found yet" and to stop the loop
    // at the first descriptor, Courier's.
    for (size_t i = 0; i < w.entries.size() && k == 0; ++i)
        if (w.entries[i].type == packet::kFontDescriptor) k = static_cast<int>(i) + 1;
    std::string courier;
    // Each function lists one packet, k, and then a length of 8 for the four words behind it. The
    // size 600 is 240 twips times 2.5.
    for (int subgroup : {0x1A, 0x1B})
        courier += Function(0xD4, subgroup, 0x80,
                            B({1}) + U16(k) + U16(8) + U16(600) + U16(0) + U16(0) + U16(600));
    const std::string body = Content(w);
    ASSERT_GE(body.size(), courier.size());
    EXPECT_EQ(body.substr(0, courier.size()), courier);
    const std::string& times = descriptors[1]->data;
    EXPECT_EQ(static_cast<uint8_t>(times[17]), 0x10 | 0x08 | 0x03);  // family 1, set 1
    const std::string& symbol = descriptors[2]->data;
    // The length at offset 22 covers what follows from offset 24: six 16-bit characters and 8 more
    // bytes, 20 in all. This is why the whole packet measures 44.
    EXPECT_EQ(symbol.substr(20, 4), B({0x00, 0x10}) + U16(2 * 6 + 8));
    EXPECT_EQ(symbol.size(), 24u + 12 + 8);  // no 84 words
    // Use counts: each font changed to once (two functions) counts 2.
    EXPECT_EQ(descriptors[1]->uses, 2);
}

TEST(Wp6WriterCharacters, FontTableGivesOnePoolPacket) {
    Written w = Convert(Stream()
                            .Rec(FontTable, {"3", "3", "00", "0", "Arial", "00", "1", "Times", "00",
                                             "2", "Cour", "00"})
                            .bytes());
    ASSERT_EQ(w.result, 0);
    const auto pools = w.OfType(packet::kFontPool);
    ASSERT_EQ(pools.size(), 1u);
    const std::string& d = pools[0]->data;
    // Each font takes 37 bytes and two for every letter of its name, so the entries are 47, 47 and
    // 45 bytes long. The bytes at 46 and 93 and the last one, checked below, are thus the final
    // bytes of the three entries.
    ASSERT_EQ(d.size(), (37u + 10) + (37 + 10) + (37 + 8));
    EXPECT_EQ(static_cast<uint8_t>(d[46]), 255);
    EXPECT_EQ(static_cast<uint8_t>(d[93]), 255);
    EXPECT_EQ(static_cast<uint8_t>(d.back()), 1);
}

// Ruler kind 1 gives a set marked 0 and ruler kind 0 one marked 1. In the last case C and R become
// stop kinds 1 and 2; the stop with a leader also has 0x10 set, and a function in front of the set
// names the leader character.
TEST(Wp6WriterCharacters, TabSets) {
    auto tab_set = [](std::initializer_list<std::pair<int, int>> stops, int relative) {
        // The length counts the 4 bytes of mark, zero word and stop count and 3 bytes for each
        // stop: three stops give 13.
        std::string data = U16(3 * static_cast<int>(stops.size()) + 4) + B({relative}) + U16(0) +
                           B({static_cast<int>(stops.size())});
        for (auto [kind, twips] : stops)
            data += B({kind}) + U16(twips * 5 / 6);
        return Function(0xD3, 4, 0, data);
    };
    // Ruler kind 1, positions 100 and 150, the left margin 1440: 144, 288 and 1440 twips.
    EXPECT_EQ(Body(Stream().Rec(TabStopScale, {"1", "2", "100", "150"}).bytes()),
              tab_set({{0, 144}, {0, 288}, {0, 1440}}, 0));
    // Count 0 with ruler kind 0: no stop, not even the one at 0.
    EXPECT_EQ(Body(Stream().Rec(TabStopScale, {"0", "0"}).bytes()), tab_set({}, 1));
    // Kinds and a leader.
    EXPECT_EQ(
        Body(Stream().Rec(TabStopScale, {"0", "2", "720", "2880", "C", "R", "", "-"}).bytes()),
        Function(0xD4, 0x1E, 0, U16(3) + B({'-', 0, 1})) +
            tab_set({{0, 0}, {1, 720}, {2 | 0x10, 2880}}, 1));
}

TEST(Wp6WriterCharacters, SummaryRecords) {
    Written w = Convert(Stream().Rec(DocumentSummary, {"Report"}).bytes());
    ASSERT_EQ(w.result, 0);
    auto summary = w.OfType(packet::kSummary);
    ASSERT_EQ(summary.size(), 1u);
    // The field's length of 22 includes its own four words: 8 bytes, and then six letters and an
    // end of two bytes each.
    EXPECT_EQ(summary[0]->data, U16(22) + U16(46) + U16(1) + U16(0) +
                                    B({'R', 0, 'e', 0, 'p', 0, 'o', 0, 'r', 0, 't', 0, 0, 0}));
    Written long_field = Convert(Stream().Rec(DocumentSummary, {std::string(300, 'x')}).bytes());
    // Of 300 characters 254 are kept: 8 bytes of words, 508 of text and 2 for the end make 518.
    EXPECT_EQ(long_field.OfType(packet::kSummary)[0]->data.size(), 10u + 2 * 254);
    // Fields 7, 8 and 14 are never written; empty fields neither.
    Written skipped = Convert(Stream()
                                  .Rec(DocumentSummary, {"", "", "", "", "", "", "created", "rev",
                                                         "", "", "", "", "", "x"})
                                  .bytes());
    // The packet is there even when no field is left to write; only its data is empty.
    EXPECT_TRUE(skipped.OfType(packet::kSummary)[0]->data.empty());
}

TEST(Wp6WriterCharacters, DateItems) {
    const std::string body = Body(Stream().Rec(DateTime, {"31", "2F", "32", "0"}).bytes());
    // Each date code becomes a word with FA as its high byte, and the separator that follows it
    // becomes a plain word. The four words are 8 bytes, so with "US" the length in front is 10.
    const std::string items = B({0x04, 0xFA}) + U16(0x2F) + B({0x0C, 0xFA}) + U16(0);
    const std::string data = U16(2 + static_cast<int>(items.size())) + "US" + items;
    EXPECT_EQ(body, Function(0xD4, 0x22, 0, data) + Function(0xD4, 0x20, 3, B({1, 0, 0, 0, 0})) +
                        Function(0xD4, 0x21, 3, U16(0)));
}

}  // namespace
