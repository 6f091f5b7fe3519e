// PVX48T's character-group settings, tab group, marks, references, includes, comments and
// deleted text; styles and generated lists; the outline definition and paragraph numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "intermediate.h"
#include "shared/wp6_file.h"
#include "test_filter.h"
#include "wp6_oracle.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using wp6wtest::B;
using wp6wtest::Content;
using wp6wtest::Convert;
using wp6wtest::Function;
using wp6wtest::RunTool;
using wp6wtest::W16;
using wp6wtest::Written;
namespace packet = pvx::wp6::packet;

// Widens each byte to a 16-bit character, low byte first, as the packets and names store their
// text. No terminator is added, so callers append W16(0) where the text must end.
std::string Chars16(const std::string& text) {
    std::string s;
    for (char c : text)
        s += B({static_cast<unsigned char>(c), 0});
    return s;
}

// Each case converts a short stream and compares the whole content, so an extra byte fails as
// surely as an absent one. An unknown, zero or absent language falls back to US. The indent's 720
// comes out as 600, a factor of 5/6. After JustifyRight the flush right functions are left out,
// because the line is already set to the right.
TEST(Wp6WriterCharacterGroup, SettingsAndTabGroup) {
    const std::string hidden_on = Function(0xD4, 0x42, 1, B({0, 0}));
    struct Case {
        Stream stream;
        // The exact bytes expected. An empty string means that the record must leave no trace in
        // the content, as for LetterSpacingOn.
        std::string content;
    } cases[] = {
        {Stream().Rec(Language, {"1031"}), Function(0xD4, 0x1C, 0, B({2, 0, 'D', 'E', '?', '?'}))},
        {Stream().Rec(Language, {"0"}), Function(0xD4, 0x1C, 0, B({2, 0, 'U', 'S', '?', '?'}))},
        {Stream().Rec(Language), Function(0xD4, 0x1C, 0, B({2, 0, 'U', 'S', '?', '?'}))},
        {Stream().Rec(Language, {"9999"}), Function(0xD4, 0x1C, 0, B({2, 0, 'U', 'S', '?', '?'}))},
        {Stream().Rec(LetterSpacingOn, {"1", "20"}), ""},
        {Stream().Rec(LetterSpacingOff), Function(0xD4, 0x16, 0, B({1, 0, 0}))},
        {Stream().Rec(ColorOn, {"0", "255", "0", "0"}),
         Function(0xD4, 0x18, 0, B({3, 0, 0xFF, 0, 0}))},
        {Stream().Rec(Shading, {"1", "50", "0"}), ""},
        {Stream().Rec(Shading, {"0", "50", "0"}), Function(0xD4, 0x19, 0, B({1, 0, 50}))},
        {Stream().Rec(HiddenAttrOn), hidden_on},
        {Stream().Rec(WpSingleByte144), B({0x90})},
        {Stream().Rec(CenterTabPrefix).Rec(AdvanceToNextStop), Function(0xE0, 0x51, 0, B({0, 0}))},
        {Stream().Rec(Indent, {"0", "5", "0", "720"}),
         Function(0xE0, 0x30, 0, B({0, 0}) + W16(600))},
        {Stream().Rec(MarginRelease, {"5", "720"}), Function(0xE0, 0, 0, B({0, 0}))},
        {Stream().Rec(FlushRightBegin, {"10"}).Text("r").Rec(FlushRightEnd),
         Function(0xE0, 0x80, 0, B({0, 0})) + "r" + B({0x88})},
        {Stream().Rec(JustifyRight).Rec(FlushRightBegin, {"10"}).Text("r").Rec(FlushRightEnd),
         Function(0xD3, 5, 0, B({1, 0, 3})) + "r"},
        {Stream().Rec(CenterBegin, {"0"}).Text("c").Rec(FlushRightEnd).Rec(CenterEnd),
         Function(0xE0, 0x40, 0, B({0, 0})) + "c"},
        {Stream().Raw(DeletedText, "gone"), B({0xF2, 13, 0xF2}) + "gone" + B({0xF3, 13, 0xF3})},
    };
    for (const Case& c : cases) {
        // Every case is a conversion of its own, so a setting such as JustifyRight can't carry
        // over into the next one.
        Written w = Convert(c.stream.bytes());
        ASSERT_EQ(w.result, 0);
        EXPECT_EQ(Content(w), c.content);
    }
}

