// Character and paragraph properties: what each code makes of the pending record, as the
// sprm lists of the runs and paragraphs written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;
using Sprms = std::vector<std::pair<int, int32_t>>;

// Shorthand for one record's bytes, so that the cases below can join several codes with + into a
// stream fragment.
std::string Record(int code, std::initializer_list<std::string_view> params = {}) {
    return Stream::Record(code, params);
}

// Each sprm of a list with its value (the operand's little-endian value, or its size for the
// lists of variable length).
Sprms Values(const std::string& list) {
    // The order of the list is kept, so the comparisons below check the order of the sprms as well
    // as their values. ParseSprms stops at a sprm it does not know, which shows here as a list
    // that is too short.
    Sprms out;
    for (const w6test::Sprm& s : w6test::ParseSprms(list)) {
        // An operand of more than 4 bytes does not fit the int32_t value, so its size stands for
        // it. The numbers named here give their size even when the operand is short: sprm 15 with
        // two tab stops gives 2 + 3 * 2 = 8.
        const bool variable = s.operand.size() > 4 || s.number == 12 || s.number == 15 ||
                              s.number == 190 || s.number == 191 || s.number == 74 ||
                              s.number == 68;
        // Line spacing: its line value (the multiple flag behind it is always 0).
        const std::string operand = s.number == 20 ? s.operand.substr(0, 2) : s.operand;
        out.emplace_back(s.number, variable ? static_cast<int32_t>(s.operand.size())
                                            : w6test::OperandValue(operand));
    }
    return out;
}

// The properties of the text "y" after the codes, in "x<codes>y".
Sprms CharacterSprms(const std::string& codes) {
    // The "x" puts the codes in the middle of the text, where they have to start a new run. The
    // codes must add no text of their own, or the "y" would not be the second character.
    auto w = w6test::Write(Stream().Source().Text("x").bytes() + codes + "y");
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    // Text starts at 768 and "x" takes one byte, so "y" is at 769.
    const w6test::Run* run = w6test::CharacterRunAt(w.doc, 768 + 1);
    // The pair of -1 equals no expected list, so a missing run fails the comparison instead of
    // being read through a null pointer.
    return run == nullptr ? Sprms{{-1, -1}} : Values(run->props);
}

