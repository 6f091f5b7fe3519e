// Fields, bookmarks and the page-number, date and time characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rtf_test_support.h"
#include "test_filter.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;
using rtftest::Count;
using rtftest::FirstRecord;

// Both arguments go into the RTF unescaped, so callers escape for two levels: `\\\\*` in the C++
// source is `\\*` in RTF and reaches the instruction as `\*`. Braces must balance, and a result
// may itself be a whole field, which is how the nested cases are built.
std::string Field(const std::string& instruction, const std::string& result) {
    return "{\\field{\\*\\fldinst " + instruction + "}{\\fldrslt " + result + "}}";
}

// DateTime's picture: the characters given, then zeros to thirty.
std::string Picture(const std::string& characters) {
    // For "%1/%2/4" this gives 25,31,2F,25,32,2F,34 and then 23 times 00. Characters past the
    // thirtieth would be left out.
    std::string out = "<DateTime ";
    char hex[4];
    for (size_t i = 0; i < 30; ++i) {
        // The cast keeps bytes above 7F positive; sign-extended they would print as eight digits
        // and be cut to fit the buffer.
        int c = i < characters.size() ? static_cast<unsigned char>(characters[i]) : 0;
        std::snprintf(hex, sizeof hex, "%02X", c);
        // One side must be a std::string, as two char pointers cannot be added.
        out += (i == 0 ? "" : ",") + std::string(hex);
    }
    return out + ">";
}

// The date pictures show the mapping: dd gives %1 where d gives 1, MM gives %2 where MMMM gives 3,
// and yyyy gives 4 where yy gives 5. So "dddd d MMMM yy" becomes "6 1 3 5". A PAGE field gets a
// PageNumberStart in front only when it has a format switch.
TEST(RtfFields, InstructionsTheReaderKnows) {
    // Both members own their text because Field and Picture return temporaries; a plain pointer
    // would dangle once the table is built.
    struct Case {
        std::string text;
        std::string body;
    } cases[] = {
        {Field("PAGE", "3"), "<PageNumber>"},
        {Field("PAGE \\\\* roman", "iv"), "<PageNumberStart 0,0,128,1,4><PageNumber>"},
        {Field("PAGE \\\\* ROMAN", "IV"), "<PageNumberStart 0,0,128,1,5><PageNumber>"},
        {Field("PAGE \\\\* alphabetic", "c"), "<PageNumberStart 0,0,0,1,2><PageNumber>"},
        {Field("PAGE \\\\* MERGEFORMAT", "3"), "<PageNumberStart 0,0,0,1,0><PageNumber>"},
        {Field(" NUMPAGES ", "9"), "<PageCount>"},
        {Field("DATE \\\\@ \"dd/MM/yyyy\"", "01/02/2003"), Picture("%1/%2/4")},
        {Field("DATE \\\\@ \"dddd d MMMM yy\"", "x"), Picture("6 1 3 5")},
        {Field("TIME \\\\@ \"HH:mm\"", "x"), Picture("%7:%9")},
        {Field("TIME \\\\@ \"h:mm AM/PM\"", "x"), Picture("8:%9 0")},
        {Field("TIME", "10:30"), Picture("8:9 0")},
        {Field("DATE", "today"), Picture("2/1/5")},
        {Field("SYMBOL 45", "-"), "-"},
        {Field("SYMBOL 189 \\\\f \"Symbol\"", "x"), "<ExtendedCharacter B3>"},
        {Field("SYMBOL 226", "x"), "<CodePageCharacter 819,AE>r"},
        {Field("SYMBOL 65", "x"), "<CodePageCharacter 9998,41>_"},
        // The bullet as PVX19T's ANSI variants write it, with an empty result.
        {Field("SYMBOL 183 \\\\f \"Symbol\"", ""),
         "<CodePageCharacter 9998,B7><ControlCharacter 07>"},
        {Field("SYMBOL 61623 \\\\f \"Symbol\"", "x"),
         "<CodePageCharacter 9998,B7><ControlCharacter 07>"},
        {Field("PAGEREF _Toc1 \\\\h", "12"), "<CrossReference 00,0,_Toc1,12>"},
        {Field("PAGEREF _Toc1", "x"), "<CrossReference 00,0,_Toc1,?>"},
        {Field("REF Intro \\\\h", "x"), "<ReferenceField Intro>"},
        {Field("TOC \\\\o \"1-3\"", "Contents\\par"),
         "<GeneratedTextBegin 0,1>Contents<HardReturn><GeneratedTextEnd>"},
        {Field("INDEX \\\\e \"\t\"", "Entries"),
         "<GeneratedTextBegin 1,1>Entries<GeneratedTextEnd>"},
        // Instruction words in groups of their own, with formatting around them.
        {"{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0  PAGE }}{\\fldrslt 1}}",
         "<PageNumber>"},
        // Groups that open and close before the word (AbiWord's list tags).
        {"{\\field{\\*\\fldinst {\\f0\\fs24{\\*\\listtag0} PAGE }}}", "<PageNumber>"},
        {"{\\field{\\*\\fldinst {\\b}{\\i} NUMPAGES }{\\fldrslt 9}}", "<PageCount>"},
    };
    // The x added after the field shows that reading goes on behind it. The comparison is exact,
    // so a field result that leaked into the output would fail the case too.
    for (const Case& c : cases)
        EXPECT_EQ(CleanBody(c.text + "x"), c.body + "x") << c.text;
}

