// Characters outside plain text, fonts, sizes, language and orientation.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

const std::string kSymbolBullet = "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }}";

TEST(RtfWriterCharacters, CodePage437CharactersByOutputSet) {
    struct Case {
        const char* version;
        Stream in;
        std::string body;
    } cases[] = {
        {"2", Stream().Rec(ExtendedCharacter, {"82"}), "\\pard \\'e9"},
        {"1p", Stream().Rec(ExtendedCharacter, {"82"}), "\\pard \\'82"},
        {"2m", Stream().Rec(ExtendedCharacter, {"82"}), "\\pard \\'8e"},
        {"2", Stream().Rec(ExtendedCharacter, {"C4"}), "\\pard {\\f3 \\'c4}"},
        // Without the line-draw font a box-drawing line becomes its replacement, named by
        // its Unicode number for readers that know it.
        {"0", Stream().Rec(ExtendedCharacter, {"C4"}), "\\pard \\u9472 -"},
        // Greek alpha: the ANSI set has only the replacement letter.
        {"2", Stream().Rec(ExtendedCharacter, {"E0"}), "\\pard \\u945 a"},
        {"2", Stream().Rec(ControlCharacter, {"07"}), "\\pard " + kSymbolBullet},
        {"2m", Stream().Rec(ControlCharacter, {"07"}), "\\pard \\'a5"},
        {"1p", Stream().Rec(ControlCharacter, {"14"}), "\\pard \\'14"},
        {"2", Stream().Rec(ControlCharacter, {"15"}), "\\pard \\'a7"},
        {"2", Stream().Rec(ControlCharacter, {"03"}), "\\pard _"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in, c.version), c.body) << c.version;
}

TEST(RtfWriterCharacters, CharactersOfOtherCodePagesAndTheirFallback) {
    struct Case {
        const char* version;
        Stream in;
        std::string body;
    } cases[] = {
        {"2",
         Stream().Rec(CodePageCharacter, {"819", "E9"}).Rec(ExtendedCharacter, {"82"}).Text("x"),
         "\\pard \\'e9x"},
        {"2", Stream().Rec(CodePageCharacter, {"850", "41"}).Text("Ax"), "\\pard Ax"},
        // The PC 437 set writes the fallback as it stands.
        {"1p",
         Stream().Rec(CodePageCharacter, {"819", "E9"}).Rec(ExtendedCharacter, {"82"}).Text("x"),
         "\\pard \\'82x"},
        // Macintosh pi goes into the Symbol font where it was added, as "p" behind its
        // Unicode number; without the font the stand-in is "_".
        {"2", Stream().Rec(CodePageCharacter, {"9999", "B9"}).Text("p").Text("x"),
         "\\pard {\\f4 \\u960 p}x"},
        {"0", Stream().Rec(CodePageCharacter, {"9999", "B9"}).Text("p").Text("x"),
         "\\pard \\u960 _x"},
        // A Symbol font byte that names no Unicode character keeps the SYMBOL field.
        {"2", Stream().Rec(CodePageCharacter, {"9998", "BE"}).Text("-").Text("x"),
         "\\pard {\\field{\\*\\fldinst SYMBOL 190 \\\\f \"Symbol\"}{\\fldrslt }}x"},
        {"2", Stream().Rec(CodePageCharacter, {"819", "7B"}).Text("{x"), "\\pard \\{x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in, c.version), c.body) << c.version;
}

// A Central European letter that no output set holds keeps the replacement the set shows,
// and the Unicode number ahead of it brings the letter back to readers that know \u; a
// letter the set holds is written as before.
TEST(RtfWriterCharacters, LettersNoOutputSetHoldsAreNamedByUnicode) {
    const Stream c_caron = Stream().Rec(CodePageCharacter, {"8592", "E8"}).Text("c").Text("x");
    const Stream o_acute = Stream().Rec(CodePageCharacter, {"8592", "F3"}).Text("o").Text("x");
    const Stream alpha =
        Stream().Rec(CodePageCharacter, {"9998", "61"}).Rec(ExtendedCharacter, {"E0"});
    struct Case {
        const char* version;
        const Stream& in;
        std::string body;
    } cases[] = {
        {"2", c_caron, "\\pard \\u269 cx"},
        {"0", c_caron, "\\pard \\u269 cx"},
        {"1pa", c_caron, "\\pard \\u269 cx"},
        {"2m", c_caron, "\\pard \\u269 cx"},
        // The PC 437 set names it ahead of the code page 437 form that follows.
        {"1p", c_caron, "\\pard \\u269 cx"},
        {"2", o_acute, "\\pard \\'f3x"},
        {"1p", o_acute, "\\pard ox"},
        {"2", alpha, "\\pard {\\f4 \\u945 a}"},
        {"0", alpha, "\\pard \\u945 _"},
        // Code page 437 holds alpha: its own byte, no Unicode number.
        {"1p", alpha, "\\pard \\'e0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in, c.version), c.body) << c.version;
}

TEST(RtfWriterCharacters, ControlSymbols) {
    Stream s;
    s.Text("a").Rec(HardSpace).Text("b").Rec(HardHyphen).Text("c");
    EXPECT_EQ(BodyOf(s), "\\pard a\\~b\\_c");
}

TEST(RtfWriterCharacters, FontsAndSizes) {
    Stream s;
    s.Rec(FontTable, {"2", "3", "00", "3", "Arial", "00", "5", "Courier New", "00"})
        .Rec(FontChange, {"10", "0", "10", "5", "240", "Courier New"})
        .Text("a")
        .Rec(FontChange, {"10", "5", "12", "7"})
        .Text("b")
        .Rec(SizeLargeToggle)
        .Text("c")
        .Rec(SizeFineToggle)
        .Text("d");
    EXPECT_EQ(BodyOf(s), "\\fs24 \\f1 \\pard a\\fs20 \\f0 b\\fs28 c\\fs20 d");
}

TEST(RtfWriterCharacters, LanguageKeepAndOrientation) {
    Stream s;
    s.Text("a").Rec(Language, {"1033"}).Rec(BlockProtect, {"0"}).Text("b");
    EXPECT_EQ(BodyOf(s), "\\pard a\\lang1033 \\keep \\keepn b");
    Stream o;
    o.Rec(PageOrientation, {"1"}).Text("a");
    EXPECT_EQ(BodyOf(o, "0"), "\\landscape \\pard a");
    EXPECT_EQ(BodyOf(o, "2"), "\\lndscpsxn \\pard a");
}

}  // namespace