TEST(Word6WriterCharacters, EachCodeAndItsSprms) {
    struct Case {
        const char* name;
        std::string codes;
        // Pairs of sprm number and value as Values gives them, in the order of the written list.
        // An empty list means that the run only has what its style gives.
        Sprms sprms;
    };
    // The heights of raised text work out as (100 - 60) / 10 = 4 and, lowered, -(80 - 60) / 10 =
    // -2. A font size is a tenth of its parameter, 240 giving 24 half-points. In the case about
    // order the codes come as colour, font, italic, bold and the list as bold, italic, font, size,
    // colour: the writer's order is fixed, and it is not by sprm number, as 99 stands before 98.
    const Case cases[] = {
        {"bold", Record(c::BoldOn), {{85, 1}}},
        {"bold off falls back to the style", Record(c::BoldOn) + Record(c::BoldOff), {}},
        {"italic", Record(c::ItalicOn), {{86, 1}}},
        {"outline", Record(c::OutlineOn), {{88, 1}}},
        {"small capitals", Record(c::SmallCapsOn), {{90, 1}}},
        {"capitals", Record(c::AllCapsOn), {{91, 1}}},
        {"hidden", Record(c::HiddenAttrOn), {{92, 1}}},
        {"revision mark", Record(c::RedlineOn), {{66, 1}}},
        {"strike", Record(c::StrikeoutOn, {"-"}), {{87, 1}}},
        {"shadow", Record(c::ShadowOn), {{89, 1}}},
        {"underline of words", Record(c::UnderlineOn, {"1", "1"}), {{94, 2}}},
        {"underline", Record(c::UnderlineOn, {"0", "1"}), {{94, 1}}},
        {"underline double", Record(c::UnderlineOn, {"0", "2"}), {{94, 3}}},
        {"underline dotted", Record(c::UnderlineOn, {"0", "4"}), {{94, 4}}},
        {"underline kind 0", Record(c::UnderlineOn, {"0", "0"}), {{94, 5}}},
        {"underline without kind", Record(c::UnderlineOn), {{94, 1}}},
        {"double underline", Record(c::DoubleUnderlineOn), {{94, 3}}},
        {"underline off", Record(c::UnderlineOn) + Record(c::UnderlineOff), {}},
        // The raise counts 60 for the usual position, ten more per half-point.
        {"superscript", Record(c::SuperscriptOn), {{104, 1}, {101, 0}}},
        {"superscript at its usual height", Record(c::SuperscriptOn, {"60"}), {{104, 1}, {101, 0}}},
        {"superscript raised further", Record(c::SuperscriptOn, {"100"}), {{104, 1}, {101, 4}}},
        {"subscript lowered further", Record(c::SubscriptOn, {"80"}), {{104, 2}, {101, -2}}},
        {"subscript off", Record(c::SubscriptOn) + Record(c::SubscriptOff), {{101, 0}}},
        {"colour 4", Record(c::ColorOn, {"4", "0", "0", "0"}), {{98, 13}}},
        {"colour 8", Record(c::ColorOn, {"8", "0", "0", "0"}), {{98, 1}}},
        {"colour 12 (red)", Record(c::ColorOn, {"12", "255", "0", "0"}), {{98, 6}}},
        {"light grey", Record(c::ColorOn, {"15", "192", "192", "192"}), {{98, 16}}},
        {"colour off", Record(c::ColorOn, {"4"}) + Record(c::ColorOff), {}},
        {"letter spacing", Record(c::LetterSpacingOn, {"1", "40"}), {{96, 40}}},
        {"condensed", Record(c::LetterSpacingOn, {"0", "40"}), {{96, -40}}},
        {"spacing without amount", Record(c::LetterSpacingOn, {"1"}), {{96, 144}}},
        {"language", Record(c::Language, {"1031"}), {{97, 1031}}},
        {"language without id", Record(c::Language), {{97, 1033}}},
        {"font and size",
         Record(c::FontChange, {"10", "0", "10", "1", "240", "Arial"}),
         {{93, 0}, {99, 24}}},
        {"font without size",
         Record(c::FontChange, {"10", "0", "10", "1", "0", "Arial"}),
         {{93, 0}, {99, 10}}},
        {"the order of the list",
         Record(c::ColorOn, {"4"}) + Record(c::FontChange, {"1", "0", "1", "1", "200", "Arial"}) +
             Record(c::ItalicOn) + Record(c::BoldOn),
         {{85, 1}, {86, 1}, {93, 0}, {99, 20}, {98, 13}}},
        {"underline mode changes nothing", Record(c::UnderlineMode, {"0", "2"}), {}},
    };
    // Every case writes a document of its own, so no formatting is left over from the case before.
    for (const Case& k : cases)
        EXPECT_EQ(CharacterSprms(k.codes), k.sprms) << k.name;
}

TEST(Word6WriterCharacters, RunsEndWhereTheFormattingChanges) {
    auto w =
        w6test::Write(Stream()
                          .Source()
                          .Rec(c::BoldOn)  // directly at the start: no empty run
                          .Text("ab")
                          .Rec(c::BoldOff)
                          .Text("cd")
                          .Rec(c::ItalicOn)
                          .Rec(c::ItalicOff)  // changed and back: a run of its own all the same
                          .Text("e")
                          .Par()
                          .bytes());
    ASSERT_EQ(w.result, 0);
    std::vector<std::pair<int32_t, int32_t>> spans;
    // Stream offsets less the start of the text give character positions.
    for (const w6test::Run& r : w.doc.chpx)
        spans.emplace_back(r.start - 768, r.end - 768);
    // The text is "abcde" and a paragraph mark, six characters: "ab" is bold, "cd" is plain, and
    // "e" shares the last run with the mark. The spans also show that the runs join without a gap.
    EXPECT_EQ(spans, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 4}, {4, 6}}));
    EXPECT_EQ(Values(w.doc.chpx[0].props), (Sprms{{85, 1}}));
    // Switching bold off leaves an empty list, not a sprm that sets bold to 0.
    EXPECT_EQ(Values(w.doc.chpx[1].props), Sprms{});
}

// The list of the second paragraph, whose codes come after the first.
Sprms ParagraphSprms(const std::string& codes, const std::string& before = "") {
    // The codes stand behind the first paragraph's end, so they act on "y" alone. What has to be
    // known earlier, such as a numbering definition, goes in front of everything through the
    // second parameter.
    auto w = w6test::Write(Stream().Source().bytes() + before + "x" + Stream().Par().bytes() +
                           codes + "y" + Stream().Par().bytes());
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    auto paragraphs = w6test::Paragraphs(w.doc);
    // A wrong number of paragraphs comes back as the value beside -1, which fails the comparison
    // and shows the number, and the access to the second paragraph below is never made.
    if (paragraphs.size() != 2) return {{-1, static_cast<int32_t>(paragraphs.size())}};
    // This also proves that the codes leave no text behind: the "a." between the begin and end of
    // a paragraph number must not turn up in front of the "y".
    EXPECT_EQ(paragraphs[1].text, "y\r");
    // The first two bytes of a paragraph's list are the style index and not a sprm, so they are
    // checked here and cut off before parsing.
    EXPECT_EQ(paragraphs[1].props.substr(0, 2), std::string(2, '\0'));  // "Normal"
    return Values(paragraphs[1].props.substr(2));
}

