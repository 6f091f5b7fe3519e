// Character attributes, colour, spacing, wrapped text, line ends and the frame stack.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "writer/writer_frame.h"
#include "writer/writer_state.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Body;
using rtfwtest::Convert;
using rtfwtest::Stream;

std::string BodyOf(const Stream& s, const std::string& version = "2") {
    return Body(Convert(Stream().Source().bytes() + s.bytes(), version).rtf);
}

// An Off record has no word of its own: the writer puts out \plain, which clears everything, and
// then the words of what is still on. Here bold goes off while italic stays, so \plain is followed
// by \i.
TEST(RtfWriterAttributes, OnWritesTheWordAndOffWritesTheStateAgain) {
    Stream s;
    s.Text("x").Rec(BoldOn).Text("text").Rec(ItalicOn).Text("text").Rec(BoldOff);
    EXPECT_EQ(BodyOf(s), "\\pard x\\b text\\i text\\plain \\i ");
    // Size, font and colour come back only where they differ from 24, 0 and none.
    Stream t;
    t.Text("x")
        .Rec(ColorOn, {"4", "255", "0", "0"})
        .Rec(StrikeoutOn)
        .Rec(SuperscriptOn)
        .Rec(LetterSpacingOn, {"1", "40"})
        .Rec(Language, {"1031"})
        .Rec(StrikeoutOff);
    EXPECT_EQ(BodyOf(t, "1"),
              "\\pard x\\cf13 \\strike \\up6 \\expnd8 \\lang1031 \\plain \\up6 \\cf13 \\expnd8 "
              "\\lang1031 ");
}

TEST(RtfWriterAttributes, EachOnRecordAndItsWord) {
    struct Case {
        int code;
        const char* word;
    } cases[] = {
        {BoldOn, "\\b "},           {ItalicOn, "\\i "},
        {SmallCapsOn, "\\scaps "},  {AllCapsOn, "\\caps "},
        {StrikeoutOn, "\\strike "}, {ShadowOn, "\\shad "},
        {RedlineOn, "\\revised "},  {DoubleUnderlineOn, "\\uldb "},
        {OutlineOn, "\\outl "},     {UnderlineOn, "\\ul "},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Text("a").Rec(c.code).Text("b");
        EXPECT_EQ(BodyOf(s), std::string("\\pard a") + c.word + "b") << c.word;
        // Written again after another attribute goes off.
        Stream t;
        // Bold serves as the attribute that goes off. For italic the body is "\pard a\i \b \plain
        // \i ", so the tested word has to be its very end.
        t.Text("a").Rec(c.code).Rec(BoldOn).Rec(BoldOff);
        std::string body = BodyOf(t);
        // With bold itself as the case, the Off record leaves nothing on and no word follows
        // \plain.
        if (c.code != BoldOn) {
            EXPECT_EQ(body.substr(body.size() - std::string(c.word).size()), c.word) << c.word;
        }
    }
}

TEST(RtfWriterAttributes, ScriptsByOutputLevel) {
    Stream s;
    // The superscript ends before the subscript begins, so the output shows how each level closes
    // one script and opens the other.
    s.Text("a").Rec(SuperscriptOn).Text("2").Rec(SuperscriptOff).Rec(SubscriptOn).Text("i");
    EXPECT_EQ(BodyOf(s, "1"), "\\pard a\\up6 2\\plain \\dn6 i");
    // "\nosupersub" ends "\super" before "\plain": LibreOffice loses paragraph ends otherwise.
    EXPECT_EQ(BodyOf(s, "2"), "\\pard a\\super 2\\nosupersub \\plain \\sub i");
    // A half line up ends a subscript begun by a half line down, and the other way round.
    Stream h;
    h.Text("a").Rec(HalfLineDown).Text("i").Rec(HalfLineUp).Text("b").Rec(HalfLineUp).Text("2");
    EXPECT_EQ(BodyOf(h, "2"), "\\pard a\\dn6 i\\plain b\\up6 2");
}

