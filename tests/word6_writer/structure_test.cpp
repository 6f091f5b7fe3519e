// The document's structure: sections and their lists, the style sheet, the stories after the
// main text with their tables, fields, pictures and bookmarks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;
using w6test::Visible;
using w6test::Write;

std::string Record(int code, std::initializer_list<std::string_view> params = {}) {
    return Stream::Record(code, params);
}

std::string Letters(int code) {
    return {pvx::CodeLetter(code, 0), pvx::CodeLetter(code, 1), pvx::CodeLetter(code, 2)};
}

std::string Par() {
    return Record(c::HardReturn);
}

uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}

std::vector<uint32_t> Longs(const std::string& s, size_t count, size_t from = 0) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < count && from + 4 * i + 4 <= s.size(); ++i)
        out.push_back(Get32(s, from + 4 * i));
    return out;
}

// The section list of the n-th section (its sprms), from the section table.
std::string SectionList(const w6test::Document& d, size_t sections, size_t n) {
    const std::string sed = d.Table(136);
    const uint32_t fc = Get32(sed, 4 * (sections + 1) + 12 * n + 2);
    if (fc + 2 > d.stream.size()) return "";
    return d.stream.substr(fc + 2, Get16(d.stream, fc));
}

int32_t Operand(const std::string& list, int sprm) {
    auto op = w6test::FindSprm(list, sprm);
    return op ? w6test::OperandValue(*op) : -99999;
}

const std::string kMargins = Record(c::LeftRightMargins, {"10", "75", "10", "75", "1440", "10800"});
const std::string kOther = Record(c::LeftRightMargins, {"10", "75", "20", "70", "2880", "10080"});

