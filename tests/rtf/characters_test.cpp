// Characters beyond plain 7-bit text: the \' escape and raw bytes in each character set, the
// line-draw font, and the named special characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;

TEST(RtfCharacters, EscapesAndRawBytesInEachCharacterSet) {
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"\\ansi\\'e9", "<CodePageCharacter 819,E9><ExtendedCharacter 82>"},
        {"\\'41", "<CodePageCharacter 819,41>A"},
        {"\xe9", "<CodePageCharacter 819,E9><ExtendedCharacter 82>"},
        {"\\pc\\'e9", "<ExtendedCharacter E9>"},
        {"\\pc\\'07", "<ControlCharacter 07>"},
        {"\\pca\\'82", "<CodePageCharacter 850,82><ExtendedCharacter 82>"},
        {"\\mac\\'8e", "<CodePageCharacter 9999,8E><ExtendedCharacter 82>"},
        {"\\'", ""},
        {"\\'zz", "zz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanBody(c.text), c.body) << c.text;
}

TEST(RtfCharacters, TheLineDrawFontKeepsItsBoxCharacters) {
    const std::string fonts = "{\\fonttbl{\\f0 Courier;}{\\f2 MS LineDraw;}}";
    auto out = ConvertText(fonts + "\\f2\\'c4\\'af");
    std::string body = out.body;
    EXPECT_NE(body.find("<ExtendedCharacter C4><CodePageCharacter 819,AF>"), std::string::npos)
        << body;
}

TEST(RtfCharacters, NamedSpecialCharacters) {
    struct Case {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"\\lquote", "<CodePageCharacter 819,91>"},
        {"\\rquote", "<CodePageCharacter 819,92>"},
        {"\\ldblquote", "<CodePageCharacter 819,93>"},
        {"\\rdblquote", "<CodePageCharacter 819,94>"},
        {"\\bullet", "<CodePageCharacter 819,95>"},
        {"\\endash", "<CodePageCharacter 819,96>"},
        {"\\emdash", "<CodePageCharacter 819,97>"},
        {"\\mac\\emdash", "<CodePageCharacter 9999,D1>"},
        {"\\mac\\bullet", "<CodePageCharacter 9999,A5>"},
        {"\\pc\\bullet", "<ExtendedCharacter 95>"},
    };
    for (const auto& c : cases) {
        std::string body = CleanBody(c.text);
        EXPECT_EQ(body.rfind(c.prefix, 0), 0u) << c.text << ": " << body;
    }
}

}  // namespace

// \uN goes as a character of the Windows set, else of the first code page of the runtime's
// table that holds it; its stand-ins never stay.
TEST(RtfUnicodeCharacters, EachTravelsInACodePageThatHoldsIt) {
    struct Case {
        const char* text;
        const char* body;
        int result;
    } cases[] = {
        {"a\\u233?b", "a<CodePageCharacter 819,E9><ExtendedCharacter 82>b", 0},
        {"a\\u269?b", "a<CodePageCharacter 8592,E8>cb", 0},                       // Latin-2
        {"a\\u945?b", "a<CodePageCharacter 9998,61><ExtendedCharacter E0>b", 0},  // Symbol
        {"a\\u9472?b", "a<CodePageCharacter 850,C4><ExtendedCharacter C4>b", 0},  // a box line
        {"\\mac a\\u233?b", "a<CodePageCharacter 819,E9><ExtendedCharacter 82>b", 0},
        // In no page of the table: dropped with its stand-ins, and the run says parts were
        // not converted.
        {"a\\u1055?b", "ab", 12},
        {"a\\u-4064?b", "ab", 12},
        {"\\uc2\\u12354\\'82\\'a0b", "b", 12},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, c.result) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::WithoutFirstFont(out.body), c.body) << c.text;
    }
}