TEST(Word6WriterParagraphs, EachCodeAndItsSprms) {
    // Two stops: the count, then the two positions, then the two kinds, then one further value for
    // each stop.
    const std::string ruler =
        Record(c::TabStopScale, {"00", "2", "1440", "2880", "C", "R", "", "."});
    struct Case {
        const char* name;
        std::string codes;
        Sprms sprms;
        // Stands last with a default, so that a case needing nothing ahead of the first paragraph
        // can leave it out. Only the numbering with lower-case letters gives it.
        std::string before = "";
    };
    // Half lines count 120 twips each, so 2 gives 240 and 4 gives 480, and an exact height is
    // written negative, 300 as -300. The digits of a border go to the sprms 38 to 41 in turn:
    // "1000" sets only 38, "0009" only 41. The left indent is 2520 - 1800 = 720, and the margin
    // release of 360 makes the first line -360. Any one indent brings all three sprms 16, 17 and
    // 19, the unused ones as 0.
    const Case cases[] = {
        {"centred", Record(c::JustifyCenter), {{5, 1}}},
        {"right", Record(c::JustifyRight), {{5, 2}}},
        {"justified", Record(c::JustifyFull), {{5, 3}}},
        {"left", Record(c::JustifyLeft), {{5, 0}}},
        {"keep together", Record(c::KeepTogether), {{7, 1}}},
        {"keep with next", Record(c::KeepWithNext), {{8, 1}}},
        {"widow control", Record(c::WidowOrphanOn, {"2"}), {{51, 1}}},
        {"widow control off", Record(c::WidowOrphanOff), {{51, 0}}},
        {"not hyphenated", Record(c::HyphenationOn), {{44, 1}}},
        {"hyphenated again", Record(c::HyphenationOn) + Record(c::HyphenationOff), {}},
        {"space before", Record(c::SpaceBefore, {"120", "0"}), {{21, 120}}},
        {"space after", Record(c::SpaceAfter, {"240", "1"}), {{22, 240}}},
        {"single spacing from half lines", Record(c::LineSpacing, {"2", "2"}), {{20, 240}}},
        {"spacing in twips", Record(c::LineSpacing, {"2", "3", "360"}), {{20, 360}}},
        {"double spacing from half lines", Record(c::LineSpacing, {"2", "4"}), {{20, 480}}},
        {"spacing without values", Record(c::LineSpacing), {{20, 240}}},
        {"line height 0 is single spacing", Record(c::LineHeight, {"0"}), {{20, 240}}},
        {"line height alone writes nothing", Record(c::LineHeight, {"300"}), {}},
        {"line height after spacing is exact",
         Record(c::LineSpacing, {"2", "2"}) + Record(c::LineHeight, {"300"}),
         {{20, -300}}},
        {"shading of 25 percent", Record(c::Shading, {"1", "25", "40"}), {{47, 4 << 5 | 5 << 10}}},
        {"shading of 95 percent", Record(c::Shading, {"1", "95", "00"}), {{47, 1 << 10}}},
        {"shading without a kind is the paragraph's",
         Record(c::Shading, {"1", "25", "40"}) + Record(c::Shading),
         {}},
        {"shading of kind 0", Record(c::Shading, {"", "95", "00"}), {}},
        {"shading off",
         Record(c::Shading, {"1", "25", "40"}) + Record(c::Shading, {"1", "0", "00"}),
         {}},
        {"shading of another kind", Record(c::Shading, {"2", "25", "40"}), {}},
        {"cell shading outside a table", Record(c::Shading, {"3", "25", "40"}), {}},
        {"top border",
         Record(c::ParagraphBorder, {"1000", "0", "05", "00", "00", "00"}),
         {{38, 2 | 1 << 3 | 5 << 6}}},
        {"box of kind 3",
         Record(c::ParagraphBorder, {"3333", "0"}),
         {{38, 7}, {39, 7}, {40, 7}, {41, 7}}},
        {"border of kind 9 draws as kind 7",
         Record(c::ParagraphBorder, {"0009", "0"}),
         {{41, 1 | 1 << 3}}},
        {"border change that is not asked for", Record(c::ParagraphBorder, {"1000", "1"}), {}},
        {"borders off",
         Record(c::ParagraphBorder, {"1111", "0"}) + Record(c::ParagraphBorder, {"0", "0"}),
         {}},
        {"tab stops", ruler, {{15, 2 + 3 * 2}}},
        // Indents count from the section's left margin (1800 by default).
        {"left indent with a hanging first line",
         Record(c::Indent, {"12", "17", "1800", "2520"}) + Record(c::MarginRelease, {"3", "360"}),
         {{16, 0}, {17, 720}, {19, -360}}},
        {"right indent", Record(c::RightIndent, {"5", "720"}), {{16, 720}, {17, 0}, {19, 0}}},
        {"numbered with lower-case letters",
         Record(c::ParagraphNumberBegin, {"1"}) + "a." + Record(c::ParagraphNumberEnd),
         {{13, 10}, {12, 52}},
         Record(c::NumberingDefinition, {"1", "3", "", "2", "0", ".", "0"})},
        {"a number without a definition takes the arabic one of a loaded filter",
         Record(c::ParagraphNumberBegin, {"2"}) + "1." + Record(c::ParagraphNumberEnd),
         {{13, 10}, {12, 52}}},
        {"a level outside 1 to 9", Record(c::ParagraphNumberBegin, {"12"}), {}},
    };
    // The paragraph's codes and what goes ahead of it are handed over separately. The name in the
    // message tells which row failed.
    for (const Case& k : cases)
        EXPECT_EQ(ParagraphSprms(k.codes, k.before), k.sprms) << k.name;
}

