// The style sheet, styled ranges and the document information.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

// Puts a source record ahead of the test's own records, converts the joined bytes and returns what
// Body cuts from the RTF, so the expected strings state that part alone. The version picks the
// output variant and is "2" unless a test names another.
std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// A style definition: its name and number, its codes and the codes that undo them.
Stream& Style(Stream& s, const std::string& name, int number, const std::string& codes,
              const std::string& off_codes = "") {
    // The codes are whole records nested in the definition's body, so the body is joined by hand
    // and passed to Raw. \x1F parts the name, the number and the codes. The NamedFormatOffCodes
    // record then divides the codes that set the style from those that undo it, and it stands
    // there even when off_codes is empty.
    return s.Raw(NamedFormatDefinition, name + "\x1F" + std::to_string(number) + "\x1F" + codes +
                                            Stream::Record(NamedFormatOffCodes) + off_codes);
}

// Normal opens the sheet without an \s number, and the defined styles count from \s2. Each entry
// must bring its own \r\n, because the brace that closes the sheet follows the last one directly.
std::string StyleSheet(const std::string& entries) {
    return "{\\stylesheet {\\snext0 Normal;}\r\n" + entries + "}";
}

TEST(RtfWriterStyles, TheStyleSheetStatesWhatEachStyleCarries) {
    // The size 320 becomes \fs32, since \fs counts half points and the text is 16 points high. The
    // indent from 1800 to 2520 leaves its difference as \li720, and the step from 2520 to 3240
    // likewise gives \fi720. \tqr and \tldot stand ahead of \tx1440 because RTF applies them to
    // the next tab stop.
    struct Case {
        const char* name;
        std::string codes;
        std::string entry;
    } cases[] = {
        {"centred", Stream::Record(JustifyCenter), "{\\s2 \\qc \\sbasedon0 \\snext2 S;}\r\n"},
        {"line spacing in half lines", Stream::Record(LineSpacing, {"0", "2", "0"}),
         "{\\s2 \\sl240 \\sbasedon0 \\snext2 S;}\r\n"},
        {"flush right", Stream::Record(FlushRightBegin, {"10", "72", "13"}),
         "{\\s2 \\qr \\sbasedon0 \\snext2 S;}\r\n"},
        {"bold in a font and size",
         Stream::Record(FontChange, {"10", "0", "7", "0", "320", "Arial"}) + Stream::Record(BoldOn),
         "{\\s2 \\fs32 \\f0 \\b \\sbasedon0 \\snext2 S;}\r\n"},
        {"italic, underlined, small capitals and a language",
         Stream::Record(ItalicOn) + Stream::Record(UnderlineOn) + Stream::Record(SmallCapsOn) +
             Stream::Record(Language, {"1031"}),
         "{\\s2 \\i \\ul \\scaps \\lang1031 \\sbasedon0 \\snext2 S;}\r\n"},
        {"a superscript at level 2", Stream::Record(SuperscriptOn),
         "{\\s2 \\super \\sbasedon0 \\snext2 S;}\r\n"},
        {"a hanging indent", Stream::Record(FirstLineIndent, {"18", "23", "2520", "3240"}),
         "{\\s2 \\li720 \\fi720 \\sbasedon0 \\snext2 S;}\r\n"},
        {"an indent", Stream::Record(Indent, {"13", "18", "1800", "2520"}),
         "{\\s2 \\li720 \\sbasedon0 \\snext2 S;}\r\n"},
        {"a ruler from the margin",
         Stream::Record(TabStopScale, {"00", "2", "720", "1440", "L", "R", "", "."}),
         "{\\s2 \\tx720 \\tqr \\tldot \\tx1440 \\sbasedon0 \\snext2 S;}\r\n"},
        {"space and blocks leave nothing",
         Stream::Record(SpaceBefore, {"240", "1"}) + Stream::Record(BlockProtect, {"1"}),
         "{\\s2 \\sbasedon0 \\snext2 S;}\r\n"},
        {"the codes that undo the style are not the style's", "",
         "{\\s2 \\sbasedon0 \\snext2 S;}\r\n"},
    };
    for (const auto& c : cases) {
        Stream s;
        // The style's own number 0 does not reach the output: the entry is \s2 because it is the
        // first definition. BoldOff goes in as an undo code for each case, so the expected entries
        // also show that codes behind NamedFormatOffCodes add nothing.
        Style(s, "S", 0, c.codes, Stream::Record(BoldOff)).Text("x");
        // The whole body is compared, so the text after the sheet must also stay free of a style:
        // a definition alone selects nothing.
        EXPECT_EQ(BodyOf(s), StyleSheet(c.entry) + "\\pard x") << c.name;
    }
}