// Style names, face names and the information group's fields take \uN and \ucN as the text
// does, so that no stand-in is left in them and none of their letters is lost.
TEST(RtfUnicodeCharacters, TextDestinationsSkipTheStandIns) {
    struct Case {
        const char* text;
        const char* record;
        const char* expected;
    } cases[] = {
        {"{\\stylesheet{\\s1 Heading \\u8220\\'3fOne\\u8221\\'3f;}}", "NamedFormatDefinition",
         "<NamedFormatDefinition Heading <CodePageCharacter 819,93>\"One"
         "<CodePageCharacter 819,94>\",0,<NamedFormatOffCodes>>"},
        {"{\\stylesheet{\\s1\\snext0 Caf\\u233\\'e9;}}", "NamedFormatDefinition",
         "<NamedFormatDefinition Caf<CodePageCharacter 819,E9><ExtendedCharacter 82>,0,"
         "<NamedFormatOffCodes>>"},
        {"{\\stylesheet{\\s1 \\uc2 Two\\u269\\'e8c X;}{\\s2 Th\\u345?ee;}}",
         "NamedFormatDefinition",
         "<NamedFormatDefinition Two<CodePageCharacter 8592,E8>c X,0,<NamedFormatOffCodes>>"},
        {"{\\fonttbl{\\f0 Ar\\u321\\'a3ial;}}", "FontTable",
         "<FontTable 1,3,00,0,Ar<CodePageCharacter 8592,A3>Lial,00>"},
        {"{\\fonttbl{\\f0 A\\'e9;}}", "FontTable",
         "<FontTable 1,3,00,0,A<CodePageCharacter 819,E9><ExtendedCharacter 82>,00>"},
        // The author of {\upr ...} once, from its first form; a field given twice holds the
        // second text.
        {"{\\info{\\upr{\\author Axel D\\'f6fler}{\\*\\ud{\\author Axel D\\u246\\'f6fler}}}}",
         "DocumentSummary",
         "<DocumentSummary ,Axel D<CodePageCharacter 819,F6><ExtendedCharacter 94>fler,,,,,,,"
         "doc.rtf,,,,,,,,,,,>"},
        {"{\\info{\\author One}{\\author Two}}", "DocumentSummary",
         "<DocumentSummary ,Two,,,,,,,doc.rtf,,,,,,,,,,,>"},
        // A bookmark and the reference to it name it alike, whatever the stand-in.
        {"{\\*\\bkmkstart Caf\\u233?}x{\\*\\bkmkend Caf\\u233?}", "CrossReference",
         "<CrossReference 01,0,Caf<CodePageCharacter 819,E9><ExtendedCharacter 82>,1>"},
        {"{\\field{\\*\\fldinst REF Caf\\u233\\'e9 \\\\h}{\\fldrslt y}}", "ReferenceField",
         "<ReferenceField Caf<CodePageCharacter 819,E9><ExtendedCharacter 82>>"},
        {"{\\field{\\*\\fldinst REF \\uc0 Z\\u269 a}{\\fldrslt y}}", "ReferenceField",
         "<ReferenceField Z<CodePageCharacter 8592,E8>ca>"},
        // A \ucN ends with its group.
        {"{\\info{\\title {\\uc2 x}}{\\author \\u8221\\'94b}}", "DocumentSummary",
         "<DocumentSummary ,<CodePageCharacter 819,94>\"b,,,,x,,,x,,,,,,,,,,,>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, 0) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::FirstRecord(out.all, c.record), c.expected) << c.text;
    }
}

// Japanese, Chinese and Korean text: the intermediate format has no code page for it, so a
// two-byte character is dropped whole, lead and trail byte together, and the run warns; no
// byte of it becomes a character of the Windows set.
TEST(RtfDoubleByteText, CharactersAreDroppedWholeWithAWarning) {
    const std::string fonts =
        "{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset0 Century;}{\\f2\\fcharset136 "
        "MingLiU;}}";
    struct Case {
        std::string text;
        const char* plain;
    } cases[] = {
        {fonts + "\\f0 \\'82\\'b1\\'82\\'f1x\\f1 y", "xy"},
        {fonts + "\\f2 a\\'a4\\'a4b", "ab"},
        {"\\ansicpg932 a\\'82\\'b1b", "ab"},
        {"\\ansicpg932 a\\'83Eb", "ab"},         // a trail byte written as a letter
        {"\\ansicpg932 a\\'81\\\\b", "ab"},      // ... as an escaped backslash
        {"\\ansicpg932 a\\'82\\par b", "a\nb"},  // a control word is no trail byte
        {"\\ansicpg932 a\\'82}b", "ab"},
        {"\\ansicpg932 a\\'b1b", "ab"},  // a half-width katakana
        {"\\ansicpg932 a\x82\xb1"
         "b",
         "ab"},
        {"\\ansicpg936 a\\'c4\\'e3b", "ab"},
        {"\\ansicpg932{\\info{\\title \\'83\\'65x}}\\f1 y", "y"},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, 12) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::PlainText(out), c.plain) << c.text;
        EXPECT_EQ(rtftest::Count(out.all, "<CodePageCharacter"), 0) << c.text << out.all;
    }
    // A font of a one-byte charset keeps its characters in a two-byte document.
    std::string kept = CleanBody("\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Century;}}\\f0 \\'e9");
    EXPECT_NE(kept.find("<CodePageCharacter 819,E9><ExtendedCharacter 82>"), std::string::npos)
        << kept;
}