// The first digit of the mark's type picks the kind: 0 gives subgroups 0x0A and 0x0B, 5 the named
// list pair 0x0C and 0x0D, and 2 an index entry. For type 02 the second digit is passed on as the
// 2 in the function's data.
TEST(Wp6WriterMarks, ContentsListIndexAndNesting) {
    Written w = Convert(Stream()
                            .Rec(MarkedTextBegin, {"02", "Entry"})
                            .Rec(MarkedTextBegin, {"22", "inner"})
                            .Text("x")
                            .Rec(MarkedTextEnd, {"22"})
                            .Rec(MarkedTextEnd, {"02"})
                            .bytes());
    ASSERT_EQ(w.result, 0);
    const std::string on = Function(0xD4, 0x42, 1, B({0, 0}));
    const std::string off = Function(0xD4, 0x43, 1, B({0, 0}));
    // The entry text of the outer mark becomes content between hidden on and hidden off. The mark
    // nested inside it is dropped with its text "inner" and its end record, while the "x" it
    // encloses stays.
    EXPECT_EQ(Content(w), on + Function(0xD4, 0x0A, 1, B({3, 0, 2, 0, 0})) + "Entry" + "x" +
                              Function(0xD4, 0x0B, 1, B({3, 0, 2, 0, 0})) + off);

    Written list = Convert(Stream()
                               .Rec(MarkedTextBegin, {"50", "Figs"})
                               .Text("y")
                               .Rec(MarkedTextEnd, {"50"})
                               .Rec(MarkedTextBegin, {"20", "Head", "Sub"})
                               .Rec(MarkedTextEnd, {"20"})
                               .bytes());
    ASSERT_EQ(list.result, 0);
    // The leading word counts the bytes behind it: four characters of two bytes and a two-byte
    // terminator make 10. The closing function repeats this name although the end record carries
    // just "50", so the writer has to remember it from the begin.
    const std::string name = W16(10) + Chars16("Figs") + W16(0);
    const auto index = list.OfType(packet::kMarkedTextE);
    ASSERT_EQ(index.size(), 1u);
    // An index entry keeps its heading and subheading in a packet, each ending in a zero word,
    // with one more zero word at the end. The content then holds a single function that refers to
    // the packet by index, and the end record adds nothing.
    EXPECT_EQ(index[0]->data, W16(0) + Chars16("Head") + W16(0) + Chars16("Sub") + W16(0) + W16(0));
    EXPECT_EQ(Content(list),
              on + Function(0xD4, 0x0C, 1, name) + "y" + Function(0xD4, 0x0D, 1, name) + off +
                  Function(0xD4, 6, 0x80, B({1}) + W16(list.IndexOf(index[0])) + W16(0)));
}