// What a paragraph end keeps for the next paragraph, and what it drops.
TEST(Word6WriterParagraphs, PropertiesThatCarryOver) {
    // All the codes come once, before the first paragraph, so whatever the second one has was
    // carried over its start.
    auto w = w6test::Write(Stream()
                               .Source()
                               .Rec(c::JustifyCenter)
                               .Rec(c::KeepWithNext)
                               .Rec(c::SpaceBefore, {"120"})
                               .Rec(c::LineSpacing, {"2", "3", "360"})
                               .Rec(c::Indent, {"12", "17", "1800", "2520"})
                               .Text("first")
                               .Par()
                               .Text("second")
                               .Par()
                               .bytes());
    ASSERT_EQ(w.result, 0);
    auto paragraphs = w6test::Paragraphs(w.doc);
    // Both paragraphs are indexed below, so the test cannot go on with another number of them.
    ASSERT_EQ(paragraphs.size(), 2u);
    // Without a margin release the first line's indent is 0, but sprm 19 is still written with the
    // other two.
    EXPECT_EQ(Values(paragraphs[0].props.substr(2)),
              (Sprms{{5, 1}, {8, 1}, {16, 0}, {17, 720}, {19, 0}, {20, 360}, {21, 120}}));
    // Justification and line spacing last until they are changed. Keeping with the next paragraph,
    // the space before and the indent end with the paragraph they were given for.
    EXPECT_EQ(Values(paragraphs[1].props.substr(2)), (Sprms{{5, 1}, {20, 360}}));
}

