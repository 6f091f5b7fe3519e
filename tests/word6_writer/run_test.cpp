// The writer's run and its dispatch: the compound file and its one stream, the information
// block and document properties, the text each code makes, how the run ends and what it
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "test_filter.h"
#include "w6_harness.h"
#include "writer/writer_main.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;
using w6test::Visible;
using w6test::Write;

std::string Record(int code, std::initializer_list<std::string_view> params = {}) {
    return Stream::Record(code, params);
}

TEST(Word6WriterRun, ThreeParagraphsMakeOneWordDocumentStream) {
    auto w = Write(w6test::ParagraphStream({"One", "Two", "Three"}));
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(w.doc.error, "");
    EXPECT_EQ(w.doc.stream_names, std::vector<std::string>{"WordDocument"});
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    EXPECT_EQ(w.left, std::vector<std::string>{});  // no temporaries, the intermediate consumed
    const auto& d = w.doc;
    EXPECT_EQ(d.U16(0), 0xA5DC);
    EXPECT_EQ(d.U16(2), 101);   // nFib
    EXPECT_EQ(d.U16(12), 101);  // nFibBack
    EXPECT_EQ(d.U16(4), 0xC033);
    EXPECT_EQ(d.U16(6), 0x0409);
    EXPECT_EQ(d.stream[10], 0);  // not complex, no pictures
    EXPECT_EQ(d.U32(24), 768u);
    EXPECT_EQ(d.U32(52), 14u);
    EXPECT_EQ(d.U32(28), 768u + 14u);
    EXPECT_EQ(d.U32(32), d.U32(344) + d.U32(348));  // the associated strings come last
    EXPECT_EQ(d.text, "One\rTwo\rThree\r");
    for (size_t offset = 56; offset <= 72; offset += 4)
        EXPECT_EQ(d.U32(offset), 0u) << "no sub-document text at " << offset;
    ASSERT_EQ(d.papx.size(), 3u);
    EXPECT_EQ(d.papx[0].end, 768 + 4);
    EXPECT_EQ(d.papx[2].end, 768 + 14);
    // The 84-byte document properties.
    const std::string dop = d.Table(336);
    ASSERT_EQ(dop.size(), 84u);
    EXPECT_EQ(static_cast<uint8_t>(dop[0]), 0x22);
    EXPECT_EQ(d.U16(d.U32(336) + 10), 720);  // the default tab width
    EXPECT_EQ(d.U16(d.U32(336) + 82), 0x0320);
    // One section covering the text, its list on a 512-byte boundary.
    const std::string sed = d.Table(136);
    ASSERT_EQ(sed.size(), 8u + 12u);
    const uint32_t sepx = static_cast<uint8_t>(sed[10]) | static_cast<uint8_t>(sed[11]) << 8;
    EXPECT_EQ(sepx % 512, 0u);
    // The style sheet of the built-in styles: 15 styles, the sixteenth slot written too.
    const std::string stsh = d.Table(96);
    ASSERT_GE(stsh.size(), 16u);
    EXPECT_EQ(d.U16(d.U32(96) + 2), 15);
    EXPECT_EQ(d.U32(88), d.U32(96));
}

TEST(Word6WriterRun, TheTextEndsWithOneParagraphMark) {
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
    };
    const Case cases[] = {
        {"no final paragraph end", Stream().Source().Text("abc").bytes(), "abc|"},
        {"a final paragraph end", Stream().Source().Text("abc").Par().bytes(), "abc|"},
        {"nothing at all", "", "|"},
        {"a table as the last thing",
         Stream()
             .Rec(c::ColumnDefinition, {"08", "1", "10", "20", "0", "1440", "2880", "0"})
             .Rec(c::ColumnsBegin)
             .Rec(c::TableRow, {"1", "0", "0", "0000", "1"})
             .Rec(c::TableCell, {"1", "1"})
             .Text("x")
             .Rec(c::ColumnsEnd)
             .bytes(),
         "x##|"},
    };
    for (const Case& k : cases) {
        auto w = Write(k.stream);
        EXPECT_EQ(w.result, 0) << k.name;
        EXPECT_EQ(Visible(w.doc.text), k.text) << k.name;
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << k.name;
    }
}