// Three kinds of link to something outside the running text, each compared with the packets it
// creates as well as with the content. Indexes are looked up through IndexOf, so the test doesn't
// depend on how many packets come before.
TEST(Wp6WriterMarks, ReferencesIncludesAndComments) {
    Written w = Convert(Stream()
                            .Rec(CrossReference, {"01", "0", "bm", "12"})
                            .Rec(CrossReference, {"01", "0", "bm", "12"})
                            .Rec(CrossReference, {"02", "0", "bm"})
                            .Rec(CrossReference, {"00", "9", "target"})
                            .bytes());
    ASSERT_EQ(w.result, 0);
    // The functions name the target.
    const std::string pair = W16(6) + Chars16("bm") + W16(0);
    const auto lead = w.OfType(packet::kLeadText);
    ASSERT_EQ(lead.size(), 1u);
    EXPECT_EQ(lead[0]->data, W16(0xFFFF) + B({0x18, 0x50}) + Chars16("target") + W16(0));
    // Three records name "bm", but one pair of subgroups 4 and 5 comes out. The last record takes
    // another path: its target is stored in a lead text packet, and the function holds that
    // packet's index.
    EXPECT_EQ(Content(w), Function(0xD5, 4, 3, pair) + Function(0xD5, 5, 3, pair) +
                              Function(0xD4, 0x25, 0x80,
                                       B({1}) + W16(w.IndexOf(lead[0])) + std::string(10, '\0')));

    Written inc = Convert(Stream()
                              .Rec(SubdocumentInfo, {"7"})
                              .Rec(IncludeFile, {"part.wpd", "1"})
                              .Rec(IncludeFile, {"part.wpd", "2"})
                              .bytes());
    ASSERT_EQ(inc.result, 0);
    const auto names = inc.OfType(packet::kTextC);
    // Both include records name the same file, so they must share one packet. The two functions
    // below therefore carry the same index k.
    ASSERT_EQ(names.size(), 1u);
    const int k = inc.IndexOf(names[0]);
    // The first function lists three packet indexes, k and two zeros, then a size word of 3 that
    // covers W16(7) and the final 1. The 7 comes from the SubdocumentInfo record before it, so
    // that record has to be held until the include arrives.
    EXPECT_EQ(
        Content(inc),
        Function(0xD4, 0x0E, 0x81, B({3}) + W16(k) + W16(0) + W16(0) + W16(3) + W16(7) + B({1})) +
            Function(0xD4, 0x0F, 0x81, B({1}) + W16(k) + W16(3) + W16(0) + B({1})));

    // A comment is reached in two steps: the function in the content holds the index of the hidden
    // text packet, and that packet holds the index of the subdocument with the text. The text
    // itself must not show up between "a" and "b".
    Written comment = Convert(Stream().Text("a").Raw(HiddenText, "fives").Text("b").bytes());
    ASSERT_EQ(comment.result, 0);
    const auto subs = comment.OfType(packet::kSubdocument);
    const auto hidden = comment.OfType(packet::kHiddenText);
    ASSERT_EQ(subs.size(), 1u);
    ASSERT_EQ(hidden.size(), 1u);
    // The comment's text starts behind ten leading bytes of the subdocument packet.
    EXPECT_EQ(subs[0]->data.substr(10), "fives");
    EXPECT_EQ(hidden[0]->data.size(), 23u);
    EXPECT_EQ(hidden[0]->data.substr(0, 4), W16(1) + W16(comment.IndexOf(subs[0])));
    EXPECT_EQ(
        Content(comment),
        "a" + Function(0xD4, 0x1D, 0x80, B({1}) + W16(comment.IndexOf(hidden[0])) + W16(0)) + "b");
}

// The same stream is converted for both settings of the second argument. With "0" the border is
// left out and bold stays an ordinary attribute code; with "1" a function 0xD3 0x17 comes first
// and holds the bold attribute in its data.
TEST(Wp6WriterMarks, BorderTextOnlyFor61) {
    const std::string stream = Stream()
                                   .Rec(WpParagraphGroup23, {"1", "0", "0", "0", "50", "1111"})
                                   .Rec(BoldOn)
                                   .Text("Boxed text")
                                   .Rec(WpParagraphGroup23, {"0"})
                                   .Text("z")
                                   .bytes();
    Written old = Convert(stream, "0");
    ASSERT_EQ(old.result, 0);
    EXPECT_EQ(Content(old), B({0xF2, 12, 0xF2}) + "Boxed\x80textz");
    Written w = Convert(stream, "1");
    ASSERT_EQ(w.result, 0);
    const std::string content = Content(w);
    ASSERT_GE(content.size(), 5u);
    EXPECT_EQ(content.substr(0, 2), B({0xD3, 0x17}));
    // The low byte of the size is enough here: 39 bytes of data plus 8 bytes around them make 47.
    const size_t size = static_cast<uint8_t>(content[2]);
    // Five bytes stand before the data (group, subgroup, a two-byte size, flags) and three behind
    // it, hence the start at 5 and the length of size - 8.
    const std::string data = content.substr(5, size - 8);
    ASSERT_EQ(data.size(), 39u);
    EXPECT_EQ(data.substr(3, 2), W16(w.IndexOf(w.OfType(packet::kBorderStyle).back())));
    EXPECT_EQ(data.substr(5, 2), W16(w.IndexOf(w.OfType(packet::kFillStyle).back())));
    // "Boxed" has five characters and "text" four; the blank between them, written as 0x80, isn't
    // counted.
    EXPECT_EQ(static_cast<uint8_t>(data[9]), 9);    // non-blank characters
    // 0x80 * 32 is 0x1000, which is bit 12, and 12 is also the number of bold in the code 0xF2 12
    // 0xF2.
    EXPECT_EQ(data.substr(10, 2), W16(0x80 * 32));  // bold
    EXPECT_EQ(content.substr(size), "Boxed\x80textz");
}