TEST(RtfFields, OtherFieldsKeepTheirResult) {
    EXPECT_EQ(CleanBody(Field("HYPERLINK \"http://example.com\"", "the {\\b link}") + " after"),
              "the <BoldOn>link<BoldOff> after");
    // A keyword between \field and the instruction does no harm. Each escaped byte of the result
    // gives two records: \'ab becomes CodePageCharacter 819,AB followed by ExtendedCharacter AE.
    EXPECT_EQ(
        CleanBody("{\\field\\flddirty{\\*\\fldinst MERGEFIELD Name}{\\fldrslt \\'abName\\'bb}}"),
        "<CodePageCharacter 819,AB><ExtendedCharacter AE>Name"
        "<CodePageCharacter 819,BB><ExtendedCharacter AF>");
    // A field in the result of another, as tables of contents hold them.
    std::string toc = CleanBody(
        Field("TOC", Field("HYPERLINK \\\\l \"_Toc1\"", "Intro " + Field("PAGEREF _Toc1", "4"))));
    // Three levels deep, the hyperlink leaves only its text, the page reference takes the 4 from
    // its own result, and the generated text ends after both.
    EXPECT_EQ(toc, "<GeneratedTextBegin 0,1>Intro <CrossReference 00,0,_Toc1,4><GeneratedTextEnd>");
}

// An included file keeps the name the document gives it, found beside the document or not,
// and never a folder of the converting machine; nothing is read of it. The result the
// document shows stays as its text.
TEST(RtfFields, IncludedFilesKeepTheirNameAndTheirResult) {
    rtftest::Setup setup;
    setup.files = {{"part.txt", "INCLUDED"}};
    // Eight backslashes in the source are four in RTF, two in the instruction and one in the
    // expected name.
    const struct {
        std::string instruction;
        const char* body;
    } cases[] = {
        {"INCLUDETEXT \"part.txt\" \\\\* MERGEFORMAT", "<IncludeFile part.txt>old text"},
        {"INCLUDE missing.txt", "<IncludeFile missing.txt>old text"},
        {"INCLUDETEXT \"My part.txt\"", "<IncludeFile My part.txt>old text"},
        // Names outside the document's folder are kept as written, and not read either.
        {"INCLUDETEXT \"/etc/passwd\"", "<IncludeFile /etc/passwd>old text"},
        {"INCLUDETEXT \"..\\\\\\\\..\\\\\\\\secret.txt\"",
         "<IncludeFile ..\\..\\secret.txt>old text"},
        {"INCLUDETEXT \"C:\\\\\\\\docs\\\\\\\\part.txt\"",
         "<IncludeFile C:\\docs\\part.txt>old text"},
    };
    for (const auto& c : cases) {
        // The group inside the result checks that its braces vanish and the text on both sides of
        // them is joined.
        auto out = ConvertText(Field(c.instruction, "{old} text"), setup);
        EXPECT_EQ(out.result, 0) << c.instruction;
        EXPECT_EQ(rtftest::WithoutFirstFont(out.body), c.body) << c.instruction;
        // Neither the instructions nor the result contain this word in capitals, so a match could
        // only come from the contents of part.txt.
        EXPECT_EQ(out.bytes.find("INCLUDED"), std::string::npos) << c.instruction;
    }
    EXPECT_EQ(rtftest::PlainText(
                  ConvertText("Before " + Field("INCLUDETEXT x.txt", "old text") + " after")),
              "Before old text after");
}