// What each code puts into the text.
TEST(Word6WriterRun, CodesBecomeTheirCharacters) {
    const std::string line_break_group =
        Record(c::LineBreakFormatBegin) + "dropped" + Record(c::LineBreakFormatEnd);
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"tab", "a" + Record(c::AdvanceToNextStop) + "b", "a>b|"},
        {"a tab an indent covers", "a" + Record(c::AdvanceToNextStop, {"1"}) + "b", "ab|"},
        {"decimal tab", "a" + Record(c::DecimalTab) + "b", "a>b|"},
        {"centre tab and its tab",
         "a" + Record(c::CenterTabPrefix) + Record(c::AdvanceToNextStop) + "b", "a>b|"},
        {"flush right inside the text", "a" + Record(c::FlushRightBegin, {"0", "80", "10"}) + "b",
         "a>b|"},
        {"flush right at the margin", "a" + Record(c::FlushRightBegin, {"10", "80", "10"}) + "b",
         "ab|"},
        {"page break", "a" + Record(c::HardPageBreak) + "b", "a~b|"},
        {"column break", "a" + Record(c::ColumnBreak) + "b", "a^14b|"},
        {"line break and its paragraph end",
         "a" + Record(c::LineBreak) + Record(c::HardReturn) + line_break_group + "b", "a/b|"},
        {"line break, records, its paragraph end",
         "a" + Record(c::LineBreak) + Record(c::BoldOff) + Record(c::HardReturn) + "b", "a/b|"},
        {"line break without its paragraph end",
         "a" + Record(c::LineBreak) + "b" + Stream().Par().bytes(), "a/b|"},
        {"line break, text, a paragraph end",
         "a" + Record(c::LineBreak) + "b" + Record(c::HardReturn) + "c", "a/b|c|"},
        {"a spacing return", "a" + Record(c::HardReturn, {"1"}) + "b", "ab|"},
        {"soft return between words", "a" + Record(c::SoftReturn) + "b", "a b|"},
        {"soft return after a blank", "a " + Record(c::SoftReturn) + "b", "a b|"},
        {"soft return before a blank", "a" + Record(c::SoftReturn) + " b", "a b|"},
        {"soft return of a hyphenated line", "a" + Record(c::SoftReturn, {"1"}) + "b", "ab|"},
        {"hard space", "a" + Record(c::HardSpace) + "b",
         "a\xA0"
         "b|"},
        {"hard hyphen", "a" + Record(c::HardHyphen) + "b", "a^30b|"},
        {"soft hyphen", "a" + Record(c::SoftHyphen) + "b", "a^31b|"},
        {"code page character",
         "caf" + Record(c::CodePageCharacter, {"819", "E9"}) + Record(c::ExtendedCharacter, {"82"}),
         "caf\xE9|"},
        {"extended character", Record(c::ExtendedCharacter, {"81"}), "\xFC|"},
        {"extended character without a byte", "a" + Record(c::ExtendedCharacter) + "b", "ab|"},
        // Bytes 1-31 of code page 437 are characters of their own there.
        {"control character pilcrow", "a" + Record(c::ControlCharacter, {"14"}) + "b",
         "a\xB6"
         "b|"},
        {"control character 13 gives nothing", "a" + Record(c::ControlCharacter, {"0D"}) + "b",
         "ab|"},
        {"an unknown code with nested records",
         "a" + Stream().Raw(pvx::CodePack("ZZZ"), "x\x1F" + Record(c::BoldOn) + "y\x1F").bytes() +
             "b",
         "ab|"},
        {"hidden text stands for an annotation", "a" + Record(c::HiddenText, {"note"}) + "b",
         "a^5b|"},
        // The text goes on as text; the record's separators are no characters.
        {"deleted text", "a" + Record(c::DeletedText, {"gone"}) + "b", "agoneb|"},
        {"a footnote and its text",
         "a" + Record(c::FootnoteBeginAlt, {"1"}) + "note text" + Record(c::FootnoteEndAlt) + "b",
         "a^2b|"},
        {"a header and its text",
         Record(c::HeaderBegin, {"0", "0", "10", "75", "0", "0"}) + "Head" +
             Stream().Par().bytes() + Record(c::HeaderFooterEnd, {"0", "00", "0", "0"}) + "body",
         "body|"},
        {"a page number field", "p" + Record(c::PageNumber) + "q", "p^19 PAGE ^20^21q|"},
    };
    for (const Case& k : cases) {
        auto w = Write(Stream().Source().bytes() + k.body);
        EXPECT_TRUE(w.result == 0 || w.result == 12) << k.name << ": " << w.result;
        EXPECT_EQ(Visible(w.doc.text), Visible(k.text)) << k.name;
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << k.name;
    }
}