TEST(Word6WriterStructure, SectionsAndTheirLists) {
    // Three sections: four positions and three descriptors, each list on a 512-byte boundary.
    auto three = Write(Stream().Source().bytes() + kMargins + "a" + Par() + kOther + "b" + Par() +
                       kMargins + "c" + Par());
    ASSERT_EQ(three.result, 0);
    // Each section ends with the paragraph mark its codes follow, made its section mark.
    EXPECT_EQ(Visible(three.doc.text), "a~b~c|");
    const std::string sed = three.doc.Table(136);
    ASSERT_EQ(sed.size(), 4u * 4 + 3 * 12);
    EXPECT_EQ(Longs(sed, 4), (std::vector<uint32_t>{0, 2, 4, 6}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Get32(sed, 16 + 12 * i + 2) % 512, 0u) << i;
    EXPECT_EQ(three.doc.problems, std::vector<std::string>{});

    // Page numbering restarted at 260 in lower-case roman; a landscape section with two
    // columns at (10, 40) and (45, 75) tenths of an inch.
    auto w =
        Write(Stream().Source().bytes() + Record(c::PageNumberStart, {"0", "0", "1", "4", "4"}) +
              Record(c::PageOrientation, {"1"}) +
              Record(c::ColumnDefinition, {"10", "2", "10", "40", "0", "45", "75", "0"}) +
              Record(c::ColumnsBegin) + "text" + Par());
    ASSERT_EQ(w.result, 0);
    const std::string list = SectionList(w.doc, 1, 0);
    EXPECT_EQ(Operand(list, 150), 1);    // restart
    EXPECT_EQ(Operand(list, 161), 260);  // start
    EXPECT_EQ(Operand(list, 147), 2);    // lower-case roman
    EXPECT_EQ(Operand(list, 162), 2);    // landscape
    EXPECT_EQ(Operand(list, 144), 1);    // two columns
    EXPECT_EQ(Operand(list, 166), 1440);
    EXPECT_EQ(Operand(list, 167), 12240 - 75 * 144);
    // sprmSDxaColWidth and sprmSDxaColSpacing: a column index, then twips.
    const std::vector<w6test::Sprm> sprms = w6test::ParseSprms(list);
    std::vector<std::pair<int, int>> columns;
    for (const w6test::Sprm& s : sprms) {
        if (s.number == 136 || s.number == 137) columns.emplace_back(s.number, Get16(s.operand, 1));
    }
    EXPECT_EQ(columns, (std::vector<std::pair<int, int>>{{136, 4320}, {137, 720}, {136, 4320}}));
}

// A long outline numbering list and the page set-up behind it reach our reader whole.
TEST(Word6WriterStructure, ALongSectionListKeepsItsLength) {
    std::string numbering = "9\x1F";
    for (int i = 0; i < 9; ++i)
        numbering +=
            "1\x1F"
            "ab\x1F"
            "2\x1F"
            "0\x1F"
            "cd\x1F"
            "0\x1F";
    auto w = Write(Stream().Source().bytes() + Record(c::PageOrientation, {"1"}) +
                   Stream().Raw(c::NumberingDefinition, numbering).bytes() + "x" + Par());
    ASSERT_EQ(w.result, 0);
    const std::string list = SectionList(w.doc, 1, 0);
    EXPECT_GT(list.size(), 212u);
    EXPECT_EQ(Operand(list, 162), 2);
    auto olst = w6test::FindSprm(list, 133);
    ASSERT_TRUE(olst.has_value());
    EXPECT_EQ(olst->size(), 212u);
}

TEST(Word6WriterStructure, TheStyleSheet) {
    auto plain = Write(w6test::ParagraphStream({"x"}));
    ASSERT_EQ(plain.result, 0);
    const std::string none = plain.doc.Table(88);
    ASSERT_GE(none.size(), 16u);
    EXPECT_EQ(Get16(none, 0), 14);
    EXPECT_EQ(Get16(none, 2), 15);  // cstd
    // Normal (22 bytes), Default Paragraph Font (36) and fourteen empty slots.
    EXPECT_EQ(none.size(), 16u + 22 + 36 + 14 * 2);

    // A character style of five letters and a three-byte list, a paragraph style with bold
    // used by a paragraph, and a second definition of the first name.
    const std::string emph =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "Emph5\x1F"
                 "3\x1F" +
                     Record(c::NamedFormatType, {"1"}) + Record(c::Language, {"1031"}) +
                     Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string heading =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "Heading\x1F"
                 "1\x1F" +
                     Record(c::BoldOn) + Record(c::JustifyCenter) + Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string again = Stream()
                                  .Raw(c::NamedFormatDefinition,
                                       "Emph5\x1F"
                                       "4\x1F" +
                                           Record(c::ItalicOn))
                                  .bytes();
    auto w = Write(Stream().Source().bytes() + emph + heading + again +
                   Record(c::NamedFormatBegin, {"Heading", "1"}) + Record(c::BoldOn) +
                   Record(c::NamedFormatCodesEnd) + "Title" +
                   Record(c::NamedFormatEnd, {"Heading", "1"}) + Par() + "body" + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "Title|body|");
    const std::string sheet = w.doc.Table(88);
    EXPECT_EQ(Get16(sheet, 2), 18);  // 16 slots and two own styles
    // The first own style follows the slots: L = 22, then its header words and name.
    const size_t first = 16 + 22 + 36 + 14 * 2;
    ASSERT_GT(sheet.size(), first + 24);
    EXPECT_EQ(Get16(sheet, first), 22);
    EXPECT_EQ(Get16(sheet, first + 2), 4094 | 0x2000);
    EXPECT_EQ(Get16(sheet, first + 4), 2);            // a character style based on Normal
    EXPECT_EQ(Get16(sheet, first + 6), 1 | 16 << 4);  // one list, next itself
    EXPECT_EQ(sheet.substr(first + 10, 7), std::string("\x05"
                                                       "Emph5\0",
                                                       7));
    EXPECT_EQ(Get16(sheet, first + 18), 3);
    EXPECT_EQ(sheet.substr(first + 20, 3), std::string("\x61\x07\x04", 3));  // sprmCLid 1031
    // The heading: a paragraph list with its index 17 and centring, then bold.
    const size_t second = first + 24;
    EXPECT_EQ(Get16(sheet, second + 2), 4094 | 0x2000);
    EXPECT_EQ(Get16(sheet, second + 4), 1);
    EXPECT_EQ(sheet.substr(second + 10, 9), std::string("\x07"
                                                        "Heading\0",
                                                        9));
    const uint16_t para_length = Get16(sheet, second + 20);
    EXPECT_EQ(Get16(sheet, second + 22), 17);
    const std::string para = sheet.substr(second + 24, para_length - 2u);
    EXPECT_EQ(Operand(para, 5), 1);  // sprmPJc centred
    // The paragraph has the style; the one after it Normal again.
    auto paragraphs = w6test::Paragraphs(w.doc);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(Get16(paragraphs[0].props, 0), 17);
    EXPECT_EQ(Get16(paragraphs[1].props, 0), 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

// A style never defined is made of the codes up to NamedFormatCodesEnd, which still format
// the text; a definition named "Normal" is index 0.
TEST(Word6WriterStructure, StylesMadeFromTheText) {
    auto w = Write(Stream().Source().bytes() +
                   Stream()
                       .Raw(c::NamedFormatDefinition,
                            "Normal\x1F"
                            "0\x1F" +
                                Record(c::ItalicOn) + Record(c::NamedFormatOffCodes))
                       .bytes() +
                   Record(c::NamedFormatBegin, {"Quote", "5"}) + Record(c::BoldOn) +
                   Record(c::NamedFormatCodesEnd) + "q" + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "q|");
    EXPECT_EQ(Get16(w6test::Paragraphs(w.doc)[0].props, 0), 16);
    ASSERT_FALSE(w.doc.chpx.empty());
    EXPECT_EQ(Operand(w6test::CharacterRunAt(w.doc, 768)->props, 85), 1);  // still bold
    const std::string sheet = w.doc.Table(88);
    EXPECT_EQ(Get16(sheet, 2), 17);
    // Normal carries the italic of its definition.
    const size_t normal = 16;
    const uint16_t length = Get16(sheet, normal);
    const std::string def = sheet.substr(normal, length + 2u);
    EXPECT_NE(def.find(std::string("\x56\x01", 2)), std::string::npos);

    // Cut inside a definition: the text read so far, and warning 5.
    auto cut = Write(Stream().Source().Text("kept").bytes() + Par() + "\x1B\x1D" +
                     Letters(c::NamedFormatDefinition) +
                     "Cut\x1F"
                     "1\x1F" +
                     Record(c::BoldOn));
    EXPECT_EQ(cut.result, 5);
    EXPECT_EQ(Visible(cut.doc.text), "kept|");
    // A style whose codes never end takes the rest of the input, which still formats the text.
    auto open = Write(Stream().Source().bytes() + Record(c::NamedFormatBegin, {"Open", "1"}) +
                      Record(c::BoldOn) + "text" + Par());
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(Visible(open.doc.text), "text|");
    EXPECT_EQ(Operand(w6test::CharacterRunAt(open.doc, 768)->props, 85), 1);
}

// A style's end after the paragraph mark ends the style of that paragraph: the next one is
// Normal from its start.
TEST(Word6WriterStructure, AStylesEndAfterItsParagraphMark) {
    const std::string heading = Stream()
                                    .Raw(c::NamedFormatDefinition,
                                         "Heading\x1F"
                                         "1\x1F" +
                                             Record(c::BoldOn) + Record(c::NamedFormatOffCodes))
                                    .bytes();
    auto w = Write(Stream().Source().bytes() + heading + Record(c::NamedFormatBegin, {"Heading"}) +
                   Record(c::NamedFormatCodesEnd) + "Head" + Par() +
                   Record(c::NamedFormatEnd, {"Heading"}) + "body" + Par() + "more" + Par());
    ASSERT_EQ(w.result, 0);
    auto paragraphs = w6test::Paragraphs(w.doc);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(Get16(paragraphs[0].props, 0), 16);
    EXPECT_EQ(Get16(paragraphs[1].props, 0), 0);
    EXPECT_EQ(Get16(paragraphs[2].props, 0), 0);

    // An empty paragraph whose style begins and ends before its mark keeps the style.
    auto empty = Write(Stream().Source().bytes() + heading + "body" + Par() +
                       Record(c::NamedFormatBegin, {"Heading"}) + Record(c::NamedFormatCodesEnd) +
                       Record(c::NamedFormatEnd, {"Heading"}) + Par() + "more" + Par());
    ASSERT_EQ(empty.result, 0);
    paragraphs = w6test::Paragraphs(empty.doc);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(Get16(paragraphs[0].props, 0), 0);
    EXPECT_EQ(Get16(paragraphs[1].props, 0), 16);
    EXPECT_EQ(Get16(paragraphs[2].props, 0), 0);
}

// A paragraph mark behind its style's end is formatted by the style alone, as Word leaves it:
// neither the codes that close the style nor a run's language left in force before the end go
// to the mark; they format the text after it.
TEST(Word6WriterStructure, AMarkBehindItsStylesEndKeepsTheStyle) {
    const std::string heading =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "Heading\x1F"
                 "1\x1F" +
                     Record(c::BoldOn) +
                     Record(c::FontChange, {"10", "0", "10", "1", "280", "Arial"}) +
                     Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string closing = Record(c::NamedFormatEnd, {"Heading"}) + Record(c::BoldOff) +
                                Record(c::FontChange, {"10", "0", "10", "0", "200", "Courier"}) +
                                Record(c::Language, {"1033"}) + Record(c::NamedFormatCodesEnd);
    const std::string open = Record(c::NamedFormatBegin, {"Heading"}) + Record(c::BoldOn) +
                             Record(c::FontChange, {"10", "0", "10", "1", "280", "Arial"}) +
                             Record(c::NamedFormatCodesEnd);
    // A paragraph with text whose last run is in another language, and an empty one.
    auto w =
        Write(Stream().Source().bytes() + heading + open + "Head" + Record(c::Language, {"1024"}) +
              "x" + closing + Par() + "body" + Par() + open + closing + Par() + "more" + Par());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(Visible(w.doc.text), "Headx|body||more|");
    for (int32_t mark : {768 + 5, 768 + 11}) {
        const w6test::Run* run = w6test::CharacterRunAt(w.doc, mark);
        ASSERT_NE(run, nullptr) << mark;
        for (int sprm : {85, 93, 97, 99})
            EXPECT_FALSE(w6test::FindSprm(run->props, sprm)) << "mark " << mark << " sprm " << sprm;
    }
    // The text after each mark has what the codes closing the style gave.
    for (int32_t text : {768 + 6, 768 + 12}) {
        const w6test::Run* run = w6test::CharacterRunAt(w.doc, text);
        ASSERT_NE(run, nullptr) << text;
        EXPECT_EQ(Operand(run->props, 99), 20) << text;
        EXPECT_EQ(Operand(run->props, 97), 1033) << text;
    }
}

// The codes that close a paragraph style in front of its mark switch the style's properties
// off for what follows, not for the paragraph the mark ends: it keeps its style's centring and
// widow control, or its own value where it gave one, and the paragraph after the mark takes
// the closing values.
TEST(Word6WriterStructure, AStylesClosingCodesLeaveItsParagraphAsItWas) {
    struct Case {
        const char* what;
        int style_code, closing_code;  // the style's code and the one closing it
        int own_code;                  // the paragraph's own, after the style's codes; 0: none
        int sprm;
        int32_t in_force;  // the paragraph's value, given or left to the style
    };
    const Case cases[] = {
        {"centred by its style", c::JustifyCenter, c::JustifyLeft, 0, 5, 1},
        {"right by its own code", c::JustifyCenter, c::JustifyLeft, c::JustifyRight, 5, 2},
        {"widow control by its style", c::WidowOrphanOn, c::WidowOrphanOff, 0, 51, 1},
        {"widow control repeated", c::WidowOrphanOn, c::WidowOrphanOff, c::WidowOrphanOn, 51, 1},
        {"no widow control by its style", c::WidowOrphanOff, c::WidowOrphanOn, 0, 51, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto code = [](int n) { return n == c::WidowOrphanOn ? Record(n, {"2"}) : Record(n); };
        const std::string style =
            Stream()
                .Raw(c::NamedFormatDefinition,
                     "Title\x1F"
                     "1\x1F" +
                         code(k.style_code) + Record(c::NamedFormatOffCodes) + code(k.closing_code))
                .bytes();
        const std::string open = Record(c::NamedFormatBegin, {"Title"}) + code(k.style_code) +
                                 Record(c::NamedFormatCodesEnd) +
                                 (k.own_code != 0 ? code(k.own_code) : "");
        const std::string closing = Record(c::NamedFormatEnd, {"Title"}) + code(k.closing_code) +
                                    Record(c::NamedFormatCodesEnd);
        auto w = Write(Stream().Source().bytes() + style + open + "Head" + closing + Par() +
                       "body" + Par());
        ASSERT_EQ(w.result, 0);
        auto paragraphs = w6test::Paragraphs(w.doc);
        ASSERT_EQ(paragraphs.size(), 2u);
        ASSERT_EQ(Get16(paragraphs[0].props, 0), 16);
        const auto given = w6test::FindSprm(paragraphs[0].props.substr(2), k.sprm);
        const int32_t style_value = k.style_code == c::JustifyCenter   ? 1
                                    : k.style_code == c::WidowOrphanOn ? 1
                                                                       : 0;
        EXPECT_EQ(given ? w6test::OperandValue(*given) : style_value, k.in_force);
        // The paragraph after the mark is Normal with the closing values.
        EXPECT_EQ(Get16(paragraphs[1].props, 0), 0);
        const std::string body = paragraphs[1].props.substr(2);
        if (k.sprm == 51) {
            EXPECT_EQ(Operand(body, 51), k.closing_code == c::WidowOrphanOn ? 1 : 0);
        } else {
            EXPECT_NE(Operand(body, 5), 1);
        }
    }
}

// A reader closes the text's last paragraph ahead of its mark (or where the text ends without
// one): those codes close the text, and the paragraph keeps what its last character had.
TEST(Word6WriterStructure, TheTextsClosingCodesLeaveItsLastParagraphAsItWas) {
    const std::string closing = Record(c::JustifyLeft) + Record(c::HyphenationOff);
    for (const bool mark : {true, false}) {
        SCOPED_TRACE(mark ? "ending with its mark" : "ending without a mark");
        auto w = Write(Stream().Source().bytes() + Record(c::JustifyFull, {"0"}) +
                       Record(c::HyphenationOn) + "First" + Par() + "Last" + closing +
                       (mark ? Par() : ""));
        ASSERT_EQ(w.result, 0);
        auto paragraphs = w6test::Paragraphs(w.doc);
        ASSERT_EQ(paragraphs.size(), 2u);
        for (const auto& paragraph : paragraphs) {
            const std::string sprms = paragraph.props.substr(2);
            EXPECT_EQ(Operand(sprms, 5), 3);
            EXPECT_EQ(Operand(sprms, 44), 1);
        }
    }
}

// A character style's end changes no paragraph: met at a paragraph's start it leaves the
// alignment begun there, and inside a paragraph it does not end the paragraph style for the
// paragraphs after it.
TEST(Word6WriterStructure, ACharacterStylesEndLeavesTheParagraphAlone) {
    const std::string styles =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "Emph\x1F"
                 "3\x1F" +
                     Record(c::NamedFormatType, {"1"}) + Record(c::ItalicOn) +
                     Record(c::NamedFormatOffCodes))
            .Raw(c::NamedFormatDefinition,
                 "Heading\x1F"
                 "1\x1F" +
                     Record(c::KeepWithNext) + Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string emph = Record(c::NamedFormatBegin, {"Emph"}) + Record(c::ItalicOn) +
                             Record(c::NamedFormatCodesEnd);
    const std::string emph_end =
        Record(c::NamedFormatEnd, {"Emph"}) + Record(c::ItalicOff) + Record(c::NamedFormatCodesEnd);
    const std::string heading =
        Record(c::NamedFormatBegin, {"Heading"}) + Record(c::NamedFormatCodesEnd);
    struct Case {
        const char* what;
        std::string body;
        std::vector<int> styles, justification;  // of each paragraph; -1 none given
    } cases[] = {
        {"at a centred paragraph's start",
         emph + "a" + Par() + Record(c::CenterBegin, {"0", "42", "21"}) + emph_end + "b" +
             Record(c::CenterEnd) + Par(),
         {0, 0},
         {-1, 1}},
        {"inside a paragraph of a style",
         heading + "T" + emph + "x" + emph_end + Par() + "next" + Par(),
         {17, 17},
         {-1, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto w = Write(Stream().Source().bytes() + styles + k.body);
        ASSERT_EQ(w.result, 0);
        auto paragraphs = w6test::Paragraphs(w.doc);
        ASSERT_EQ(paragraphs.size(), k.styles.size());
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            EXPECT_EQ(Get16(paragraphs[i].props, 0), k.styles[i]) << i;
            const auto jc = w6test::FindSprm(paragraphs[i].props.substr(2), 5);
            EXPECT_EQ(jc ? w6test::OperandValue(*jc) : -1, k.justification[i]) << i;
        }
    }
}

// A heading as our reader gives a Word heading: the document's left justification and page
// set-up ahead of the style, the style's range marked as a contents entry without a text.
TEST(Word6WriterStructure, AHeadingStylesParagraphAtTheStart) {
    const std::string heading =
        Stream()
            .Raw(c::NamedFormatDefinition,
                 "heading 1\x1F"
                 "2\x1F" +
                     Record(c::JustifyCenter) + Record(c::BoldOn) + Record(c::NamedFormatOffCodes))
            .bytes();
    const std::string mark = Record(c::MarkedTextBegin, {"01", ""});
    auto w =
        Write(Stream().Source().bytes() + heading + kMargins + Record(c::JustifyLeft) +
              Record(c::NamedFormatBegin, {"heading 1", "2", "0"}) +
              Record(c::NamedFormatCodesEnd) + mark + "Title" + Record(c::MarkedTextEnd, {"01"}) +
              Record(c::NamedFormatEnd, {"heading 1"}) + Par() + Record(c::JustifyLeft) +
              Record(c::NamedFormatBegin, {"heading 1", "2", "0"}) +
              Record(c::NamedFormatCodesEnd) + mark + "Next" + Par());
    ASSERT_EQ(w.result, 0);
    // Word's contents take the paragraph by its style: no TC field, and no section break
    // ahead of the text.
    EXPECT_EQ(Visible(w.doc.text), "Title|Next|");
    auto paragraphs = w6test::Paragraphs(w.doc);
    ASSERT_EQ(paragraphs.size(), 2u);
    for (const auto& p : paragraphs) {
        EXPECT_EQ(Get16(p.props, 0), 16);
        // Centred by the style: the left justification before it closed what came before.
        EXPECT_FALSE(w6test::FindSprm(p.props.substr(2), 5)) << p.text;
    }
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});

    // A field first in the text stays in the first section, with the paragraph codes after it.
    auto field = Write(Stream().Source().bytes() + kMargins + Record(c::PageNumber) +
                       Record(c::KeepWithNext) + "x" + Par());
    ASSERT_EQ(field.result, 0);
    EXPECT_EQ(Visible(field.doc.text), "^19 PAGE ^20^21x|");
    EXPECT_EQ(field.doc.Table(136).size(), 2u * 4 + 12);
}

// The paragraph run that covers a text position.
const w6test::Run* ParagraphRunAt(const w6test::Document& d, int32_t position) {
    for (const w6test::Run& r : d.papx)
        if (r.start <= position && position < r.end) return &r;
    return nullptr;
}

// The paragraph a header story ends with does not take the closing widow control of the one
// before it.
TEST(Word6WriterStructure, TheParagraphThatEndsAHeaderKeepsItsStyles) {
    auto w = Write(Stream().Source().bytes() + Record(c::HeaderBegin, {"0"}) +
                   Record(c::WidowOrphanOn, {"2"}) + "Head" + Par() + Record(c::WidowOrphanOff) +
                   Record(c::HeaderFooterEnd, {"2", "4", "0", "0"}) + "body" + Par());
    ASSERT_EQ(w.result, 0);
    const int32_t story = 768 + static_cast<int32_t>(w.doc.U32(52) + w.doc.U32(56));
    ASSERT_GE(w.doc.U32(60), 6u);
    EXPECT_EQ(Visible(w.doc.stream.substr(static_cast<size_t>(story), 6)), "Head||");
    const w6test::Run* head = ParagraphRunAt(w.doc, story);
    const w6test::Run* added = ParagraphRunAt(w.doc, story + 5);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(added, nullptr);
    ASSERT_NE(head, added);
    EXPECT_EQ(Operand(head->props.substr(2), 51), 1);
    EXPECT_FALSE(w6test::FindSprm(added->props.substr(2), 51));
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

// An empty header has only the paragraph mark the writer gives it, which nothing gives a font:
// its style formats it (the story's text starts in the default font otherwise).
TEST(Word6WriterStructure, AnEmptyHeadersMarkTakesItsStylesFont) {
    auto w =
        Write(Stream().Source().bytes() + Record(c::HeaderBegin, {"0"}) +
              Record(c::HeaderFooterEnd, {"2", "4", "0", "0"}) + Record(c::FooterBegin, {"0"}) +
              "Foot" + Par() + Record(c::HeaderFooterEnd, {"2", "6", "0", "0"}) + "body" + Par());
    ASSERT_EQ(w.result, 0);
    const int32_t story = 768 + static_cast<int32_t>(w.doc.U32(52) + w.doc.U32(56));
    ASSERT_EQ(Visible(w.doc.stream.substr(static_cast<size_t>(story), 8)), "||Foot||");
    const w6test::Run* mark = w6test::CharacterRunAt(w.doc, story);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(w6test::FindSprm(mark->props, 93));
    const w6test::Run* foot = w6test::CharacterRunAt(w.doc, story + 2);
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(Operand(foot->props, 93), 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

TEST(Word6WriterStructure, NotesHeadersAndAnnotations) {
    auto w = Write(Stream().Source().bytes() + "main" + Record(c::FootnoteBegin, {"0", "0", "1"}) +
                   "note text" + Record(c::FootnoteEnd) + " more" + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "main^2 more|");
    // The reference in a run of its own with sprmCFSpec.
    EXPECT_EQ(Operand(w6test::CharacterRunAt(w.doc, 768 + 4)->props, 117), 1);
    const int32_t ccp_text = static_cast<int32_t>(w.doc.U32(52));
    const int32_t ccp_ftn = static_cast<int32_t>(w.doc.U32(56));
    const std::string story =
        w.doc.stream.substr(768 + static_cast<size_t>(ccp_text), static_cast<size_t>(ccp_ftn) + 1);
    EXPECT_EQ(Visible(story), "^2note text|||");
    const std::string ref = w.doc.Table(104);
    ASSERT_EQ(ref.size(), 10u);
    EXPECT_EQ(Longs(ref, 2),
              (std::vector<uint32_t>{4, static_cast<uint32_t>(ccp_text + ccp_ftn + 1)}));
    EXPECT_EQ(Get16(ref, 8), 1);
    const std::string txt = w.doc.Table(112);
    ASSERT_EQ(txt.size(), 12u);
    EXPECT_EQ(Longs(txt, 3), (std::vector<uint32_t>{0, 11, 14}));
    EXPECT_EQ(w.doc.U32(28), 768u + static_cast<uint32_t>(ccp_text + ccp_ftn) + 1);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});

    // Hidden text becomes an annotation: two positions and one 20-byte record.
    auto a = Write(Stream().Source().bytes() + "x" + Record(c::HiddenText, {"note"}) + "y" + Par());
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(Visible(a.doc.text), "x^5y|");
    const std::string atn = a.doc.Table(120);
    ASSERT_EQ(atn.size(), 8u + 20);
    EXPECT_EQ(atn.substr(8, 16), std::string(16, '\0'));
    EXPECT_EQ(Get32(atn, 24), 0xFFFFFFFFu);
    EXPECT_EQ(a.doc.problems, std::vector<std::string>{});

    // All four kinds: footnotes, headers, annotations and endnotes follow the text in that
    // order, and one more paragraph mark ends them.
    const std::string header = Record(c::HeaderBegin, {"0"}) + "Head" + Par() +
                               Record(c::HeaderFooterEnd, {"2", "4", "0", "0"});
    auto all = Write(Stream().Source().bytes() + header + "body" +
                     Record(c::FootnoteBegin, {"2", "0", "1"}) + "end" + Record(c::FootnoteEnd) +
                     Record(c::FootnoteBegin, {"0", "0", "1"}) + "foot" + Record(c::FootnoteEnd) +
                     Record(c::HiddenText, {"ann"}) + Par());
    ASSERT_EQ(all.result, 0);
    const auto& d = all.doc;
    EXPECT_EQ(Visible(d.text), "body^2^2^5|");
    uint32_t counts = 0;
    for (size_t at = 52; at <= 72; at += 4)
        counts += d.U32(at);
    EXPECT_EQ(d.U32(28), 768 + counts + 1);
    const std::string rest = d.stream.substr(768 + d.text.size(), counts - d.text.size() + 1);
    EXPECT_EQ(Visible(rest), "^2foot||Head|||^5ann||^2end|||");
    // The header story table: 0, the story's end, and its count and 2.
    EXPECT_EQ(Longs(d.Table(176), 3), (std::vector<uint32_t>{0, 6, d.U32(60) + 2}));
    EXPECT_EQ(Longs(d.Table(466), 1), std::vector<uint32_t>{4});  // the endnote's reference
    EXPECT_EQ(d.problems, std::vector<std::string>{});
}

// Headers and footers go by section: one group of stories per section that has any.
TEST(Word6WriterStructure, HeaderGroupsBySection) {
    auto header = [](const char* text, const char* selection, const char* kind) {
        return Record(c::HeaderBegin, {"0"}) + text + Par() +
               Record(c::HeaderFooterEnd, {"2", selection, "0", kind});
    };
    auto footer = [](const char* text) {
        return Record(c::FooterBegin, {"0"}) + text + Par() +
               Record(c::HeaderFooterEnd, {"2", "4", "0", "0"});
    };
    // The first section: an odd-page header and a footer right after it (one group); the
    // second: an odd-page header and a first-page header, with its title page.
    auto w =
        Write(Stream().Source().bytes() + header("H1", "4", "0") + footer("F1") + "one" + Par() +
              kOther + header("H2", "4", "0") + header("T2", "4", "1") + "Two" + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "one~Two|");
    // Stories in section order, each section's in Word's order: odd header, odd footer; odd
    // header, first-page header.
    const int32_t start = 768 + static_cast<int32_t>(w.doc.U32(52) + w.doc.U32(56));
    const std::string stories = w.doc.stream.substr(static_cast<size_t>(start), w.doc.U32(60));
    EXPECT_EQ(Visible(stories), "H1||F1||H2||T2|||");
    EXPECT_EQ(Longs(w.doc.Table(176), 6),
              (std::vector<uint32_t>{0, 4, 8, 12, 16, w.doc.U32(60) + 2}));
    const std::string first = SectionList(w.doc, 2, 0);
    const std::string second = SectionList(w.doc, 2, 1);
    EXPECT_EQ(Operand(first, 153), 0x02 | 0x08);
    EXPECT_EQ(Operand(first, 143), -99999);
    EXPECT_EQ(Operand(second, 153), 0x02 | 0x10);
    EXPECT_EQ(Operand(second, 143), 1);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});

    // An empty header still has a story of two paragraph marks.
    auto empty = Write(Stream().Source().bytes() + Record(c::HeaderBegin, {"0"}) +
                       Record(c::HeaderFooterEnd, {"2", "4", "0", "0"}) + "x" + Par());
    ASSERT_EQ(empty.result, 0);
    EXPECT_EQ(Longs(empty.doc.Table(176), 3), (std::vector<uint32_t>{0, 2, 5}));

    // The story's extra paragraph has the properties of its last one, but codes behind that
    // paragraph's mark (a reader closes the paragraph's widow control there) end with the
    // story: the extra one keeps its style's widow control.
    auto closed = Write(Stream().Source().bytes() + Record(c::HeaderBegin, {"0"}) +
                        Record(c::WidowOrphanOn, {"2"}) + "H" + Par() + Record(c::WidowOrphanOff) +
                        Record(c::HeaderFooterEnd, {"2", "4", "0", "0"}) + "x" + Par());
    ASSERT_EQ(closed.result, 0);
    const int32_t story = 768 + static_cast<int32_t>(closed.doc.U32(52) + closed.doc.U32(56));
    std::vector<int32_t> widow;
    for (const w6test::Run& run : closed.doc.papx) {
        if (run.start < story || run.start >= story + 3) continue;
        auto flag = w6test::FindSprm(run.props.substr(2), 51);
        widow.push_back(flag ? w6test::OperandValue(*flag) : -1);
    }
    EXPECT_EQ(widow, (std::vector<int32_t>{1, -1}))
        << Visible(closed.doc.stream.substr(static_cast<size_t>(story), 3));
}

// Stories are converted as the main text is: tables give their cell and row marks, and
// justification a centred paragraph restores is stated in the next one.
TEST(Word6WriterStructure, TablesAndParagraphsInStories) {
    const std::string table =
        Stream()
            .Rec(c::ColumnDefinition, {"0E", "2", "10", "24", "0", "24", "38", "0", "1440", "3440",
                                       "0", "3440", "5440", "0"})
            .Rec(c::ColumnsBegin)
            .Rec(c::TableRow, {"2", "0", "0", "0000", "0000", "0"})
            .Rec(c::TableCell, {"1", "1", "1", "0", "0"})
            .Text("a")
            .Rec(c::ColumnBreak)
            .Rec(c::TableCell, {"2", "1", "1", "0", "0"})
            .Text("b")
            .Rec(c::ColumnBreak)
            .Rec(c::ColumnsEnd)
            .bytes();
    auto w = Write(Stream().Source().bytes() + Record(c::HeaderBegin, {"0"}) + table +
                   Record(c::HeaderFooterEnd, {"2", "4", "0", "0"}) + "x" +
                   Record(c::FootnoteBegin, {"0", "0", "1"}) + Record(c::CenterBegin) + "c" +
                   Par() + "d" + Record(c::FootnoteEnd) + Par());
    ASSERT_EQ(w.result, 0);
    const std::string rest =
        w.doc.stream.substr(768 + w.doc.text.size(), w.doc.U32(56) + w.doc.U32(60));
    EXPECT_EQ(Visible(rest), "^2c|d||a#b##|||");
    // The footnote's second paragraph states left justification.
    const int32_t d = 768 + static_cast<int32_t>(w.doc.text.size()) + 3;
    const w6test::Run* run = nullptr;
    for (const w6test::Run& r : w.doc.papx) {
        if (r.start <= d && d < r.end) run = &r;
    }
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Operand(run->props.substr(2), 5), 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

TEST(Word6WriterStructure, Fields) {
    auto w = Write(Stream().Source().bytes() + "ab" + Record(c::PageNumber) + "c" + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "ab^19 PAGE ^20^21c|");
    const std::string plc = w.doc.Table(216);
    ASSERT_EQ(plc.size(), 4u * 4 + 3 * 2);
    EXPECT_EQ(Longs(plc, 3), (std::vector<uint32_t>{2, 9, 10}));
    EXPECT_EQ(plc.substr(16), std::string("\x13\x21\x14\xFF\x15\x8C", 6));
    EXPECT_EQ(Operand(w6test::CharacterRunAt(w.doc, 768 + 2)->props, 117), 1);
    EXPECT_FALSE(w6test::FindSprm(w6test::CharacterRunAt(w.doc, 768 + 4)->props, 117));
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});

    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"page count", Record(c::PageCount), "^19 NUMPAGES ^20^21"},
        {"page reference", Record(c::CrossReference, {"0", "0", "1st ref", "7"}),
         "^19 PAGEREF XstXref ^207^21"},
        {"reference", Record(c::CrossReference, {"0", "10", "Intro"}), "^19 REF Intro ^20^21"},
        {"date", Record(c::DateTime, {"31", "2F", "32", "2F", "34", "0"}),
         "^19 DATE \\@ \"DD/MM/YYYY\" ^20^21"},
        {"included text", Record(c::IncludeFile, {"sub\\a.doc"}),
         "^19 INCLUDETEXT \"sub\\\\a.doc\" ^20^21"},
        {"included picture", Record(c::PictureFile, {"p.wmf"}),
         "^19 INCLUDEPICTURE \"p.wmf\" ^20^21"},
        {"table sum",
         Record(c::TableCalculation, {"0", "v", "1", "1"}) + "123" +
             Record(c::TableCalculation, {"1"}),
         "^19 = SUM(ABOVE) ^20123^21"},
        {"contents entry", Record(c::MarkedTextBegin, {"0", "Chapter"}),
         "^19 TC \"Chapter\" \\L 1 ^21"},
        {"index entry", Record(c::MarkedTextBegin, {"20", "main", "sub"}),
         "^19 XE \"main:sub\" ^21"},
        {"generated text marks", Record(c::GeneratedTextBegin) + "g" + Record(c::GeneratedTextEnd),
         "g"},
    };
    for (const Case& k : cases) {
        auto f = Write(Stream().Source().bytes() + k.body + Par());
        ASSERT_EQ(f.result, 0) << k.name;
        EXPECT_EQ(Visible(f.doc.text), k.text + "|") << k.name;
        EXPECT_EQ(f.doc.problems, std::vector<std::string>{}) << k.name;
    }
    // Entries are hidden and have no field record.
    auto tc = Write(Stream().Source().bytes() + Record(c::MarkedTextBegin, {"0", "C"}) + Par());
    EXPECT_EQ(tc.doc.U32(220), 0u);
    EXPECT_EQ(Operand(w6test::CharacterRunAt(tc.doc, 768 + 3)->props, 67), 1);
}