TEST(RtfFields, PicturesNamedByTheDocumentAreReadOnlyBesideIt) {
    testfilter::TempDir outside;
    const std::string secret = "SECRET-CONTENT";
    // The file really exists, so the case with its full path cannot pass just because there was
    // nothing to open.
    testfilter::WriteFile(outside.File("secret.bin"), secret);
    rtftest::Setup setup;
    setup.options = {"/CDC", "/GRER"};  // named pictures go into the stream with their bytes
    setup.files = {{"pic.bin", "PICTURE"}};
    // Picture bytes stand in the stream as upper-case hex digits, so contents are searched for in
    // that form: "PICTURE" is 50494354555245.
    auto hex = [](const std::string& s) {
        std::string out;
        char two[3];
        for (unsigned char c : s) {
            std::snprintf(two, sizeof two, "%02X", c);
            out += two;
        }
        return out;
    };
    // The strings are spelled out as std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& name : {std::string("/etc/passwd"), outside.File("secret.bin"),
                                    std::string("../") + "secret.bin"}) {
        auto out = ConvertText(Field("INCLUDEPICTURE \"" + name + "\"", "kept"), setup);
        EXPECT_EQ(out.result, 0) << name;
        EXPECT_EQ(out.bytes.find("PictureFileData"), std::string::npos);
        EXPECT_EQ(out.bytes.find(hex(secret)), std::string::npos) << name;
        EXPECT_EQ(out.bytes.find(hex("root:")), std::string::npos) << name;
        // Not read, so the field's result stands in its place.
        EXPECT_NE(rtftest::PlainText(out).find("kept"), std::string::npos) << name;
    }
    // The counterpart to the loop: with the same options a picture beside the document does
    // arrive, so the absences above are not due to the setup. Its bytes then replace the field's
    // result.
    auto beside = ConvertText(Field("INCLUDEPICTURE \"pic.bin\"", "kept"), setup);
    EXPECT_NE(beside.bytes.find(hex("PICTURE")), std::string::npos);
    EXPECT_EQ(rtftest::PlainText(beside).find("kept"), std::string::npos);
}

TEST(RtfBookmarks, StartsEndsAndPublicBookmarks) {
    EXPECT_EQ(CleanBody("{\\*\\bkmkstart Intro}Text{\\*\\bkmkend Intro}"),
              "<CrossReference 01,0,Intro,1>Text<CrossReference 02,0,Intro,1>");
    // An accented letter in a name puts its own records inside the CrossReference record.
    EXPECT_EQ(CleanBody("{\\*\\bkmkstart Caf\\'e9}x"),
              "<CrossReference 01,0,Caf<CodePageCharacter 819,E9><ExtendedCharacter 82>,1>x");
    // Braces within a name are dropped and its pieces joined, while \bkmkpub suppresses the whole
    // bookmark, name included.
    EXPECT_EQ(CleanBody("{\\*\\bkmkstart a{b}c}x"), "<CrossReference 01,0,abc,1>x");
    EXPECT_EQ(CleanBody("{\\*\\bkmkstart \\bkmkpub Pub}x"), "x");
}

// The date and time characters give the same pictures as DATE and TIME fields without a switch.
TEST(RtfFields, PageNumberDateAndTimeCharacters) {
    EXPECT_EQ(CleanBody("\\chpgn x"), "<PageNumber>x");
    EXPECT_EQ(CleanBody("\\chdate x"), Picture("2/1/5") + "x");
    EXPECT_EQ(CleanBody("\\chtime x"), Picture("8:9 0") + "x");
}

TEST(RtfFields, BrokenAndDeepFields) {
    std::string deep;
    // Each round leaves two groups open, the field and its result, so 5000 rounds need the 10000
    // closing braces of the second case. Change both numbers together.
    for (int i = 0; i < 5000; ++i)
        deep += "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt ";
    deep += "core";
    const struct {
        std::string text;
        int result;  // 5 where the input ends with groups open
    } cases[] = {
        {deep, 5},
        {deep + std::string(10000, '}') + "after", 0},
        {"{\\field{\\*\\fldinst PAGE}}after", 0},
        {"{\\field{\\*\\fldinst DATE \\\\@ \"" + std::string(100, 'd') + "\"}}after", 0},
        {"{\\field{\\*\\fldinst PAGEREF", 5},
        {"{\\field{\\*\\fldinst INCLUDEPICTURE \"" + std::string(500, 'n') + "\"}}after", 0},
        {"{\\field{\\*\\fldinst SYMBOL 99999999}}after", 0},
        {"{\\field{\\*\\fldinst TOC}{\\fldrslt {\\field{\\*\\fldinst INDEX}{\\fldrslt x}}}}after",
         0},
        // Escaped braces in a page field's switches open and close no group.
        {"{\\field{\\*\\fldinst \\} PAGE \\{ }}after", 0},
    };
    for (const auto& c : cases) {
        const std::string& text = c.text;
        auto out = ConvertText(text);
        // Messages show only the first 60 characters, since the deep case runs to about 205,000.
        EXPECT_EQ(out.result, c.result) << text.substr(0, 60);
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(out.problems.empty()) << text.substr(0, 60) << ": " << out.problems.front();
        // The begin record carries arguments, so it is counted without its closing bracket.
        EXPECT_EQ(Count(out.body, "<GeneratedTextBegin"), Count(out.body, "<GeneratedTextEnd>"));
    }
    // The loop checks results and balance but not text; this makes sure a field without a result
    // does not swallow what follows.
    EXPECT_NE(rtftest::PlainText(ConvertText("{\\field{\\*\\fldinst PAGE}}after")).find("after"),
              std::string::npos);
}

}  // namespace