// The numbers in the sheet follow the order of definition, not the numbers in the records: 1, 2, 7
// and 9 become \s2, \s3, \s4 and \s5.
TEST(RtfWriterStyles, StyleNamesAndNumbers) {
    Stream s;
    Style(s, "Heading", 1, Stream::Record(JustifyCenter));
    Style(s, "Body", 2, Stream::Record(LineSpacing, {"0", "2", "0"}));
    // A style without a name still gets an entry, named "_".
    Style(s, "", 7, "");
    // The name is cut after 19 characters, counted before the braces are escaped: "A {braced} name
    // lon" is 19 long, and its two backslashes come on top.
    Style(s, "A {braced} name longer than nineteen", 9, "");
    s.Text("x");
    EXPECT_EQ(BodyOf(s), StyleSheet("{\\s2 \\qc \\sbasedon0 \\snext2 Heading;}\r\n"
                                    "{\\s3 \\sl240 \\sbasedon0 \\snext3 Body;}\r\n"
                                    "{\\s4 \\sbasedon0 \\snext4 _;}\r\n"
                                    "{\\s5 \\sbasedon0 \\snext5 A \\{braced\\} name lon;}\r\n") +
                             "\\pard x");
}

// Characters of other code pages and glyphs of the control range in a style name and in an
// information text are written as the text writes them: a character the output set lacks as
// its Unicode number ahead of the replacement the set shows.
TEST(RtfWriterStyles, NamesKeepCharactersTheOutputSetLacks) {
    const std::string text = "N" + Stream::Record(CodePageCharacter, {"8592", "E8"}) + "c" +
                             Stream::Record(CodePageCharacter, {"9998", "61"}) +
                             Stream::Record(ExtendedCharacter, {"E0"}) +
                             Stream::Record(CodePageCharacter, {"819", "E9"}) +
                             Stream::Record(ExtendedCharacter, {"82"}) +
                             Stream::Record(ControlCharacter, {"07"}) + "!";
    const struct {
        const char* version;
        const char* written;
    } cases[] = {
        {"2", "N\\u269 c\\u945 a\\'e9\\'95!"},
        {"0", "N\\u269 c\\u945 a\\'e9\\'95!"},
        // The PC sets show the bullet as the bullet operator and the middle dot.
        {"1pa", "N\\u269 c\\u945 a\\'82\\'fa!"},
        {"1p", "N\\u269 c\\'e0\\'82\\'f9!"},
        {"2m", "N\\u269 c\\u945 a\\'8e\\'a5!"},
    };
    for (const auto& c : cases) {
        Stream s;
        Style(s, text, 1, "");
        // Eight separators leave fields 1 to 8 empty and put the text in field 9, which is written
        // as \title. One text thus runs through both the style names and the document information.
        s.Raw(DocumentSummary, std::string(8, '\x1F') + text + "\x1F").Text("x");
        const std::string body = BodyOf(s, c.version);
        // \snext2 stands directly before the name in the entry, and ";}" ends it, so the match
        // covers the complete name.
        EXPECT_NE(body.find("\\snext2 " + std::string(c.written) + ";}"), std::string::npos)
            << c.version << ": " << body;
        EXPECT_NE(body.find("{\\title " + std::string(c.written) + "}"), std::string::npos)
            << c.version << ": " << body;
    }
}

// A range opens with NamedFormatBegin, the style's codes and NamedFormatCodesEnd, and closes with
// the same shape around the undoing codes. "Body" is defined second and so selects \s3, "Heading"
// selects \s2, and the undefined "Unknown" leaves a bare \pard. \b may stand ahead of \pard
// because \pard resets paragraph properties only.
TEST(RtfWriterStyles, StyledRangesSelectTheirStyle) {
    Stream s;
    Style(s, "Heading", 1, Stream::Record(BoldOn), Stream::Record(BoldOff));
    Style(s, "Body", 2, "");
    s.Rec(NamedFormatBegin, {"Body", "2"})
        .Rec(NamedFormatCodesEnd)
        .Text("one")
        .Rec(NamedFormatEnd, {"Body", "2"})
        .Rec(NamedFormatCodesEnd)
        .Par()
        .Rec(NamedFormatBegin, {"Heading", "1"})
        .Rec(BoldOn)
        .Rec(NamedFormatCodesEnd)
        .Text("two")
        .Rec(NamedFormatEnd, {"Heading", "1"})
        .Rec(BoldOff)
        .Rec(NamedFormatCodesEnd)
        .Par()
        .Rec(NamedFormatBegin, {"Unknown", "9"})
        .Text("three");
    const std::string body = BodyOf(s);
    // The brace that closes the sheet is the one with \pard right behind it; the entries end in
    // ";}\r\n" and cannot match. Searching from end + 1 drops that brace.
    const size_t end = body.find("}\\pard ");
    ASSERT_NE(end, std::string::npos) << body;
    EXPECT_EQ(body.substr(end + 1),
              "\\pard \\s3 one\\par \r\n\\b \\pard \\s2 two\\plain \\par \r\n\\pard three");
}

