// The body the Tarnly Pro writer makes of the records and text of a stream: escapes, "@" at
// the start of lines, line ends, characters, toggles and tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "test_files.h"
#include "writer_support.h"

namespace {

namespace c = pvx::codes;
using tnywtest::Begin;
using tnywtest::Stream;
using tnywtest::Write;

// The label is printed when a check fails; it is what tells the rows of one table apart.
struct BodyCase {
    const char* what;
    std::string stream;
    std::string body;
};

// Each row gets a run and a directory of its own, and a failed row does not stop the rest. Bodies
// are compared byte for byte without the closing CR LF ">", so a row that ends in a paragraph end
// still shows both of its CR LF pairs.
void ExpectBodies(const std::vector<BodyCase>& cases) {
    for (const BodyCase& k : cases) {
        tnywtest::Written w = Write(k.stream);
        EXPECT_EQ(w.result, 0) << k.what;
        EXPECT_EQ(w.body, k.body) << k.what;
    }
}

std::string Hex(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a plain char above 7F could be negative and index in front of the digits. E9
    // gives 14 and 9, hence "E9".
    for (unsigned char ch : text) {
        out += kDigits[ch >> 4];
        out += kDigits[ch & 15];
    }
    return out;
}

// A DateTime record with the picture as hex parameters and the 0 that ends it.
Stream Date(Stream s, const std::string& picture) {
    // Each character becomes two hex digits and the 1F separator: "2/1/5" turns into 32, 2F, 31,
    // 2F, 35 and the closing 00. Raw takes the body with its separators already in place, which
    // suits a picture of any length. The stream comes by value and goes back, so calls can be
    // chained on it.
    std::string body;
    for (unsigned char ch : picture)
        body += Hex(std::string(1, static_cast<char>(ch))) + "\x1f";
    body += "00\x1f";
    s.Raw(c::DateTime, body);
    return s;
}

// "<" is doubled, ">" becomes "<;>" and "[" becomes "<[>", while "]" and an "@" in mid-line stay.
// An "@" that comes first in a line is doubled once, so "@@a" gives three; a toggle or tab before
// it does not change that, and a fresh line after a soft return or a split counts as a start.
// Inside a contents entry "@" stays single and "<" has another form. The literals with "\x1e" and
// "\x01" are broken before "b", which would otherwise be read as a further hex digit.
TEST(TarnlyWriterText, EscapesAndTheAtSignsThatWouldBeginALine) {
    // 401 characters are what one line holds before the split, which puts the "@" first on the
    // next line.
    const std::string a401(401, 'a');
    ExpectBodies({
        {"in a paragraph", Begin().Text("Xa<b>c@d [x]").Par().bytes(), "Xa<<b<;>c@d <[>x]\r\n\r\n"},
        {"at the start", Begin().Text("@home").Par().bytes(), "@@home\r\n\r\n"},
        {"after a character", Begin().Text("@@a").Par().bytes(), "@@@a\r\n\r\n"},
        {"after a toggle", Begin().Rec(c::BoldOn).Text("@x").Rec(c::BoldOff).Par().bytes(),
         "<+!>@@x<-!>\r\n\r\n"},
        {"after a tab", Begin().Rec(c::AdvanceToNextStop).Text("@t").Par().bytes(),
         "\t@@t\r\n\r\n"},
        {"after a soft line end", Begin().Text("word").Rec(c::SoftReturn).Text("@x").Par().bytes(),
         "word \r\n@@x\r\n\r\n"},
        {"after the split of a long line", Begin().Text(a401 + "@x").Par().bytes(),
         a401 + "\r\n@@x\r\n\r\n"},
        {"inside a contents entry",
         Begin().Rec(c::MarkedTextBegin, {"00", "@a<b"}).Rec(c::MarkedTextEnd, {"00"}).bytes(),
         "<:X11,-32768;TOC 1 \"@a<*\\>b\">"},
        {"a frame byte no record reads",
         Begin()
             .Text("a\x1e"
                   "b")
             .Par()
             .bytes(),
         "ab\r\n\r\n"},
        {"control bytes",
         Begin()
             .Text("a\x01"
                   "b")
             .Par()
             .bytes(),
         "a_b\r\n\r\n"},
    });
}

// A paragraph end is two CR LF pairs and an empty paragraph adds one more. A soft return leaves a
// blank before its CR LF unless a hyphen or soft hyphen precedes it, and vanishes when its
// parameter is "1" or no text of the paragraph has come yet. The paragraph end right after a
// LineBreak is swallowed. A column or page break in mid-paragraph ends the paragraph, but the
// column tag goes in front of the text before the break and the page tag in front of the text
// after it.
TEST(TarnlyWriterText, LineEndsAndTheSplitOfLongLines) {
    const std::string a450(450, 'a');
    // Two short of the limit, so that the next item crosses it. The limit counts written
    // characters and the split never falls inside an item: 399 and the four of "<+!>" make 403
    // before the line ends, and 399 with one "<<" make exactly 401, which leaves the second "<<"
    // for the next line.
    const std::string a399(399, 'a');
    const std::string b60(60, 'b');
    ExpectBodies({
        {"soft return after a word",
         Begin().Text("word").Rec(c::SoftReturn).Text("next").Par().bytes(),
         "word \r\nnext\r\n\r\n"},
        {"after a hyphen", Begin().Text("word-").Rec(c::SoftReturn).Text("next").Par().bytes(),
         "word-\r\nnext\r\n\r\n"},
        {"after a soft hyphen",
         Begin().Text("word").Rec(c::SoftHyphen).Rec(c::SoftReturn).Text("next").Par().bytes(),
         "word\r\nnext\r\n\r\n"},
        {"soft return that asks for no blank",
         Begin().Text("a").Rec(c::SoftReturn, {"1"}).Text("b").Par().bytes(), "ab\r\n\r\n"},
        // Alone in front of the text it would end the paragraph before.
        {"soft return before any text",
         Begin().Text("a").Par().Rec(c::SoftReturn).Text("b").Par().bytes(), "a\r\n\r\nb\r\n\r\n"},
        {"450 characters", Begin().Text(a450).Par().bytes(),
         std::string(401, 'a') + "\r\n" + std::string(49, 'a') + "\r\n\r\n"},
        {"a toggle across the limit",
         Begin().Text(a399).Rec(c::BoldOn).Text(b60).Rec(c::BoldOff).Par().bytes(),
         a399 + "<+!>\r\n" + b60 + "<-!>\r\n\r\n"},
        {"an escape across the limit", Begin().Text(a399 + "<<" + b60).Par().bytes(),
         a399 + "<<\r\n<<" + b60 + "\r\n\r\n"},
        {"a space-before line", Begin().Text("a").Rec(c::HardReturn, {"1"}).Text("b").Par().bytes(),
         "ab\r\n\r\n"},
        {"empty paragraph", Begin().Text("a").Par().Par().Text("b").Par().bytes(),
         "a\r\n\r\n\r\nb\r\n\r\n"},
        {"line break", Begin().Text("a").Rec(c::LineBreak).Par().Text("b").Par().bytes(),
         "a<**>b\r\n\r\n"},
        {"column break", Begin().Text("a").Rec(c::ColumnBreak).Text("b").Par().bytes(),
         "<:c>a\r\n\r\nb\r\n\r\n"},
        {"page break", Begin().Text("a").Par().Rec(c::HardPageBreak).Text("b").Par().bytes(),
         "a\r\n\r\n<:p >b\r\n\r\n"},
        {"two page breaks",
         Begin()
             .Text("a")
             .Par()
             .Rec(c::HardPageBreak)
             .Rec(c::HardPageBreak)
             .Text("b")
             .Par()
             .bytes(),
         "a\r\n\r\n<:p ><:p >b\r\n\r\n"},
        {"page break inside a paragraph",
         Begin().Text("a").Rec(c::HardPageBreak).Text("b").Par().bytes(),
         "a\r\n\r\n<:p >b\r\n\r\n"},
    });
}

TEST(TarnlyWriterText, CharacterRecords) {
    std::string translated;
    // The expected text for these two is built from the library's own translation, so the row
    // follows whatever the table makes of them.
    for (int ch : {0xE9, 0xFC}) {
        const int t = pvx::CodePageTranslate(437, 819, ch);
        if (t < 32) {
            translated += "_";
        } else if (t < 128) {
            translated += static_cast<char>(t);
        } else {
            // Both halves of the upper range land on 64 to 127, and the slash tells them apart:
            // 128 to 191 lose 64, 192 to 255 lose 128. In the rows below A9 is 169 - 64 = 105, "i"
            // after "/", and E9 is 233 - 128 = 105, "i" after a backslash. The hard space, A0,
            // gives 160 - 64 = 96, the grave accent.
            translated += t < 192 ? "</" : "<\\";
            translated += static_cast<char>(t < 192 ? t - 64 : t - 128);
            translated += ">";
        }
    }
    ExpectBodies({
        {"extended, code page 437", Begin().Rec(c::ExtendedCharacter, {"82", "81"}).Par().bytes(),
         "<\\i><\\|>\r\n\r\n"},
        {"extended E9 FC", Begin().Rec(c::ExtendedCharacter, {"E9", "FC"}).Par().bytes(),
         translated + "\r\n\r\n"},
        {"control character 09", Begin().Text("a").Rec(c::ControlCharacter, {"09"}).Par().bytes(),
         "a_\r\n\r\n"},
        {"code page 819",
         Begin()
             .Rec(c::CodePageCharacter, {"819", "E9"})
             .Rec(c::ExtendedCharacter, {"82"})
             .Rec(c::CodePageCharacter, {"819", "A9"})
             .Rec(c::ExtendedCharacter, {"63"})
             .Par()
             .bytes(),
         "<\\i></i>\r\n\r\n"},
        // Whatever the run's code page: "<" and ">" stay characters.
        {"code page character < and >",
         Begin()
             .Rec(c::CodePageCharacter, {"819", "3C"})
             .Text("<")
             .Rec(c::CodePageCharacter, {"819", "3E"})
             .Text(">x")
             .Par()
             .bytes(),
         "<<<;>x\r\n\r\n"},
        {"hard hyphen and hard space",
         Begin().Text("a").Rec(c::HardHyphen).Rec(c::HardSpace).Text("b").Par().bytes(),
         "a-</`>b\r\n\r\n"},
        {"page number", Begin().Rec(c::PageNumber).Par().bytes(), "<:P10,0,>\r\n\r\n"},
    });
}

// Switching on what is already on writes nothing. Toggles that are still on at a paragraph end are
// not closed there but written again at the start of the next paragraph, even when no text
// follows, as the last row shows. The underline tag depends on the mode set before UnderlineOn.
// The strike-out end tag repeats the "x" although StrikeoutOff carries no parameter, so the
// character has to be remembered from the start.
TEST(TarnlyWriterText, AttributeTogglesUnderlineAndStrikeOut) {
    ExpectBodies({
        {"bold twice",
         Begin().Rec(c::BoldOn).Rec(c::BoldOn).Text("b").Rec(c::BoldOff).Par().bytes(),
         "<+!>b<-!>\r\n\r\n"},
        {"bold across a paragraph end",
         Begin().Rec(c::BoldOn).Text("a").Par().Text("b").Rec(c::BoldOff).Par().bytes(),
         "<+!>a\r\n\r\n<+!>b<-!>\r\n\r\n"},
        {"underline modes",
         Begin()
             .Rec(c::UnderlineMode, {"2", "0"})
             .Rec(c::UnderlineOn)
             .Text("u")
             .Rec(c::UnderlineOff)
             .Rec(c::UnderlineMode, {"0", "2"})
             .Rec(c::UnderlineOn)
             .Text("v")
             .Rec(c::UnderlineOff)
             .Par()
             .bytes(),
         "<+$>u<-$><+#>v<-#>\r\n\r\n"},
        {"strike out", Begin().Rec(c::StrikeoutOn).Text("s").Rec(c::StrikeoutOff).Par().bytes(),
         "<+%>s<-%>\r\n\r\n"},
        {"strike out with a character",
         Begin().Rec(c::StrikeoutOn, {"x"}).Text("s").Rec(c::StrikeoutOff).Par().bytes(),
         "<:O+x>s<:O-x>\r\n\r\n"},
        {"italic, caps, super and subscript",
         Begin()
             .Rec(c::ItalicOn)
             .Rec(c::AllCapsOn)
             .Rec(c::SuperscriptOn)
             .Rec(c::SubscriptOn)
             .Text("i")
             .Par()
             .bytes(),
         "<+\"><++><+&><+'>i\r\n\r\n<+\"><++><+&><+'>"},
    });
}

// These tags lead the paragraph even when their record comes after text, as in the last row, so
// the front of a paragraph is not settled until its end is read. The indent's 1440 and 2160 lie
// 720 apart, which gives 720 in the second and third fields; a margin release of 720 brings the
// second, the first line's, back to 0. An indent after text leaves that field at 0 and writes a
// tab instead. Spacing is repeated for each paragraph, and single spacing writes no tag.
TEST(TarnlyWriterText, AlignmentSpacingAndIndentsGoInFrontOfTheParagraph) {
    ExpectBodies({
        {"left", Begin().Rec(c::JustifyLeft).Text("l").Par().bytes(), "<+@>l\r\n\r\n"},
        {"right", Begin().Rec(c::JustifyRight).Text("r").Par().bytes(), "<+A>r\r\n\r\n"},
        {"centre", Begin().Rec(c::JustifyCenter).Text("c").Par().bytes(), "<+B>c\r\n\r\n"},
        {"full", Begin().Rec(c::JustifyFull).Text("f").Par().bytes(), "<+C>f\r\n\r\n"},
        {"a centred line", Begin().Rec(c::CenterBegin, {"0", "40", "40"}).Text("c").Par().bytes(),
         "<+B>c\r\n\r\n"},
        {"a flush-right line",
         Begin().Rec(c::FlushRightBegin, {"10", "72", "72"}).Text("r").Par().bytes(),
         "<+A>r\r\n\r\n"},
        {"a decimal tab",
         Begin().Text("a").Rec(c::FlushRightBegin, {"46", "30", "30"}).Par().bytes(),
         "a\t\r\n\r\n"},
        {"a covered tab",
         Begin().Rec(c::AdvanceToNextStop, {"1"}).Rec(c::AdvanceToNextStop).Text("t").Par().bytes(),
         "\tt\r\n\r\n"},
        {"line height", Begin().Rec(c::LineHeight, {"300"}).Text("h").Par().bytes(),
         "<:S+300>h\r\n\r\n"},
        {"single spacing writes nothing",
         Begin().Rec(c::LineSpacing, {"0", "2", "0"}).Text("s").Par().bytes(), "s\r\n\r\n"},
        {"double spacing in twips",
         Begin().Rec(c::LineSpacing, {"2", "4", "480"}).Text("a").Par().Text("b").Par().bytes(),
         "<:S+480>a\r\n\r\n<:S+480>b\r\n\r\n"},
        {"an indent", Begin().Rec(c::Indent, {"10", "15", "1440", "2160"}).Text("x").Par().bytes(),
         "<:I0,720,720,0>x\r\n\r\n"},
        {"a hanging indent",
         Begin()
             .Rec(c::Indent, {"10", "15", "1440", "2160"})
             .Rec(c::MarginRelease, {"5", "720"})
             .Text("x")
             .Par()
             .bytes(),
         "<:I0,0,720,0>x\r\n\r\n"},
        {"a right indent", Begin().Rec(c::RightIndent, {"5", "720"}).Text("x").Par().bytes(),
         "<:I0,0,0,720>x\r\n\r\n"},
        {"an indent after text writes a tab",
         Begin().Text("a").Rec(c::Indent, {"10", "15", "1440", "2160"}).Text("b").Par().bytes(),
         "<:I0,0,720,0>a\tb\r\n\r\n"},
    });
}

// A font change before any text replaces the starting font without a trace; after text, the
// starting font is written out in front of that text too. A colour tag leaves size and name empty,
// and its end empties the colour fields as well. A date picture that matches no tag falls back to
// "<:Db>". Deleted text travels inside its record, unlike redlined text, which stands between two
// records.
TEST(TarnlyWriterText, FontsColoursDatesAndRevisionMarks) {
    // Kept as bytes to be joined between two streams; the second is a plain Stream(), because
    // Begin() has already supplied the opening records.
    const std::string fonts =
        Stream::Record(c::FontTable, {"2", "3", "00", "0", "Arial", "0", "1", "Courier", "0"});
    ExpectBodies({
        {"a font before any text",
         Begin().bytes() + fonts +
             Stream()
                 .Rec(c::FontChange, {"10", "0", "5", "1", "480", "Courier"})
                 .Text("b")
                 .Par()
                 .bytes(),
         "<:f480, Courier,,,>b\r\n\r\n"},
        {"a font after text",
         Begin().bytes() + fonts +
             Stream()
                 .Text("a")
                 .Rec(c::FontChange, {"10", "0", "5", "1", "480", "Courier"})
                 .Text("b")
                 .Par()
                 .bytes(),
         "<:f240, Arial,,,>a<:f480, Courier,,,>b\r\n\r\n"},
        {"a colour and its end",
         Begin()
             .Text("a")
             .Rec(c::ColorOn, {"12", "255", "0", "0"})
             .Text("r")
             .Rec(c::ColorOff)
             .Text("k")
             .Par()
             .bytes(),
         "a<:f, ,255,0,0>r<:f, ,,,>k\r\n\r\n"},
        {"a date", Date(Begin(), "2/1/5").Par().bytes(), "<:Da>\r\n\r\n"},
        {"the long date", Date(Begin(), "6, 3 1, 4").Par().bytes(), "<:Dd>\r\n\r\n"},
        {"the time", Date(Begin(), "8:9 0").Par().bytes(), "<:b>\r\n\r\n"},
        {"a picture of no tag", Date(Begin(), "1-2").Par().bytes(), "<:Db>\r\n\r\n"},
        {"revision marks", Begin().Rec(c::RedlineOn).Text("new").Rec(c::RedlineOff).Par().bytes(),
         "<:VS+>new<:VE+>\r\n\r\n"},
        {"deleted text", Begin().Text("a").Raw(c::DeletedText, "gone\x1f").Text("b").Par().bytes(),
         "a<:VS->gone<:VE->b\r\n\r\n"},
    });
}

// The level is the record's number plus one: "02" gives TOC 3. An entry's text comes from the
// record or from the text up to the end record, and in the second case it also stays in the body,
// with the tag behind it. Bookmark kind "01" opens, "02" closes, "03" does both and "00" writes
// nothing; "<" and ">" drop out of the name.
TEST(TarnlyWriterText, MarksAndBookmarks) {
    // Six more than an entry keeps: 64 remain, and the cut entry ends in " #".
    const std::string seventy(70, 'x');
    // The code page row needs Raw because its parameter has whole records nested in it. Its
    // literal is broken after "\x1f", since "C", "a" and "f" would all be read as hex digits.
    ExpectBodies({
        {"contents entry inside its record",
         Begin().Rec(c::MarkedTextBegin, {"02", "Intro"}).Rec(c::MarkedTextEnd, {"02"}).bytes(),
         "<:X11,-32768;TOC 3 \"Intro\">"},
        {"contents entry of the text after it",
         Begin()
             .Rec(c::MarkedTextBegin, {"02"})
             .Text("Intro")
             .Rec(c::MarkedTextEnd, {"02"})
             .Par()
             .bytes(),
         "Intro<:X11,-32768;TOC 3 \"Intro\">\r\n\r\n"},
        {"a long contents entry",
         Begin().Rec(c::MarkedTextBegin, {"00", seventy}).Rec(c::MarkedTextEnd, {"00"}).bytes(),
         "<:X11,-32768;TOC 1 \"" + std::string(64, 'x') + "\" #>"},
        {"an index entry of two texts",
         Begin()
             .Rec(c::MarkedTextBegin, {"20", "main", "sub"})
             .Rec(c::MarkedTextEnd, {"20"})
             .bytes(),
         "<:X8,-32768;Index \"main\" # \"sub\" #>"},
        {"letters of code page 819 in an entry",
         Begin()
             .Raw(c::MarkedTextBegin,
                  "02\x1f"
                  "Caf" +
                      Stream::Record(c::CodePageCharacter, {"819", "E9"}) +
                      Stream::Record(c::ExtendedCharacter, {"82"}) + "\x1f")
             .Rec(c::MarkedTextEnd, {"02"})
             .bytes(),
         "<:X11,-32768;TOC 3 \"Caf<\\i>\">"},
        {"bookmarks",
         Begin()
             .Rec(c::CrossReference, {"01", "1", "start"})
             .Text("t")
             .Rec(c::CrossReference, {"02", "1", "start"})
             .Rec(c::CrossReference, {"03", "1", "both"})
             .Rec(c::CrossReference, {"00", "1", "none"})
             .Rec(c::CrossReference, {"01", "1", "a<b>c"})
             .Par()
             .bytes(),
         "<:Zstart>t<:Z~start><:Zboth><:Z~both><:Zabc>\r\n\r\n"},
    });
}

// A style switch can only stand at the start of a paragraph, so a style that begins in
// mid-paragraph leaves just its bold toggle, and an empty paragraph gets no switch. In the first
// row the bold among the style's codes is still written as a toggle, while the font change there
// leaves no tag. The long name comes out as its first 13 characters.
TEST(TarnlyWriterText, StylesSwitchAtTheStartOfTheirParagraphs) {
    ExpectBodies({
        {"a style",
         Begin()
             .Rec(c::NamedFormatBegin, {"Heading", "1"})
             .Rec(c::BoldOn)
             .Rec(c::FontChange, {"10", "0", "5", "1", "480", "Courier"})
             .Rec(c::NamedFormatCodesEnd)
             .Text("Title")
             .Rec(c::NamedFormatEnd, {"Heading", "1"})
             .Rec(c::BoldOff)
             .Rec(c::NamedFormatCodesEnd)
             .Par()
             .bytes(),
         "@Heading@<+!>Title<-!>\r\n\r\n"},
        {"Body Text keeps its name",
         Begin()
             .Rec(c::NamedFormatBegin, {"Body Text", "0"})
             .Rec(c::NamedFormatCodesEnd)
             .Text("b")
             .Par()
             .bytes(),
         "@Body Text@b\r\n\r\n"},
        {"a long name is cut",
         Begin()
             .Rec(c::NamedFormatBegin, {"A rather long style name", "3"})
             .Rec(c::NamedFormatCodesEnd)
             .Text("x")
             .Par()
             .bytes(),
         "@A rather long@x\r\n\r\n"},
        {"a range inside a paragraph",
         Begin()
             .Text("a")
             .Rec(c::NamedFormatBegin, {"Emphasis", "2"})
             .Rec(c::BoldOn)
             .Text("b")
             .Par()
             .bytes(),
         "a<+!>b\r\n\r\n<+!>"},
        {"an empty styled paragraph writes no switch",
         Begin()
             .Rec(c::NamedFormatBegin, {"Heading", "1"})
             .Rec(c::NamedFormatCodesEnd)
             .Par()
             .Text("x")
             .Par()
             .bytes(),
         "\r\nx\r\n\r\n"},
    });
}

// A note's text follows its style switch, and an "@" there is doubled as at a line start, hence
// three in a row; only the note's first paragraph carries the switch. A header's place is chosen
// by the second parameter of HeaderFooterEnd, yet its tag stands before the text, so the text has
// to wait for the end record. The end also closes the last paragraph: "Head" needs no paragraph
// end of its own, and the row that has one gains an extra CR LF.
TEST(TarnlyWriterText, NotesAndHeadersStandInTheBody) {
    const std::string note = Stream::Record(c::FootnoteBegin, {"00", "00", "01"});
    ExpectBodies({
        {"a footnote",
         Begin().Text("A").bytes() + note +
             Stream().Text("@n").Rec(c::FootnoteEnd).Text(" b").Par().bytes(),
         "A<:F\r\n@Footnote@@@n\r\n>\r\n b\r\n\r\n"},
        {"a note of two paragraphs",
         Begin().Text("A").bytes() + note +
             Stream().Text("one").Par().Text("two").Rec(c::FootnoteEnd).Par().bytes(),
         "A<:F\r\n@Footnote@one\r\n\r\ntwo\r\n>\r\n\r\n"},
        {"an end without its note is passed over",
         Begin().Text("a").Rec(c::FootnoteEnd).Text("b").Par().bytes(), "ab\r\n\r\n"},
        {"a header with selection 0",
         Begin()
             .Rec(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"})
             .Text("Head")
             .Rec(c::HeaderFooterEnd, {"2", "00", "0"})
             .Text("Body")
             .Par()
             .bytes(),
         "<:H<*->\r\nHead\r\n\r\n>\r\nBody\r\n\r\n"},
        {"footers",
         Begin()
             .Rec(c::FooterBegin, {"00", "0", "10", "75", "0", "1"})
             .Text("Foot")
             .Rec(c::HeaderFooterEnd, {"2", "06", "0"})
             .Rec(c::FooterBegin, {"00", "0", "10", "75", "0", "1"})
             .Text("Left")
             .Rec(c::HeaderFooterEnd, {"2", "12", "0"})
             .Text("Body")
             .Par()
             .bytes(),
         "<:h<*.>\r\nFoot\r\n\r\n>\r\n<:h<*&>\r\nLeft\r\n\r\n>\r\nBody\r\n\r\n"},
        {"a header paragraph that begins with @",
         Begin()
             .Rec(c::HeaderBegin, {"00", "0", "10", "75", "0", "1"})
             .Text("@h")
             .Par()
             .Rec(c::HeaderFooterEnd, {"2", "08", "0"})
             .Text("x")
             .Par()
             .bytes(),
         "<:H<*)>\r\n@@h\r\n\r\n\r\n>\r\nx\r\n\r\n"},
    });
}

// One stream goes through three settings: with /PC the record's name appears in the body, with /PE
// it goes to a file and the body stays free of it, and with neither it leaves no mark.
TEST(TarnlyWriterText, UnknownRecordsGoToTheExceptionList) {
    const int unknown = pvx::CodePack("XYZ");
    const std::string stream = Begin().Text("a").Rec(unknown, {"1"}).Text("b").Par().bytes();

    tnywtest::Written marked = Write(stream, {"/PC"});
    EXPECT_EQ(marked.result, 0);
    EXPECT_EQ(marked.body, "a{XYZ} b\r\n\r\n");

    // Made here and not by Write, because the option needs the directory's path before the run
    // starts.
    testfiles::TempDir dir;
    tnywtest::Written listed =
        tnywtest::WriteIn(dir, stream, {"/PE=" + dir.File("except.lst")}, "listed.tny");
    EXPECT_EQ(listed.result, 0);
    EXPECT_EQ(listed.body, "ab\r\n\r\n");
    EXPECT_NE(listed.exception_list.find("PALVEX Exception List"), std::string::npos);
    EXPECT_NE(listed.exception_list.find("<XYZ>\r\n"), std::string::npos) << listed.exception_list;

    tnywtest::Written silent = Write(stream);
    EXPECT_EQ(silent.body, "ab\r\n\r\n");
}

}  // namespace
