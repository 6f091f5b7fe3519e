// The text loop: text, the default characters, single-byte and fixed-length functions.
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
};

void ExpectBodies(std::initializer_list<BodyCase> cases) {
    for (const BodyCase& c : cases)
        EXPECT_EQ(CleanBody(c.text), c.body) << c.what;
}

TEST(Wp6Text, TextAndTheDefaultCharacters) {
    ExpectBodies({
        {"a hyphen in the text is a hard hyphen", "a-b", "a<HardHyphen>b"},
        // A raw 0x20 is set 1 number 23; blanks come from the soft space.
        {"0x20 is the sharp s", "Hello world",
         "Hello<WpCharacter 1,23><ExtendedCharacter E1>world"},
        {"the soft space", "Hello\x80world", "Hello world"},
        {"0x01 is set 1 number 35", "\x01", "<WpCharacter 1,35><ExtendedCharacter 86>"},
        {"an extended character", "a" + ExtendedChar(1, 27),
         "a<WpCharacter 1,27><ExtendedCharacter A0>"},
        {"an extended character without text", ExtendedChar(2, 5), "<WpCharacter 2,5>_"},
        {"bytes 0x00 and 0x86 do nothing", "a\x00\x86"s + "b", "ab"},
        {"the hard space and hyphens", "a\x81\x82\x84\x90"s,
         "a<HardSpace><SoftHyphen>-<WpSingleByte144>"},
    });
}

// Inside an undo region the text and functions of the deleted text are dropped, the
// default characters among them too.
TEST(Wp6Text, UndoRegionsDropTheirContents) {
    ExpectBodies({
        {"a region", "a" + Undo(0) + "bc\x01\x80" + ExtendedChar(1, 27) + "\xCC" + Undo(1) + "d",
         "ad"},
        {"a region never closed", "a" + Undo(0) + "bc", "a"},
        {"other undo types change nothing", "a" + Undo(2) + "b", "ab"},
        // Functions inside are skipped by their sizes, a damaged one among them too.
        {"variable functions inside", Undo(0) + Function(0xD3, 0x05, "\x02") + Undo(1) + "x", "x"},
    });
}

TEST(Wp6Text, AttributesAndSizes) {
    ExpectBodies({
        {"bold", "a" + AttributeOn(12) + "b" + AttributeOff(12), "a<BoldOn 500>b<BoldOff>"},
        {"italic and underline",
         AttributeOn(8) + AttributeOn(14) + "i" + AttributeOff(14) + AttributeOff(8),
         "<ItalicOn 105><UnderlineOn 0,1>i<UnderlineOff><ItalicOff>"},
        {"strikeout and scripts", AttributeOn(13) + AttributeOn(5) + AttributeOn(6),
         "<StrikeoutOn -><SuperscriptOn 60><SubscriptOn 60>"},
        {"the others",
         AttributeOn(7) + AttributeOn(9) + AttributeOn(10) + AttributeOn(11) + AttributeOn(15) +
             AttributeOn(16) + AttributeOn(17),
         "<OutlineOn><ShadowOn><RedlineOn><DoubleUnderlineOn><SmallCapsOn><BlinkOn>"
         "<ReverseVideoOn>"},
        {"numbers above 17 and bit 7",
         AttributeOn(18) + AttributeOn(63) + AttributeOn(0x8C) + AttributeOff(0x8C), ""},
        // Extra large doubles 12 points; on twice and off once changes nothing back, the
        // second off does.
        {"extra large twice",
         AttributeOn(0) + AttributeOn(0) + "x" + AttributeOff(0) + AttributeOff(0),
         "<FontChange 10,0,5,0,480,Courier><FontChange 10,0,5,0,480,Courier>x"
         "<FontChange 10,0,10,0,240,Courier>"},
        {"fine", AttributeOn(4), "<FontChange 10,0,16,0,144,Courier>"},
        {"an off without an on", AttributeOff(2), ""},
    });
}

TEST(Wp6Text, SoftReturnsAndTheirBlanks) {
    ExpectBodies({
        {"after a word", "x\xCFy", "x <SoftReturn>y"},
        {"after a hyphen character", "x\x84\xCFy", "x-<SoftReturn>y"},
        {"after a blank", "x\x80\xCFy", "x <SoftReturn>y"},
        {"after a slash", "x/\xCFy", "x/<SoftReturn>y"},
        {"with a soft page end", "x\xCDy", "x <SoftReturn><SoftColumnBreak><SoftPageBreak>y"},
        // A soft-hyphen line end ends the line itself; the soft return behind it adds no
        // blank inside the word.
        {"behind a soft-hyphen line end", "door\x85\xBCgaans", "door<SoftHyphen><SoftReturn>gaans"},
        {"behind a soft-hyphen line end, as a function",
         "door\x83" + Function(0xD0, 0x01, "") + "gaans", "door<SoftHyphen><SoftReturn>gaans"},
    });
}

TEST(Wp6Text, HardReturnsBreaksAndAlignmentEnds) {
    ExpectBodies({
        {"hard return",
         "a\xCC"
         "b",
         "a<HardReturn>b"},
        {"hard return with soft page end", "a\xB7",
         "a<HardReturn><SoftColumnBreak><SoftPageBreak>"},
        {"hard page",
         "a\xC7"
         "b",
         "a<HardPageBreak>b"},
        {"column breaks", "\xC8\xC9\xB6",
         "<ColumnBreak><SoftPageBreak><ColumnBreak><SoftColumnBreak>"},
        // Flush right opened by the tab group ends at 0x88.
        {"flush right and its end", Function(0xE0, 0x80, "") + "r\x88",
         "<FlushRightBegin 10,75,75>r<FlushRightEnd>"},
        {"0x89 ends only a dot-leader flush right", Function(0xE0, 0x80, "") + "r\x89",
         "<FlushRightBegin 10,75,75>r"},
    });
}

// A centred paragraph opens its centring at the first text of each line and closes it at
// the line's end.
TEST(Wp6Text, JustificationOpensEachLine) {
    ExpectBodies({
        {"centred",
         Function(0xD3, 0x05, "\x02") + "a\xCF"
                                        "b\xCC",
         "<JustifyCenter><CenterBegin 0,32,32>a<CenterEnd> <SoftReturn><CenterBegin 0,32,32>b"
         "<CenterEnd><HardReturn><JustifyCenter>"},
        {"right", Function(0xD3, 0x05, "\x03") + "a\xCC",
         "<JustifyRight><FlushRightBegin 10,75,75>a<FlushRightEnd><HardReturn><JustifyRight>"},
        {"full", Function(0xD3, 0x05, "\x01") + "a\xCC",
         "<JustifyFull 0>a<HardReturn><JustifyFull 0>"},
        {"full with the last line", Function(0xD3, 0x05, "\x04") + "a\xCC",
         "<JustifyFull 1>a<HardReturn><JustifyFull 1>"},
    });
}

TEST(Wp6Text, UnknownCodesAreSkippedBySize) {
    std::string text = "a";
    for (int code = 0xE1; code <= 0xEF; ++code)
        text += Function(code, 0x01, "junk");
    text += Function(0xD4, 0x03, "generic") + Function(0xDD, 0x0A, "generic") + "b";
    for (int code = 0xF4; code <= 0xFF; ++code) {
        std::string f(1, static_cast<char>(code));
        const int length[] = {3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8, 1};
        f.append(static_cast<size_t>(length[code - 0xF4] - 1), '\x41');
        text += f;
    }
    text += "c";
    EXPECT_EQ(CleanBody(text), "abc");
}

}  // namespace