// Text inside a bold style that the stream switches bold off for says so in its run: Word,
// LibreOffice and our reader would otherwise give it the style's bold.
TEST(Word6WriterRun, BoldSwitchedOffInsideABoldStyleStaysOff) {
    auto w =
        Write(Stream().Source().bytes() + Record(c::NamedFormatBegin, {"Strong", "1"}) +
              Record(c::BoldOn) + Record(c::NamedFormatCodesEnd) + "bold " + Record(c::BoldOff) +
              "plain" + Record(c::NamedFormatEnd, {"Strong", "1"}) + Stream().Par().bytes() +
              Record(c::NamedFormatBegin, {"Strong", "1"}) + Record(c::NamedFormatCodesEnd) +
              "bold again" + Record(c::NamedFormatEnd, {"Strong", "1"}) + Stream().Par().bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(Visible(w.doc.text), "bold plain|bold again|");
    auto bold_at = [&](size_t text_offset) -> int {
        const auto at = static_cast<int32_t>(768 + text_offset);
        for (const auto& run : w.doc.chpx) {
            if (run.start > at || at >= run.end) continue;
            for (const auto& sprm : w6test::ParseSprms(run.props))
                if (sprm.number == 85) return static_cast<unsigned char>(sprm.operand[0]);
            return -1;  // no sprm: the style's
        }
        return -2;
    };
    EXPECT_EQ(bold_at(w.doc.text.find("plain")), 0);
    // The next paragraph of the style has its bold again.
    EXPECT_NE(bold_at(w.doc.text.find("again")), 0);
}

// Stories, fields, pictures, styles and the marks of generated text are written: nothing is
// left out, and nothing warns.
TEST(Word6WriterRun, TheDocumentsStructureWarnsOfNothing) {
    const std::string wmf = "0100090000036C00000000000000";
    const std::string parts[] = {
        Record(c::FootnoteBeginAlt, {"1"}) + "n" + Record(c::FootnoteEndAlt),
        Record(c::PageNumber),
        Record(c::PictureFile, {"a.wmf"}),
        Record(c::PictureHeader, {"1", "0", "0", "0", "720", "720", "720", "720"}) +
            Record(c::PictureData, {"0", wmf}),
    };
    for (const std::string& part : parts) {
        auto w = Write(Stream().Source().Text("before").bytes() + part + "after");
        EXPECT_EQ(w.result, 0);
        EXPECT_EQ(w.warnings, std::vector<std::string>{});
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    }
    // Styles and the marks of generated text warn of nothing: their formatting and text stay.
    auto styled = Write(Stream()
                            .Source()
                            .Raw(c::NamedFormatDefinition,
                                 "Heading\x1F"
                                 "1\x1F" +
                                     Record(c::BoldOn) + Record(c::NamedFormatOffCodes))
                            .Rec(c::NamedFormatBegin, {"Heading", "1"})
                            .Rec(c::BoldOn)
                            .Rec(c::NamedFormatCodesEnd)
                            .Rec(c::GeneratedTextBegin, {"1", "1"})
                            .Text("Title")
                            .Rec(c::GeneratedTextEnd)
                            .Rec(c::NamedFormatEnd, {"Heading", "1"})
                            .Par()
                            .bytes());
    EXPECT_EQ(styled.result, 0);
    EXPECT_EQ(Visible(styled.doc.text), "Title|");
    ASSERT_FALSE(styled.doc.chpx.empty());
    EXPECT_TRUE(w6test::FindSprm(styled.doc.chpx[0].props, 85).has_value());  // bold
}

// A style's end at the start of a paragraph: when the paragraph's mark follows before any
// text, the style was that empty paragraph's own (a reader ends a range ahead of its last
// mark); else it ended with the paragraph before, and the one that begins is Normal.
TEST(Word6WriterRun, AStylesEndAtTheStartOfAParagraph) {
    const std::string definition =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "Heading\x1F"
                 "1\x1F" +
                     Record(c::JustifyCenter) + Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string begin =
        Record(c::NamedFormatBegin, {"Heading", "1"}) + Record(c::NamedFormatCodesEnd);
    const std::string end = Record(c::NamedFormatEnd, {"Heading", "1"}) + Record(c::JustifyLeft) +
                            Record(c::NamedFormatCodesEnd);
    const std::string par = Stream().Par().bytes();
    struct Case {
        const char* name;
        std::string body;
        std::vector<int> styles;  // of each paragraph
    };
    const Case cases[] = {
        {"an empty paragraph ends the range",
         begin + "a" + par + end + par + "b" + par,
         {16, 16, 0}},
        {"the range ended with the paragraph before", begin + "a" + par + end + "b" + par, {16, 0}},
        {"the range ends inside its paragraph", begin + "a" + end + par + "b" + par, {16, 0}},
    };
    for (const Case& k : cases) {
        auto w = Write(Stream().Source().bytes() + definition + k.body);
        ASSERT_EQ(w.result, 0) << k.name;
        const std::vector<w6test::Paragraph> paragraphs = w6test::Paragraphs(w.doc);
        ASSERT_EQ(paragraphs.size(), k.styles.size()) << k.name;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            const std::string& props = paragraphs[i].props;
            ASSERT_GE(props.size(), 2u) << k.name;
            EXPECT_EQ(static_cast<uint8_t>(props[0]) | static_cast<uint8_t>(props[1]) << 8,
                      k.styles[i])
                << k.name << ": " << Visible(paragraphs[i].text);
        }
    }
}