TEST(Word6WriterStructure, Bookmarks) {
    // Limits 10, 5, 10: the limit table 5, 10, 10 and the indexes 2, 0, 1.
    auto mark = [](const char* kind, const char* name) {
        return Record(c::CrossReference, {kind, "0", name});
    };
    auto w = Write(Stream().Source().bytes() + mark("1", "Alpha") + "12345" + mark("1", "Beta") +
                   mark("2", "beta") + "67890" + mark("2", "ALPHA") + mark("3", "Gamma") +
                   mark("2", "Unknown") + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "1234567890|");
    const std::string names = w.doc.Table(256);
    EXPECT_EQ(names, std::string("\x13\x00\x05"
                                 "Alpha\x04"
                                 "Beta\x05"
                                 "Gamma",
                                 19));
    const std::string bkf = w.doc.Table(264);
    const uint32_t end = w.doc.U32(28) - 768 + 4;
    EXPECT_EQ(Longs(bkf, 7), (std::vector<uint32_t>{0, 5, 10, end, 2, 0, 1}));
    EXPECT_EQ(Longs(w.doc.Table(272), 4), (std::vector<uint32_t>{5, 10, 10, end}));

    auto none = Write(w6test::ParagraphStream({"x"}));
    for (size_t at = 256; at < 280; at += 4)
        EXPECT_EQ(none.doc.U32(at), 0u) << at;
}