// Three definitions leave one usable style: the second reuses number 1 and is ignored, and the
// third has no codes, so its range puts nothing around "e". The begin and end records are doubled
// on purpose, and must still give a single range.
TEST(Wp6WriterStyles, DefinitionsRangesAndCodesEnd) {
    const std::string def = Stream::Record(NamedFormatOffCodes);
    Stream s;
    // A hex escape takes in every hex digit that follows it, so "\x1F" and "1" have to stay
    // separate literals; joined, they would be read as \x1F1.
    s.Raw(NamedFormatDefinition,
          "Heading Level\x1F"
          "1\x1F" +
              Stream::Record(BoldOn) + def + Stream::Record(BoldOff));
    s.Raw(NamedFormatDefinition,
          "Again\x1F"
          "1\x1F" +
              Stream::Record(ItalicOn));  // number 1 again
    s.Raw(NamedFormatDefinition,
          "Empty\x1F"
          "2\x1F" +
              def);
    s.Rec(NamedFormatBegin, {"Heading Level", "1", "0"})
        .Rec(NamedFormatBegin, {"Heading Level", "1", "0"})
        .Rec(NamedFormatCodesEnd)
        .Text("T")
        .Rec(NamedFormatEnd, {"Heading Level", "1", "0"})
        .Rec(NamedFormatEnd, {"Heading Level", "1", "0"})
        .Rec(NamedFormatCodesEnd)
        .Text("next")
        .Rec(NamedFormatBegin, {"Empty", "2", "0"})
        .Text("e");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    std::vector<const wp6wtest::Entry*> styles;
    for (const auto* e : w.OfType(packet::kStyle))
        if (e->data.size() > 40 && e->data[26] == 3) styles.push_back(e);
    ASSERT_EQ(styles.size(), 1u);
    const std::string& p = styles[0]->data;
    // Eleven characters of two bytes fill these 22 bytes: the first eight of the name, "Heading ",
    // and then 001.
    EXPECT_EQ(p.substr(32, 22), Chars16("Heading 001"));
    EXPECT_EQ(p.substr(6, 4), B({24 + 34, 0, 0, 0}));
    // The rest of the packet is the on codes followed directly by the off codes. They start at 58,
    // the same value that the four bytes at offset 6 hold.
    EXPECT_EQ(p.substr(58), B({0xF2, 12, 0xF2, 0xF3, 12, 0xF3}));
    EXPECT_EQ(styles[0]->uses, 2);  // one style-on written
    const int index = w.IndexOf(styles[0]);
    // The stream has no Par record, so the 0xCC comes from the end of the style, which also ends
    // the paragraph. Without it "next" would run on in the styled paragraph.
    const std::string want =
        Function(0xDD, 4, 0x82, B({1}) + W16(index) + W16(3) + W16(0xFFFF) + B({0xFF})) + "T" +
        Function(0xDD, 8, 0x83, B({1}) + W16(index) + W16(2) + W16(0xFFFF)) +
        Function(0xDD, 9, 3, B({0, 0})) + B({0xCC}) + "next" + "e";
    EXPECT_EQ(Content(w), want);
}

// The subgroups of the style group's functions (0xDD) in a document area, in order.
std::string StyleGroupSubgroups(const std::string& content) {
    std::string subgroups;
    // The walk needs four bytes to read a function's head, so a shorter tail is left unread.
    for (size_t at = 0; at + 4 <= content.size();) {
        const auto code = static_cast<uint8_t>(content[at]);
        // Codes from 0xD0 to 0xEF carry their size and can be stepped over whole; anything else is
        // passed a byte at a time.
        if (code < 0xD0 || code > 0xEF) {
            ++at;
            continue;
        }
        if (code == 0xDD) subgroups += std::to_string(content[at + 1]) + " ";
        // The casts keep bytes above 0x7F from becoming negative where char is signed, which would
        // spoil the size.
        const size_t size =
            static_cast<uint8_t>(content[at + 2]) | static_cast<uint8_t>(content[at + 3]) << 8;
        // Stepping over the whole function keeps a 0xDD inside its data from being taken for a
        // style function. A size of 0 moves on by one byte, so the loop can't stall.
        at += size > 0 ? size : 1;
    }
    return subgroups;
}