TEST(Word6WriterParagraphs, TheNumberingDescriptor) {
    // The definition is for level 1, starts at 3 and puts "(" and ")" around the number. Its kind
    // 5 becomes the descriptor's 1, and so the number's text in the stream reads "(III)".
    auto w = w6test::Write(Stream()
                               .Source()
                               .Rec(c::NumberingDefinition, {"1", "3", "(", "5", "0", ")", "0"})
                               .Rec(c::ParagraphNumberBegin, {"1"})
                               .Text("(III)")
                               .Rec(c::ParagraphNumberEnd)
                               .Text("item")
                               .Par()
                               .bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(w.doc.text, "item\r");  // the number's own text is Word's to make
    // The style index is cut off first, as FindSprm expects a list that begins with a sprm.
    auto anld = w6test::FindSprm(w6test::Paragraphs(w.doc)[0].props.substr(2), 12);
    ASSERT_TRUE(anld.has_value());
    // The bytes are picked out by position below, so the size has to be right before any of them
    // is read.
    ASSERT_EQ(anld->size(), 52u);
    EXPECT_EQ(static_cast<uint8_t>((*anld)[0]), 1);             // upper-case roman
    EXPECT_EQ((*anld)[1], 1);                                   // one character before
    EXPECT_EQ((*anld)[2], 1);                                   // one after
    // Only this bit is tested, since the byte can hold other flags beside it.
    EXPECT_EQ((*anld)[3] & 8, 8);                               // hanging indent
    EXPECT_EQ(w6test::OperandValue(anld->substr(10, 2)), 3);    // starts at 3
    EXPECT_EQ(w6test::OperandValue(anld->substr(12, 2)), 360);  // indent
    // The text before and after the number stands joined from byte 20 on. The two counts above
    // tell where to divide it: one character before, one behind.
    EXPECT_EQ(anld->substr(20, 2), "()");
    // A bullet is set in the Symbol font.
    auto bullet = w6test::Write(Stream()
                                    .Source()
                                    .Rec(c::NumberingDefinition, {"1", "1", "", "6", "0", "", "0"})
                                    .Rec(c::ParagraphNumberBegin, {"1"})
                                    .Rec(c::ParagraphNumberEnd)
                                    .Text("dot")
                                    .bytes());
    ASSERT_EQ(bullet.result, 0);
    const std::string props = w6test::Paragraphs(bullet.doc)[0].props.substr(2);
    // Sprm 13 is 11 for a bullet, where the numbered paragraphs above have 10, whatever their
    // level.
    EXPECT_EQ(w6test::OperandValue(*w6test::FindSprm(props, 13)), 11);
    // The cast is needed where char is signed: the byte 0xFF would read as -1 and not equal 255.
    EXPECT_EQ(static_cast<uint8_t>((*w6test::FindSprm(props, 12))[0]), 255);
    auto fonts = w6test::Fonts(bullet.doc);
    ASSERT_FALSE(fonts.empty());
    // No other code in this stream names a font, so the bullet's font gets number 0.
    EXPECT_EQ(fonts[0].first, "Symbol");
}

// A frame positions its paragraphs; it must begin a paragraph, so one met after text ends
// the paragraph before it.
TEST(Word6WriterParagraphs, Frames) {
    // The positions, sizes and the border of this record come back in the sprms checked below. The
    // same record serves all three documents of the test.
    const std::string frame = Record(c::FrameBegin, {"0", "1", "4", "4", "2", "1", "2880", "1440",
                                                     "720", "1440", "40", "0", "0", "0", "1000"});
    // There is no paragraph end between "before " and the frame. The stream has two of them, yet
    // three paragraphs are expected, the first ended by the frame itself.
    auto w = w6test::Write(Stream().Source().Text("before ").bytes() + frame + "in frame" +
                           Stream().Par().bytes() + Record(c::FrameEnd) + "after" +
                           Stream().Par().bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    auto paragraphs = w6test::Paragraphs(w.doc);
    ASSERT_EQ(paragraphs.size(), 3u);
    // The space stays and the mark behind it is the writer's addition.
    EXPECT_EQ(paragraphs[0].text, "before \r");
    EXPECT_EQ(paragraphs[1].text, "in frame\r");
    EXPECT_EQ(paragraphs[2].text, "after\r");
    // The paragraph that the frame cuts off must not take on the frame's position.
    EXPECT_EQ(Values(paragraphs[0].props.substr(2)), Sprms{});
    // Page-anchored at (720, 1440), 2880 by 1440, text around it, a top border 2 points away.
    EXPECT_EQ(Values(paragraphs[1].props.substr(2)), (Sprms{{29, 1 << 4 | 2 << 6},
                                                            {26, 720},
                                                            {27, 1440},
                                                            {28, 2880},
                                                            {37, 2},
                                                            {38, 2 | 1 << 3 | 2 << 11},
                                                            {39, 0},
                                                            {40, 0},
                                                            {41, 0},
                                                            {45, 1440}}));
    // The end of the frame takes its position and borders away again, so the list is empty and not
    // one that sets them to 0.
    EXPECT_EQ(Values(paragraphs[2].props.substr(2)), Sprms{});

    // Followed by text columns the frame is dropped; by a table it stays.
    const std::string columns =
        Record(c::ColumnDefinition, {"10", "2", "10", "40", "0", "45", "75", "0"});
    const std::string table = Record(c::ColumnDefinition, {"08", "1", "10", "40", "0"});
    // No text comes before the frame in these two documents, so it begins the first paragraph, and
    // index 0 below is the paragraph with the "x".
    auto dropped = w6test::Write(Stream().Source().bytes() + frame + columns + "x");
    auto kept = w6test::Write(Stream().Source().bytes() + frame + table + "x");
    ASSERT_EQ(dropped.result, 0);
    ASSERT_EQ(kept.result, 0);
    // Sprm 26 is the frame's horizontal position, 720 above, so its presence tells whether the
    // frame was kept.
    EXPECT_FALSE(w6test::FindSprm(w6test::Paragraphs(dropped.doc)[0].props.substr(2), 26));
    EXPECT_TRUE(w6test::FindSprm(w6test::Paragraphs(kept.doc)[0].props.substr(2), 26));
}

}  // namespace
