// Character attributes, FontChange, colours, the language, hidden and deleted text, and the
// group state that braces save and restore.
#include <gtest/gtest.h>

#include <string>

#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/pending.h"
#include "rtf_test_support.h"
#include "test_filter.h"

namespace {

using rtftest::ConvertRtf;

const std::string kFirstText = "<FontChange 10,0,10,0,240,Tms Rmn>x";

// What a document writes behind its first character "x", which carries the initial state.
std::string After(const std::string& text) {
    auto out = ConvertRtf("{\\rtf1 x" + text + "}");
    EXPECT_EQ(out.result, 0) << text;
    EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
    if (out.body.rfind(kFirstText, 0) != 0) return "unexpected start: " + out.body;
    return out.body.substr(kFirstText.size());
}

struct Case {
    const char* text;
    std::string after;
};

void ExpectAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(After(c->text), c->after) << c->text;
}

TEST(RtfAttributes, SwitchesAndTheirNumbers) {
    const Case cases[] = {
        {"{\\b a}b", "<BoldOn>a<BoldOff>b"},
        {"\\b1 a\\b0 b", "<BoldOn>a<BoldOff>b"},
        {"\\b12 a", "<BoldOn>a<BoldOff>"},  // the whole number belongs to the keyword
        {"\\b\\i a", "<BoldOn><ItalicOn>a<BoldOff><ItalicOff>"},
        {"{\\b}a", "a"},                     // on and off again without text: nothing
        {"\\b\r\na", "<BoldOn>a<BoldOff>"},  // a line end is no text
        {"{\\b\\i0 a}", "<BoldOn>a<BoldOff>"},
        {"\\i\\b\\ul a{\\ul0\\i0\\b0 b}c",
         "<BoldOn><UnderlineOn><ItalicOn>a<BoldOff><UnderlineOff><ItalicOff>b"
         "<BoldOn><UnderlineOn><ItalicOn>c<BoldOff><UnderlineOff><ItalicOff>"},
        {"{\\outl\\caps\\scaps\\shad\\revised\\strike\\uldb a}b",
         "<StrikeoutOn><RedlineOn><ShadowOn><SmallCapsOn><AllCapsOn><DoubleUnderlineOn>"
         "<OutlineOn>a<StrikeoutOff><RedlineOff><ShadowOff><SmallCapsOff><AllCapsOff>"
         "<DoubleUnderlineOff><OutlineOff>b"},
        {"\\uldb\\ul a\\ulnone b",
         "<UnderlineOn><DoubleUnderlineOn>a<UnderlineOff>"
         "<DoubleUnderlineOff>b"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfAttributes, RaisedAndLoweredText) {
    const Case cases[] = {
        {"\\up a\\up0 b", "<SuperscriptOn>a<SuperscriptOff>b"},
        {"\\up6 a\\dn b", "<SuperscriptOn>a<SuperscriptOff><SubscriptOn>b<SubscriptOff>"},
        {"\\super a\\sub b\\sub0 c",
         "<SuperscriptOn>a<SuperscriptOff><SubscriptOn>b"
         "<SubscriptOff>c"},
        {"\\dn0 a", "a"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfAttributes, UnderliningSpacesIsAModeWrittenAtOnce) {
    EXPECT_EQ(After("\\ulw a\\ul b\\ul c\\ulw0 d"),
              "<UnderlineMode 02,00><UnderlineOn>a<UnderlineMode 00,02>bc<UnderlineOff>d");
}

TEST(RtfAttributes, FontChangeFollowsTheSize) {
    const Case cases[] = {
        {"\\fs20 a", "<FontChange 10,0,12,0,200,Tms Rmn>a"},
        {"\\fs480 a", "<FontChange 10,0,1,0,4800,Tms Rmn>a"},  // the pitch is at least 1
        {"\\fs6 a", "<FontChange 10,0,40,0,60,Tms Rmn>a"},
        {"\\fs0 a\\fs-5 b\\fs c", "abc"},  // no size, 0 or below keeps the size
        // A letter of 1638 points does not fit the line behind the x.
        {"\\fs99999 a", "<FontChange 10,0,1,0,32760,Tms Rmn><SoftReturn 1>a"},
        {"\\fs24 a", "a"},  // unchanged: nothing to write
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfAttributes, PlainReturnsToTheDefaultsAndWritesWhatChanged) {
    const std::string colors = "{\\colortbl;\\red255\\green0\\blue0;}";
    const Case cases[] = {
        {"\\b\\i\\fs30 a\\plain b",
         "<BoldOn><ItalicOn><FontChange 10,0,8,0,300,Tms Rmn>a"
         "<BoldOff><ItalicOff><FontChange 10,0,10,0,240,Tms Rmn>b"},
        {"\\plain b", "b"},
        {"\\cf1 a\\plain b", "<ColorOn 12,255,0,0>a<ColorOff>b"},
        {"\\lang1036 a\\plain b", "<Language 1036>ab"},
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf("{\\rtf1" + colors + "x" + c.text + "}");
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(out.body, kFirstText + c.after) << c.text;
    }
}

TEST(RtfAttributes, TheLanguageGoesWithEveryFlush) {
    EXPECT_EQ(After("\\lang1033 a\\b b{\\lang1031 c}d"),
              "<Language 1033>a<BoldOn><Language 1033>b<Language 1031>c<Language 1033>d<BoldOff>");
}

TEST(RtfColors, EntriesIndexesAndPalette) {
    const std::string table = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";
    const Case cases[] = {
        {"\\cf1 a\\cf2 b\\cf0 c",
         "<ColorOn 12,255,0,0>a<ColorOn 2,0,128,0>b<ColorOn 0,0,0,0>c<ColorOff>"},
        {"{\\cf1 a}b", "<ColorOn 12,255,0,0>a<ColorOff>b"},
        {"\\cf3 a\\cf1 b",
         "a<ColorOn 12,255,0,0>b<ColorOff>"},  // the open entry: kept but not written
        {"\\cf4 a\\cf-1 b", "ab"},             // beyond the table: ignored
        {"\\cb1 a", "a"},
    };
    for (const Case& c : cases) {
        auto out = ConvertRtf("{\\rtf1" + table + "x" + c.text + "}");
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(out.body, kFirstText + c.after) << c.text;
    }
}

TEST(RtfColors, TablesBeyondTheirCapacityAndWithoutSemicolons) {
    std::string big = "{\\colortbl";
    for (int i = 0; i < 40; ++i)
        big += "\\red" + std::to_string(i) + "\\green0\\blue200;";
    big += "}";
    auto out = ConvertRtf("{\\rtf1" + big + "x\\cf31 a\\cf32 b\\cf33 c}");
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.body, kFirstText + "<ColorOn 9,31,0,200>abc<ColorOff>");

    auto none = ConvertRtf("{\\rtf1{\\colortbl\\red9}x\\cf0 a}");
    EXPECT_EQ(none.body, kFirstText + "a");
    // A second table continues the first.
    auto two = ConvertRtf("{\\rtf1{\\colortbl;}{\\colortbl\\red200;}x\\cf1 a}");
    EXPECT_EQ(two.body, kFirstText + "<ColorOn 12,200,0,0>a<ColorOff>");
}

TEST(RtfHiddenText, WrappersOpenAtTheirTextAndCloseBehindIt) {
    const Case cases[] = {
        {"{\\v h}a", "<HiddenText h>a"},
        {"{\\v}{\\v }a", "a"},  // hidden on and off without text: no wrapper at all
        {"{\\v h{\\b b}}a", "<HiddenText h<BoldOn>b><BoldOff>a"},
        {"{\\v h\\par}a", "<HiddenText h<HardReturn>>a"},
        {"{\\deleted gone}a", "<DeletedText gone>a"},
        {"{\\*\\atnid JS}a", "<HiddenText JS>a"},  // an annotation's text is hidden text
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST(RtfGroups, EachBraceRestoresTheStateOfItsOwnOpeningBrace) {
    EXPECT_EQ(After("{\\b a{\\i b{\\ul c}d}e}f"),
              "<BoldOn>a<ItalicOn>b<UnderlineOn>c<UnderlineOff>d<ItalicOff>e<BoldOff>f");
    // Far deeper than nine levels, a closing brace still brings back its own group's state:
    // bold set at the outermost level stays on until that level closes.
    std::string deep = "{\\b a";
    for (int i = 0; i < 40; ++i)
        deep += "{\\i ";
    deep += "b";
    for (int i = 0; i < 40; ++i)
        deep += "}";
    deep += "c}d";
    EXPECT_EQ(After(deep), "<BoldOn>a<ItalicOn>b<ItalicOff>c<BoldOff>d");
    // Closing braces that close nothing change nothing; the end of the input closes the pair.
    EXPECT_EQ(After("}}\\b a}}b"), "<BoldOn>ab<BoldOff>");
}

// A style's attributes, applied and removed directly.
TEST(RtfAttributes, StyleAttributesComeAndGo) {
    std::string written;
    static std::string* sink;
    sink = &written;
    testfilter::RunInside([&](int, char**) {
        pvx::OutputToCallback([](int byte) { *sink += static_cast<char>(byte); },
                              [] { return -1; });
        pvx::rtf::RtfReader r;
        namespace attr = pvx::rtf::attr;
        pvx::rtf::ApplyStyleAttributes(r, attr::kBold | attr::kItalic | attr::kStyleSize, -1, 30);
        EXPECT_EQ(r.chars.written & attr::kBold, attr::kBold);
        EXPECT_EQ(r.chars.size, 24);  // the requested size is put back ...
        EXPECT_TRUE(pvx::rtf::IsPending(r, pvx::rtf::pending::kAttributes));  // ... to be written
        pvx::rtf::RemoveStyleAttributes(r, attr::kBold | attr::kItalic);
        EXPECT_EQ(r.chars.written & (attr::kBold | attr::kItalic), 0);
    });
    EXPECT_EQ(written,
              "\x1b\x1d"
              "BBT\x1e\x1b\x1d"
              "ITO\x1e\x1b\x1d"
              "SPF10\x1f"
              "0\x1f"
              "8\x1f"
              "0\x1f"
              "300\x1fTms Rmn\x1f\x1e\x1b\x1d"
              "EBT\x1e\x1b\x1d"
              "ITF\x1e");
}

}  // namespace