TEST(Word6WriterRun, ABoxDrawingCharacterHasMsLineDrawForItselfOnly) {
    auto w = Write(Stream()
                       .Source()
                       .Rec(c::FontTable, {"1", "3", "00", "0", "Courier New", "00"})
                       .Rec(c::FontChange, {"10", "0", "10", "0", "240", "Courier New"})
                       .Text("a")
                       .Rec(c::ExtendedCharacter, {"B3"})
                       .Text("b")
                       .Par()
                       .bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(w.doc.text,
              "a\xB3"
              "b\r");
    const auto fonts = w6test::Fonts(w.doc);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].first, "Courier New");
    EXPECT_EQ(fonts[1].first, "MS LineDraw");
    EXPECT_EQ(fonts[1].second, 3);  // (0, 1): modern
    auto font_at = [&](int i) {
        const w6test::Run* run = w6test::CharacterRunAt(w.doc, 768 + i);
        if (run == nullptr) return -1;
        auto ftc = w6test::FindSprm(run->props, 93);
        return ftc ? w6test::OperandValue(*ftc) : -1;
    };
    EXPECT_EQ(font_at(0), 0);
    EXPECT_EQ(font_at(1), 1);
    EXPECT_EQ(font_at(2), 0);
    // Without any font before it, the text after it has no font at all again.
    auto bare =
        Write(Stream().Source().Text("a").Rec(c::ExtendedCharacter, {"B3"}).Text("b").bytes());
    ASSERT_EQ(bare.result, 0);
    const w6test::Run* after = w6test::CharacterRunAt(bare.doc, 768 + 2);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(w6test::FindSprm(after->props, 93).has_value());
}

// The Macintosh variant's text is Mac Roman, whichever way a character comes.
TEST(Word6WriterRun, TheMacintoshVariantWritesMacRoman) {
    auto w = Write(Stream()
                       .Source()
                       .Text("caf")
                       .Rec(c::CodePageCharacter, {"819", "E9"})
                       .Rec(c::ExtendedCharacter, {"82"})
                       .Rec(c::ExtendedCharacter, {"82"})
                       .bytes(),
                   "0M");
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.text, "caf\x8E\x8E\r");
    EXPECT_EQ(w.doc.U16(20), 256);
}

// A character that a section break goes before keeps its value and its one-character font.
TEST(Word6WriterRun, TheCharacterBehindASectionBreak) {
    const std::string margins =
        Record(c::LeftRightMargins, {"10", "75", "10", "75", "1440", "10800"});
    const std::string other =
        Record(c::LeftRightMargins, {"10", "75", "20", "70", "2880", "10080"});
    auto w =
        Write(Stream().Source().bytes() + margins + "a" + other +
              Record(c::CodePageCharacter, {"819", "1B"}) + Record(c::ControlCharacter, {"1B"}) +
              other + margins + Record(c::ExtendedCharacter, {"B3"}) + "b");
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text),
              "a~^27~\xB3"
              "b|");
    const w6test::Run* box = w6test::CharacterRunAt(w.doc, 768 + 4);
    ASSERT_NE(box, nullptr);
    auto font = w6test::FindSprm(box->props, 93);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(w6test::Fonts(w.doc)[static_cast<size_t>(w6test::OperandValue(*font))].first,
              "MS LineDraw");
    EXPECT_FALSE(w6test::FindSprm(w6test::CharacterRunAt(w.doc, 768 + 5)->props, 93).has_value());
}