// The scales are the size in thousandths of the goal size, to the nearest one, so that a
// reader that multiplies them back (and rounds) finds the size it gave.
TEST(Word6WriterStructure, PictureScalesAreRoundedToTheNearestThousandth) {
    const std::string wmf = "0100090000036C00000000000000";
    const struct {
        const char* width;
        const char* goal;
        int scale;
    } cases[] = {{"459", "700", 656}, {"720", "1440", 500}, {"1000", "2880", 347},
                 {"1", "3", 333},     {"2", "3", 667},      {"1440", "1440", 1000}};
    for (const auto& k : cases) {
        const std::string picture =
            Record(c::PictureHeader, {"1", "0", "0", "0", k.width, k.width, k.goal, k.goal}) +
            Record(c::PictureData, {"0", wmf});
        auto w = Write(Stream().Source().bytes() + "a" + picture + Par());
        ASSERT_EQ(w.result, 0) << k.width;
        const w6test::Run* run = w6test::CharacterRunAt(w.doc, 768 + 1);
        ASSERT_NE(run, nullptr) << k.width;
        auto loc = w6test::FindSprm(run->props, 68);
        ASSERT_TRUE(loc.has_value()) << k.width;
        const uint32_t at = static_cast<uint32_t>(w6test::OperandValue(*loc));
        EXPECT_EQ(Get16(w.doc.stream, at + 32), k.scale) << k.width << " of " << k.goal;
        EXPECT_EQ(Get16(w.doc.stream, at + 34), k.scale) << k.width << " of " << k.goal;
    }
}