// A writer that repeats the paragraph's style in every group (AbiWord's RTF) ends the range
// and begins it again inside the paragraph, also around a note's text: the style stays on,
// since WordPerfect would end the paragraph at the style's end.
TEST(Wp6WriterStyles, RangeOfTheSameStyleBegunAgainKeepsTheParagraphWhole) {
    const std::string def = Stream::Record(NamedFormatOffCodes);
    Stream s;
    s.Raw(NamedFormatDefinition,
          "Body\x1F"
          "1\x1F" +
              Stream::Record(ItalicOn) + def + Stream::Record(ItalicOff));
    auto end = [&] {
        // What stands between the range's end and NamedFormatCodesEnd belongs to the style, so
        // this ItalicOff must not appear as an attribute change of its own.
        s.Rec(NamedFormatEnd, {"Body", "1", "0"}).Rec(ItalicOff).Rec(NamedFormatCodesEnd);
    };
    auto begin = [&] {
        s.Rec(NamedFormatBegin, {"Body", "1", "0"}).Rec(ItalicOn).Rec(NamedFormatCodesEnd);
    };
    begin();
    s.Text("one ");
    end();
    begin();
    s.Rec(BoldOn).Text("two").Rec(BoldOff);
    s.Rec(FootnoteBegin, {"00", "00", "01", "00", "02", "00", "02", "01", "FF", "10", "72", "8D"});
    // This end falls inside the note although its begin was in the body, and the end after "note"
    // likewise has its begin again in the body. The writer must bridge the range across the note's
    // borders.
    end();
    begin();
    s.Text("note");
    end();
    s.Rec(FootnoteEnd);
    begin();
    s.Text(" three");
    end();
    s.Par();
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    // One range from the first begin to the last end.
    const std::string content = Content(w);
    // begin() and end() each run four times, yet the body shows one sequence.
    EXPECT_EQ(StyleGroupSubgroups(content), "4 5 6 7 8 9 ");
    EXPECT_EQ(std::count(content.begin(), content.end(), '\xCC'), 1);

    // Behind a paragraph's end the next paragraph's range is its own.
    Stream two;
    two.Raw(NamedFormatDefinition,
            "Body\x1F"
            "1\x1F" +
                Stream::Record(ItalicOn) + def + Stream::Record(ItalicOff));
    for (const char* text : {"first", "second"}) {
        two.Rec(NamedFormatBegin, {"Body", "1", "0"}).Rec(ItalicOn).Rec(NamedFormatCodesEnd);
        // The paragraph ends before the range does, so the following begin of the same style must
        // open a new range and not continue the old one.
        two.Text(text).Par();
        two.Rec(NamedFormatEnd, {"Body", "1", "0"}).Rec(ItalicOff).Rec(NamedFormatCodesEnd);
    }
    const Written both = Convert(two.bytes());
    ASSERT_EQ(both.result, 0);
    EXPECT_EQ(StyleGroupSubgroups(Content(both)), "4 5 6 7 8 9 4 5 6 7 8 9 ");
    // The skip affects just the check with the external tool; everything above has already run by
    // then.
    if (wp6test::FindProgram("wpd2raw").empty()) GTEST_SKIP() << "wpd2raw is not installed";
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("styled.wpd"), w.file);
    const std::string raw = RunTool("wpd2raw", dir.File("styled.wpd"));
    EXPECT_EQ(wp6test::CallCount(raw, "openParagraph"), 2u) << raw;  // the body and the note
}

TEST(Wp6WriterStyles, DefinitionWithoutEndCodesEndsAtItsRecordEnd) {
    Stream s;
    s.Raw(NamedFormatDefinition,
          "Plain\x1F"
          "3\x1F" +
              Stream::Record(BoldOn));
    s.Text("after");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    // The bold of the definition must not leak into the content, and the text after the record
    // must not be swallowed as part of the definition.
    EXPECT_EQ(Content(w), "after");
    bool found = false;
    // No range uses this style, but its packet has to be written all the same. The name is
    // searched for in its widened form.
    for (const auto* e : w.OfType(packet::kStyle))
        found = found || e->data.find(Chars16("Plain")) != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Wp6WriterStyles, GeneratedTextKinds) {
    // Each tuple holds the kind in the record, the byte expected in the function and the flags
    // expected on the packet. The byte isn't the kind itself: 0, 1 and 2 become 0, 2 and 3.
    for (auto [kind, byte, type_flags] : {std::tuple{"0", 0, 5}, {"1", 2, 9}, {"2", 3, 9}}) {
        Written w = Convert(Stream().Rec(GeneratedTextBegin, {kind}).Rec(GeneratedTextEnd).bytes());
        ASSERT_EQ(w.result, 0);
        const auto lists = w.OfType(packet::kGeneratedText);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0]->flags, type_flags);
        EXPECT_EQ(Content(w),
                  Function(0xD3, 22, 0x80, B({1}) + W16(w.IndexOf(lists[0])) + W16(1) + B({byte})) +
                      Function(0xD3, 8, 1, B({2, 0, 0, 0})) +
                      Function(0xD3, 9, 1, B({2, 0, 0, 0})));
    }
}