// A single parameter counts from 0 while the table's numbers count from 1, so "9" becomes \cf10
// and "12" becomes \cf13. The longer form carries red, green and blue behind its first parameter:
// 255, 0, 0 also ends at \cf13.
TEST(RtfWriterAttributes, ColoursAreTakenToTheSixteenOfTheTable) {
    struct Case {
        std::initializer_list<std::string_view> params;
        const char* word;
    } cases[] = {
        {{"4", "255", "0", "0"}, "\\cf13 "},    {{"4", "128", "128", "128"}, "\\cf8 "},
        {{"4", "255", "255", "100"}, "\\cf8 "}, {{"4", "255", "255", "255"}, "\\cf16 "},
        {{"4", "0", "0", "0"}, "\\cf1 "},       {{"9"}, "\\cf10 "},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Text("a").Rec(ColorOn, c.params);
        EXPECT_EQ(BodyOf(s), std::string("\\pard a") + c.word) << c.word;
    }
    Stream off;
    off.Text("a").Rec(ColorOn, {"12"}).Rec(ColorOff);
    EXPECT_EQ(BodyOf(off), "\\pard a\\cf13 \\plain ");
}

// The first parameter gives the direction, 0 for closer and 1 for wider, and the second the
// amount. \expnd counts quarter points, so 40 is divided by 5 and comes out as 8, or as -8 when
// condensed.
TEST(RtfWriterAttributes, LetterSpacingInQuarterPoints) {
    Stream condensed;
    condensed.Text("a").Rec(LetterSpacingOn, {"0", "40"}).Rec(LetterSpacingOff);
    EXPECT_EQ(BodyOf(condensed), "\\pard a\\expnd-8 \\plain ");
    Stream expanded;
    expanded.Text("a").Rec(LetterSpacingOn, {"1", "40"});
    EXPECT_EQ(BodyOf(expanded), "\\pard a\\expnd8 ");
}

// The mode is the record's second parameter. Set while no underline is on, it writes nothing by
// itself and only decides which word the next UnderlineOn gives.
TEST(RtfWriterAttributes, UnderlineFollowsTheUnderlineMode) {
    struct Case {
        const char* mode;
        const char* on;
    } cases[] = {{"0", "\\ulw "}, {"1", "\\ulw "}, {"2", "\\ul "}, {"3", "\\uldb "}};
    for (const Case& c : cases) {
        Stream s;
        s.Text("a").Rec(UnderlineMode, {"2", c.mode}).Rec(UnderlineOn).Text("b").Rec(UnderlineOff);
        EXPECT_EQ(BodyOf(s), std::string("\\pard a") + c.on + "b\\plain ") << c.mode;
    }
    // A words-only underline stays words-only when the state is written again.
    Stream w;
    w.Text("a").Rec(UnderlineMode, {"2", "0"}).Rec(UnderlineOn).Rec(BoldOn).Rec(BoldOff);
    EXPECT_EQ(BodyOf(w), "\\pard a\\ulw \\b \\plain \\ulw ");
    // A new mode while underlining changes the word at once.
    Stream m;
    m.Text("a").Rec(UnderlineOn).Text("b").Rec(UnderlineMode, {"2", "0"}).Text("c");
    EXPECT_EQ(BodyOf(m), "\\pard a\\ul b\\ulw c");
}

TEST(RtfWriterAttributes, OutlineToggleSwitchesBothWays) {
    Stream s;
    // The same record is sent twice, so the writer has to go by its own state to tell on from off.
    s.Text("a").Rec(OutlineToggle).Text("b").Rec(OutlineToggle).Text("c");
    EXPECT_EQ(BodyOf(s), "\\pard a\\outl b\\plain c");
}

TEST(RtfWriterAttributes, WrappedTextIsConvertedInsideItsWord) {
    Stream s;
    // The \x1F closes the wrapped text and does not reach the output. The brace in the text is
    // escaped like any other, since a bare one would open an RTF group.
    s.Text("x").Raw(HiddenText, "a{b\x1F").Text("y");
    EXPECT_EQ(BodyOf(s), "\\pard x\\v a\\{b\\plain y");
    Stream d;
    // A record inside the wrapped text is carried out, and its effect outlasts the wrapping: after
    // \plain both the earlier bold and the italic begun inside are written again.
    d.Text("x").Rec(BoldOn).Raw(DeletedText, "g" + Stream::Record(ItalicOn) + "h\x1F").Text("y");
    EXPECT_EQ(BodyOf(d), "\\pard x\\b \\deleted g\\i h\\plain \\b \\i y");
}

TEST(RtfWriterAttributes, UnconvertedGroupsAreCopiedBalanced) {
    // Copying ends at the brace that closes the first one, so surplus closing braces are dropped.
    // A group cut off gets its missing ones: "{\*\x{{\" is three deep, loses the lone backslash
    // and gains three braces. Escaped braces do not count towards the depth.
    struct Case {
        std::string group;
        std::string out;
    } cases[] = {
        {"{\\*\\pnseclvl1\\pnucrm{\\pntxta .}}", "{\\*\\pnseclvl1\\pnucrm{\\pntxta .}}"},
        {"{\\*\\x}}}}", "{\\*\\x}"},
        {"{\\*\\x{{\\", "{\\*\\x{{}}}"},
        {"{\\*\\x\\}\\{}", "{\\*\\x\\}\\{}"},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Text("a").Raw(UnconvertedGroup, c.group).Text("b");
        EXPECT_EQ(BodyOf(s), "\\pard a" + c.out + "b") << c.group;
    }
}