// A Windows metafile of the intermediate file is copied; its character's run points at the
// picture block.
TEST(Word6WriterStructure, Pictures) {
    const std::string wmf = "0100090000036C00000000000000";
    const std::string picture =
        Record(c::PictureHeader, {"1", "0", "0", "0", "720", "720", "1440"}) +
        Record(c::PictureData, {"0", wmf});
    auto w = Write(Stream().Source().bytes() + "a" + picture + "b" + picture + Par());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(Visible(w.doc.text), "a^1b^1|");
    EXPECT_EQ(static_cast<uint8_t>(w.doc.stream[10]), 0x08);
    const size_t bytes = wmf.size() / 2;
    std::vector<uint32_t> offsets;
    for (int32_t at : {768 + 1, 768 + 3}) {
        const w6test::Run* run = w6test::CharacterRunAt(w.doc, at);
        ASSERT_NE(run, nullptr);
        auto loc = w6test::FindSprm(run->props, 68);
        ASSERT_TRUE(loc.has_value());
        offsets.push_back(static_cast<uint32_t>(w6test::OperandValue(*loc)));
    }
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[1], offsets[0] + 58 + bytes);
    const std::string& s = w.doc.stream;
    EXPECT_EQ(Get32(s, offsets[0]), 58 + bytes);
    EXPECT_EQ(Get16(s, offsets[0] + 4), 58);
    EXPECT_EQ(Get16(s, offsets[0] + 6), 8);
    EXPECT_EQ(Get16(s, offsets[0] + 28), 1440);  // goal width
    EXPECT_EQ(Get16(s, offsets[0] + 30), 720);   // goal height: the height
    EXPECT_EQ(Get16(s, offsets[0] + 32), 500);
    EXPECT_EQ(Get16(s, offsets[0] + 34), 1000);
    EXPECT_EQ(s.substr(offsets[0] + 58, 4), std::string("\x01\x00\x09\x00", 4));
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});

    // The picture's paragraph has single spacing, the next one none of its own: not even
    // when single spacing is asked for right behind the picture's paragraph (a reader ends
    // the picture paragraph's spacing so). Other spacing there, and single spacing anywhere
    // else, are the paragraph's own.
    const std::string single = Record(c::LineSpacing, {"2", "2", "240"});
    const std::string twice = Record(c::LineSpacing, {"2", "4", "480"});
    auto spaced =
        Write(Stream().Source().bytes() + "a" + picture + Par() + single + "b" + Par() + twice +
              "c" + Par() + single + "d" + Par() + "e" + picture + Par() + twice + "f" + Par());
    ASSERT_EQ(spaced.result, 0);
    const std::vector<w6test::Paragraph> paragraphs = w6test::Paragraphs(spaced.doc);
    ASSERT_EQ(paragraphs.size(), 6u);
    const int32_t kNone = -1;
    const int32_t lines[] = {240, kNone, 480, 240, 240, 480};
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        auto line = w6test::FindSprm(paragraphs[i].props.substr(2), 20);
        EXPECT_EQ(line ? static_cast<int16_t>(w6test::OperandValue(line->substr(0, 2))) : kNone,
                  lines[i])
            << paragraphs[i].text;
    }

    // No picture, or one of an unknown format: no block, fHasPic 0.
    auto unknown = Write(Stream().Source().bytes() + "a" + Record(c::PictureHeader, {"699"}) +
                         Record(c::PictureData, {"0", wmf}) + Par());
    ASSERT_EQ(unknown.result, 0);
    EXPECT_EQ(Visible(unknown.doc.text), "a|");
    EXPECT_EQ(static_cast<uint8_t>(unknown.doc.stream[10]), 0);
    // A kind no graphics filter here converts is dropped without a trace.
    auto png = Write(Stream().Source().bytes() + "a" +
                     Record(c::PictureHeader, {"520", "0", "0", "0", "720", "720", "720", "720"}) +
                     Record(c::PictureData, {"89504E47"}) + "b" + Par());
    ASSERT_EQ(png.result, 0);
    EXPECT_EQ(Visible(png.doc.text), "ab|");
}

}  // namespace