TEST(Wp6WriterOutline, DefinitionsAndParagraphNumbers) {
    Written w = Convert(Stream()
                            .Rec(ParagraphNumberBegin, {"2"})
                            .Rec(ParagraphNumberEnd)
                            .Text("x")
                            .Rec(ParagraphNumberBegin)
                            .Text("1.")
                            .Rec(ParagraphNumberEnd)
                            .Rec(ParagraphNumberBegin, {"12"})
                            .Rec(ParagraphNumberEnd)
                            .bytes());
    ASSERT_EQ(w.result, 0);
    // The level counts from 0 in the function, so level 2 is written as 1. The record pair
    // encloses no text, so the writer supplies the number "a" itself; where the stream has text,
    // as with "1.", that text is used.
    const std::string level2 = Function(0xD8, 6, 0, B({4, 0, 1, 1, 0, 0})) +
                               Function(0xD4, 0x32, 3, B({4, 0, 0, 0, 1, 1})) +
                               Function(0xDA, 12, 3, B({1, 0, 1})) + "a" +
                               Function(0xD4, 0x33, 3, B({0, 0}));
    const std::string content = Content(w);
    EXPECT_EQ(content.substr(0, level2.size()), level2);
    // A missing level is 1, a level above 8 is 8.
    EXPECT_NE(content.find(Function(0xDA, 12, 3, B({1, 0, 0})) + "1."), std::string::npos);
    EXPECT_NE(content.find(Function(0xDA, 12, 3, B({1, 0, 7}))), std::string::npos);

    // A count of levels, then six fields for each level. The third is the number style, where 2
    // gives "a" and 4 gives "i", the fifth is the text behind the number, and a 1 in the sixth
    // puts the level above in front.
    const std::string levels =
        "3\x1F"
        "1\x1F\x1F"
        "0\x1F"
        "0\x1F"
        ".\x1F"
        "0\x1F"
        "1\x1F\x1F"
        "2\x1F"
        "0\x1F"
        ".\x1F"
        "0\x1F"
        "1\x1F\x1F"
        "4\x1F"
        "0\x1F"
        ".\x1F"
        "1\x1F";
    Written d =
        Convert(Stream().Raw(NumberingDefinition, levels).Raw(NumberingDefinition, levels).bytes());
    ASSERT_EQ(d.result, 0);
    const auto outlines = d.OfType(packet::kNumbering);
    ASSERT_EQ(outlines.size(), 2u);
    // The same definition sent twice gives two outlines, which need different names. Five
    // characters and the terminator fill the 12 bytes.
    EXPECT_EQ(outlines[0]->data.substr(47, 12), Chars16("OUTL0") + W16(0));
    EXPECT_EQ(outlines[1]->data.substr(47, 12), Chars16("OUTL1") + W16(0));
    // Level 3 includes level 2: "a.i.".
    const std::string& p = outlines[0]->data;
    // The packet stores a two-byte offset, low byte first, to the text of level 3 within the same
    // packet. That text is four characters and a terminator, 10 bytes.
    const int slot3 = static_cast<uint8_t>(p[29 + 6]) | (static_cast<uint8_t>(p[30 + 6]) << 8);
    EXPECT_EQ(p.substr(static_cast<size_t>(slot3), 10), Chars16("a.i.") + W16(0));
    EXPECT_EQ(static_cast<uint8_t>(p.back()), 0x31);
    EXPECT_EQ(Content(d).substr(0, 2), B({0xD3, 14}));

    // A level of style 6: no outline, the numbers pass through as text.
    Written off = Convert(Stream()
                              .Raw(NumberingDefinition,
                                   "1\x1F"
                                   "1\x1F\x1F"
                                   "6\x1F"
                                   "0\x1F\x1F"
                                   "0\x1F")
                              .Rec(ParagraphNumberBegin, {"1"})
                              .Text("7")
                              .Rec(ParagraphNumberEnd)
                              .bytes());
    ASSERT_EQ(off.result, 0);
    EXPECT_TRUE(off.OfType(packet::kNumbering).empty());
    // Without an outline the paragraph number records write no functions at all, and what they
    // enclose stays as plain text.
    EXPECT_EQ(Content(off), "7");
}

}  // namespace