// Sections: the first section's codes never break, later ones end a section before the text
// or paragraph code that follows them. A section whose codes follow a paragraph mark ends
// with that mark, which becomes the section mark; a page break between the mark and the codes
// makes the new section begin a new page, and one that no section takes stays a page break.
TEST(Word6WriterRun, SectionBreaks) {
    const std::string margins =
        Record(c::LeftRightMargins, {"10", "75", "10", "75", "1440", "10800"});
    const std::string other =
        Record(c::LeftRightMargins, {"10", "75", "20", "70", "2880", "10080"});
    const std::string par = Stream().Par().bytes();
    const std::string page = Record(c::HardPageBreak);
    constexpr int kNone = -1;
    struct Case {
        const char* name;
        std::string body;
        std::string text;
        size_t sections;
        int last_break;  // sprmSBkc of the last section, kNone when it has none
    };
    const Case cases[] = {
        {"margins at the start", margins + "a" + par, "a|", 1, kNone},
        {"the same margins again", margins + "a" + margins + "b", "ab|", 1, kNone},
        {"other margins after a paragraph", margins + "a" + par + other + "b", "a~b|", 2, 0},
        {"other margins before a paragraph code",
         margins + "a" + par + other + Record(c::JustifyCenter) + "b", "a~b|", 2, 0},
        {"a page break, then other margins", margins + "a" + par + page + other + "b", "a~b|", 2,
         2},
        {"a page break before a paragraph code",
         margins + "a" + par + page + other + Record(c::JustifyCenter) + "b", "a~b|", 2, 2},
        {"a page break and no section", margins + "a" + par + page + "b", "a|~b|", 1, kNone},
        {"a page break, then an empty paragraph", margins + "a" + par + page + par + "b", "a|~|b|",
         1, kNone},
        {"a page break at the end", margins + "a" + par + page, "a|~|", 1, kNone},
        {"other margins inside a paragraph", margins + "a" + other + "b", "a~b|", 2, 0},
    };
    for (const Case& k : cases) {
        auto w = Write(Stream().Source().bytes() + k.body);
        ASSERT_EQ(w.result, 0) << k.name;
        EXPECT_EQ(Visible(w.doc.text), k.text) << k.name;
        const std::string sed = w.doc.Table(136);
        ASSERT_EQ(sed.size(), 4 + k.sections * 16) << k.name;
        // Every section's list on a 512-byte boundary; the positions end with the text.
        uint32_t fc = 0;
        for (size_t i = 0; i < k.sections; ++i) {
            const size_t at = 4 * (k.sections + 1) + 12 * i + 2;
            fc = static_cast<uint8_t>(sed[at]) | static_cast<uint8_t>(sed[at + 1]) << 8 |
                 static_cast<uint8_t>(sed[at + 2]) << 16;
            EXPECT_EQ(fc % 512, 0u) << k.name;
        }
        const size_t last = 4 * k.sections;
        const uint32_t end = static_cast<uint8_t>(sed[last]) | static_cast<uint8_t>(sed[last + 1])
                                                                   << 8;
        EXPECT_EQ(end, w.doc.text.size()) << k.name;
        ASSERT_LT(fc + 2, w.doc.stream.size()) << k.name;
        const std::string list = w.doc.stream.substr(fc + 2, w.doc.U16(fc));
        const auto bkc = w6test::FindSprm(list, 142);
        EXPECT_EQ(bkc ? w6test::OperandValue(*bkc) : kNone, k.last_break) << k.name;
    }
}