TEST(RtfWriterLineEnds, ParagraphAndLineEnds) {
    // A soft return becomes a blank unless the text before it ends in a hyphen or its parameter is
    // "1". A line break takes the next paragraph end with it, even across the records that end a
    // style, but text in between cancels that: in the case with "b" before Par(), \par is written.
    struct Case {
        const char* name;
        Stream in;
        std::string body;
    } cases[] = {
        {"spacing return leaves the paragraph open",
         Stream().Text("a").Rec(HardReturn, {"1"}).Text("b"), "\\pard ab"},
        {"soft return after a word", Stream().Text("word").Rec(SoftReturn).Text("next"),
         "\\pard word next"},
        {"soft return after a hyphen", Stream().Text("word-").Rec(SoftReturn).Text("next"),
         "\\pard word-next"},
        {"soft return that took no blank",
         Stream().Text("word").Rec(SoftReturn, {"1"}).Text("next"), "\\pard wordnext"},
        {"line break takes the paragraph end behind it",
         Stream().Text("a").Rec(LineBreak).Par().Text("b"), "\\pard a\\line b"},
        // The reader ends the style in force between the two.
        {"line break takes the paragraph end behind the style's end",
         Stream()
             .Text("a")
             .Rec(BoldOn)
             .Text("c")
             .Rec(LineBreak)
             .Rec(NamedFormatEnd, {"Body", "2"})
             .Rec(BoldOff)
             .Rec(NamedFormatCodesEnd)
             .Par()
             .Text("b"),
         "\\pard a\\b c\\line \\plain b"},
        {"line break before a style's end and no paragraph end",
         Stream()
             .Text("a")
             .Rec(LineBreak)
             .Rec(NamedFormatEnd, {"Body", "2"})
             .Rec(NamedFormatCodesEnd)
             .Text("b")
             .Par(),
         "\\pard a\\line b\\par \r\n"},
        {"hyphen at a line end", Stream().Text("hy").Rec(SoftHyphenLineEnd).Text("phen"),
         "\\pard hy\\-phen"},
        {"hard hyphen at a line end", Stream().Text("a").Rec(HardHyphenLineEnd).Text("b"),
         "\\pard a\\_b"},
        {"empty paragraphs keep their format", Stream().Par().Par().Text("x"),
         "\\pard \\par \r\n\\par \r\nx"},
        {"space mark", Stream().Text("a").Rec(SpaceMark).Text("b"), "\\pard a b"},
        {"widow control", Stream().Text("a").Rec(WidowOrphanOff), "\\pard a\\widowctrl "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body) << c.name;
}

TEST(RtfWriterFrameStack, SixPushesAndSixPopsRestoreTheFirstState) {
    testfilter::RunInside([](int, char**) {
        pvx::InitWriterState();
        pvx::RtfWriterState& w = pvx::Writer();
        // Each round stores different values, so a frame restored out of turn would show.
        for (int i = 0; i < 6; ++i) {
            w.line_spacing = 240 + i;
            w.left_indent = 100 * i;
            w.attributes = static_cast<uint32_t>(i);
            w.style = i;
            w.tabs.count = i;
            pvx::PushWriterFrame();
        }
        // Overwrites the live state after the last push, so that the values checked later can only
        // come from the frames.
        w.line_spacing = 999;
        w.left_indent = 999;
        pvx::PopWriterFrame();
        // The changed indents and tabs are written again after the next paragraph end.
        EXPECT_TRUE(w.deferred_pending);
        EXPECT_EQ(w.left_indent, 300);
        // With the pop above these five make six, which leads back to the frame of i = 0: line
        // spacing 240 and everything else 0.
        for (int i = 1; i < 6; ++i)
            pvx::PopWriterFrame();
        EXPECT_EQ(w.line_spacing, 240);
        EXPECT_EQ(w.left_indent, 0);
        EXPECT_EQ(w.attributes, 0u);
        EXPECT_EQ(w.style, 0);
        EXPECT_EQ(w.tabs.count, 0);
    });
}

}  // namespace