TEST(RtfDoubleByteText, NamesKeepWhatCanBeCarried) {
    struct Case {
        const char* text;
        const char* record;
        const char* expected;
    } cases[] = {
        {"\\ansicpg932{\\stylesheet{\\s1 \\'8c\\'a9x 1;}}", "NamedFormatDefinition",
         "<NamedFormatDefinition x 1,0,<NamedFormatOffCodes>>"},
        // A face name that loses every character takes its alternative name.
        {"\\ansicpg932{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72{\\*\\falt MS Mincho};}"
         "{\\f1\\fcharset0 @\\'82\\'6c Western;}}",
         "FontTable", "<FontTable 2,3,00,0,MS Mincho,00,1,@ Western,00>"},
        {"\\ansicpg932{\\info{\\author \\'96\\'be Sato}}", "DocumentSummary",
         "<DocumentSummary , Sato,,,,,,,doc.rtf,,,,,,,,,,,>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, 12) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::FirstRecord(out.all, c.record), c.expected) << c.text;
    }
}

// 8-bit text in the code page the document declares (\ansicpgN) or the current font's charset
// names (\fcharsetN, which wins): each letter arrives as itself in a code page of the
// runtime's table, and one that no page there holds is left out with the warning, never
// written as the Windows character of the same byte.
TEST(RtfDeclaredCodePages, LettersArriveAsThemselvesOrAreLeftOut) {
    const std::string central = "{\\fonttbl{\\f0\\fcharset238 Arial;}{\\f1\\fcharset0 Arial;}}";
    struct Case {
        std::string text;
        const char* body;
        int result;
    } cases[] = {
        // Polish through the document's page, and through a font's charset.
        {"\\ansicpg1250 Za\\'bf\\'f3\\'b3",
         "Za<CodePageCharacter 8592,BF>z<CodePageCharacter "
         "819,F3><ExtendedCharacter A2><CodePageCharacter "
         "8592,B3>l",
         0},
        {central + "\\f0 \\'9c\\'b9", "<CodePageCharacter 8592,B6>s<CodePageCharacter 8592,B1>a",
         0},
        // A font of the Windows charset keeps its own page in a Central European document.
        {"\\ansicpg1250" + central + "\\f1 \\'bf",
         "<CodePageCharacter 819,BF><ExtendedCharacter "
         "A8>",
         0},
        // Typographic signs of a declared page that the Windows set also holds.
        {"\\ansicpg1250 \\'84x\\'93", "<CodePageCharacter 819,84>,x<CodePageCharacter 819,93>\"",
         0},
        // Raw bytes are read the same way.
        {"\\ansicpg1250 \xb9", "<CodePageCharacter 8592,B1>a", 0},
        // Plain Greek letters travel in the Symbol font; an accented one has no page.
        {"\\ansicpg1253 \\'e1\\'dc", "<CodePageCharacter 9998,61><ExtendedCharacter E0>", 12},
        // Turkish: s with cedilla in Latin-2, g with breve in the runtime's own small page.
        {"\\ansicpg1254 \\'fe\\'f0", "<CodePageCharacter 8592,BA>s<CodePageCharacter 9997,02>g", 0},
        // Cyrillic has none: left out, the signs around it kept.
        {"\\ansicpg1251 \\'ab\\'cf\\'f0\\'e8\\'bb",
         "<CodePageCharacter 819,AB><ExtendedCharacter "
         "AE><CodePageCharacter 819,BB><ExtendedCharacter "
         "AF>",
         12},
        // A \uN and its stand-in stay one character.
        {"\\ansicpg1250 \\u380\\'bfa", "<CodePageCharacter 8592,BF>za", 0},
        // The named quotation mark is the same character whatever the page.
        {"\\ansicpg1251 \\lquote", "<CodePageCharacter 819,91>`", 0},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, c.result) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        // The text, behind the font records of the cases that have them.
        const std::string body = rtftest::WithoutFirstFont(out.body);
        const std::string expected = c.body;
        EXPECT_EQ(body.substr(body.size() - std::min(body.size(), expected.size())), expected)
            << c.text << ": " << body;
    }
}

TEST(RtfDeclaredCodePages, NamesAreDecodedInTheirPage) {
    struct Case {
        const char* text;
        const char* record;
        const char* expected;
    } cases[] = {
        {"\\ansicpg1250{\\stylesheet{\\s1 Nag\\'b3\\'f3wek 1;}}", "NamedFormatDefinition",
         "<NamedFormatDefinition Nag<CodePageCharacter 8592,B3>l<CodePageCharacter "
         "819,F3><ExtendedCharacter A2>wek 1,0,<NamedFormatOffCodes>>"},
        {"{\\fonttbl{\\f0\\fcharset238 \\'8ailenka;}}", "FontTable",
         "<FontTable 1,3,00,0,<CodePageCharacter 819,8A>Silenka,00>"},
        {"\\ansicpg1250{\\info{\\title \\'bf\\'f3\\'b3w}}", "DocumentSummary",
         "<DocumentSummary ,,,,,<CodePageCharacter 8592,BF>z<CodePageCharacter 819,F3><Extended"
         "Character A2><CodePageCharacter 8592,B3>lw,,,<CodePageCharacter 8592,BF>z<CodePage"
         "Character 819,F3><ExtendedCharacter A2><CodePageCharacter 8592,B3>lw,,,,,,,,,,,>"},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text);
        EXPECT_EQ(out.result, 0) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::FirstRecord(out.all, c.record), c.expected) << c.text;
    }
}