// A page break that no section takes ends no paragraph, as in Word's own files: the
// paragraph runs end at paragraph marks only, and the paragraph around the break keeps one
// list (here its indent) over the whole of it.
TEST(Word6WriterRun, APageBreakEndsNoParagraphRun) {
    const std::string par = Stream().Par().bytes();
    const std::string page = Record(c::HardPageBreak);
    const std::string indent = Record(c::Indent, {"10", "15", "1440", "2160"});
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"a break opening a paragraph", "a" + par + page + "b" + par, "a|~b|"},
        {"a break inside a paragraph", "a" + page + "b" + par, "a~b|"},
        {"a break before its paragraph's mark", "a" + par + page + par + "b", "a|~|b|"},
        {"a break in an indented paragraph", "a" + par + indent + page + "b" + par, "a|~b|"},
    };
    for (const Case& k : cases) {
        auto w = Write(Stream().Source().bytes() + k.body);
        ASSERT_EQ(w.result, 0) << k.name;
        EXPECT_EQ(Visible(w.doc.text), k.text) << k.name;
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << k.name;
        for (const w6test::Run& run : w.doc.papx) {
            const int32_t last = run.end - 768 - 1;
            ASSERT_GE(last, 0) << k.name;
            ASSERT_LT(static_cast<size_t>(last), w.doc.text.size()) << k.name;
            EXPECT_EQ(w.doc.text[static_cast<size_t>(last)], '\r')
                << k.name << ": a paragraph run ends at " << run.end;
        }
    }
    // The indented paragraph: one run from the break to its mark, with the indent.
    auto w = Write(Stream().Source().bytes() + "a" + par + indent + page + "b" + par);
    ASSERT_EQ(w.doc.papx.size(), 2u);
    EXPECT_EQ(w.doc.papx[1].start, 768 + 2);
    EXPECT_TRUE(w6test::FindSprm(w.doc.papx[1].props.substr(2), 17).has_value());
}

TEST(Word6WriterRun, ATableOfOneTwoCellRow) {
    auto w = Write(Stream()
                       .Source()
                       .Rec(c::ColumnDefinition, {"0E", "2", "10", "24", "0", "24", "38", "0",
                                                  "1440", "3440", "0", "3440", "5440", "0"})
                       .Rec(c::ColumnsBegin)
                       .Rec(c::TableRow, {"2", "0", "0", "0000", "0000", "0"})
                       .Rec(c::TableCell, {"1", "1", "1", "0", "0"})
                       .Text("a")
                       .Rec(c::ColumnBreak)
                       .Rec(c::TableCell, {"2", "1", "1", "0", "0"})
                       .Text("b")
                       .Rec(c::ColumnBreak)
                       .Rec(c::ColumnsEnd)
                       .Text("after")
                       .Par()
                       .bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "a#b##after|");
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

// A run that cannot read its input leaves the document at its target as it was.
TEST(Word6WriterRun, AnOldDocumentStaysWhenTheInputCannotBeRead) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("out.doc"), "the old document");
    testfilter::RunSpec spec;
    spec.direction = pvx::Direction::To;
    spec.first = dir.File("missing.int");
    spec.second = dir.File("out.doc");
    spec.format = "0";
    int result = testfilter::RunFilter(
        spec, [](int argc, char** argv) { return word6::writer::WriteWord6Document(argc, argv); });
    EXPECT_EQ(result, pvx::kExitCannotCreate);
    EXPECT_EQ(testfilter::ReadFile(dir.File("out.doc")), "the old document");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.doc"});
}

// Every run starts from the state of a freshly loaded filter.
TEST(Word6WriterRun, RunsInOneProcessWriteTheSameDocument) {
    const std::string stream = Stream()
                                   .Source()
                                   .Rec(c::ColumnDefinition, {"08", "1", "10", "20", "0"})
                                   .Rec(c::ColumnsBegin)
                                   .Rec(c::TableRow, {"1", "0", "0", "0000", "1"})
                                   .Rec(c::TableCell, {"1", "1", "1", "0", "1"})
                                   .Rec(c::Shading, {"3", "25", "40"})
                                   .Text("cell")
                                   .Rec(c::TableRowEnd)
                                   .Rec(c::NumberingDefinition, {"1", "3", "", "2", "0", ".", "0"})
                                   .Rec(c::ParagraphNumberBegin, {"1"})
                                   .Text("1.")
                                   .Rec(c::ParagraphNumberEnd)
                                   .Text("item")
                                   .bytes();
    auto first = Write(stream);
    auto second = Write(stream);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.file, second.file);
}

}  // namespace