// A styled paragraph of nothing but characters the output set lacks (written as \uN) is no
// empty paragraph: nothing resets its style between its text and its end, wherever the
// style's end stands.
TEST(RtfWriterStyles, AParagraphOfNamedCharactersKeepsItsStyle) {
    const std::string greek = Stream()
                                  .Rec(CodePageCharacter, {"9998", "41"})
                                  .Rec(ExtendedCharacter, {"E0"})
                                  .Rec(CodePageCharacter, {"9998", "57"})
                                  .Rec(ExtendedCharacter, {"EA"})
                                  .bytes();
    // end_first puts the end of the style before the paragraph end or after it. Both orders must
    // leave the paragraph its style.
    for (const auto& [version, end_first] :
         {std::pair{"", true}, std::pair{"", false}, std::pair{"2", true}}) {
        Stream s;
        Style(s, "Heading", 1, Stream::Record(BoldOn), Stream::Record(BoldOff));
        s.Rec(NamedFormatBegin, {"Heading", "1"}).Rec(BoldOn).Rec(NamedFormatCodesEnd);
        s.Text(greek);
        if (!end_first) s.Par();
        s.Rec(NamedFormatEnd, {"Heading", "1"}).Rec(BoldOff).Rec(NamedFormatCodesEnd);
        if (end_first) s.Par();
        s.Text("after").Par();
        const std::string body = BodyOf(s, version);
        const size_t text = body.find("\\u913 ");
        ASSERT_NE(text, std::string::npos) << body;
        // The sheet contains "\s2 " as well, so the search runs backwards from the text to reach
        // the selection nearest to it.
        const size_t style = body.rfind("\\s2 ", text);
        ASSERT_NE(style, std::string::npos) << body;
        // The blank in "\par " matters: without it the search would also stop at a \pard, and the
        // reset this test looks for would be cut off unseen.
        const std::string paragraph = body.substr(style, body.find("\\par ", text) - style);
        EXPECT_EQ(paragraph.find("\\pard"), std::string::npos)
            << version << " " << end_first << ": " << paragraph;
    }
}

// The sheet takes the first 100 definitions, S0 to S99, and drops the other 20. Style i gets the
// number i + 2, so S99 is \s101.
TEST(RtfWriterStyles, AStyleSheetOfMoreThanAHundredStyles) {
    Stream s;
    for (int i = 0; i < 120; ++i)
        Style(s, "S" + std::to_string(i), i, Stream::Record(BoldOn));
    s.Rec(NamedFormatBegin, {"S99", "99"}).Text("x");
    const std::string body = BodyOf(s);
    // The closing brace right after the entry of S99 proves that it is the last one.
    EXPECT_NE(body.find("{\\s101 \\b \\sbasedon0 \\snext101 S99;}\r\n}"), std::string::npos)
        << body;
    // The search is case-sensitive, so the control word \s100, which belongs to S98, does not
    // match.
    EXPECT_EQ(body.find("S100"), std::string::npos);
    EXPECT_NE(body.find("\\pard \\s101 x"), std::string::npos) << body;
}

TEST(RtfWriterInfo, DocumentInformation) {
    // Ends each value with a separator, the last one too. A field's place is therefore the number
    // of separators before it plus one.
    auto fields = [](std::initializer_list<std::string_view> values) {
        std::string body;
        for (std::string_view v : values) {
            body += v;
            body += '\x1F';
        }
        return body;
    };
    // Two fields and 12 separators put the "3" in field 15, the page count; fields 16 and 17 hold
    // characters and words. An empty field 16 that has its separator is written as \nofchars0,
    // while an absent one is left out. The last case ends in a "0" without a separator, and it
    // leaves no word. 4294967295 is the largest value of 32 unsigned bits and must come through
    // whole.
    struct Case {
        const char* name;
        std::string record;
        std::string info;
    } cases[] = {
        {"subject, author and pages", fields({"Plan", "Ann"}) + std::string(12, '\x1F') + "3\x1F",
         "{\\info {\\subject Plan}{\\author Ann}{\\nofpages3 }}"},
        {"an empty character count", fields({"Plan"}) + std::string(13, '\x1F') + "3\x1F\x1F",
         "{\\info {\\subject Plan}{\\nofpages3 }{\\nofchars0 }}"},
        {"RTF's own bytes in a text", fields({"a{b}"}), "{\\info {\\subject a\\{b\\}}}"},
        {"characters of other code pages",
         Stream::Record(CodePageCharacter, {"819", "E9"}) +
             Stream::Record(ExtendedCharacter, {"82"}) + "t\x1F",
         "{\\info {\\subject \\'e9t}}"},
        {"blanks around a text", fields({"  spaced  "}), "{\\info {\\subject spaced}}"},
        {"the title of field 9", fields({"", "", "", "", "", "", "", "", "Report"}),
         "{\\info {\\title Report}}"},
        {"the title of field 6 before the file name of field 9",
         fields({"", "", "", "", "", "Report", "", "", "report.rtf"}), "{\\info {\\title Report}}"},
        {"counts of ten digits",
         std::string(14, '\x1F') + "1\x1F" + "4294967295\x1F" + "7\x1F" + "0",
         "{\\info {\\nofpages1 }{\\nofchars4294967295 }{\\nofwords7 }}"},
    };
    for (const auto& c : cases) {
        Stream s;
        s.Raw(DocumentSummary, c.record).Text("x");
        // No style is defined here, so the body has no sheet and the information group comes
        // first.
        EXPECT_EQ(BodyOf(s), c.info + "\\pard x") << c.name;
    }
}

}  // namespace
