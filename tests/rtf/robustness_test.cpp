// Hostile and broken documents: every one converts to a well-formed stream or fails cleanly,
// never crashes, hangs or overruns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtf_test_support.h"

namespace {

using rtftest::ConvertRtf;

void ExpectWellFormed(const std::string& rtf, const std::string& what) {
    auto c = ConvertRtf(rtf);
    EXPECT_TRUE(c.result == 0 || c.result == 5 || c.result == 12) << what << ": " << c.result;
    EXPECT_TRUE(c.problems.empty()) << what << ": " << c.problems.front();
}

TEST(RtfRobustness, AMillionOpeningBraces) {
    std::string open(1000000, '{');
    auto deep = ConvertRtf("{\\rtf1 " + open + "\\b x");
    // The group stack is bounded by memory alone: the run converts, or runs out of memory.
    ASSERT_TRUE(deep.result == 0 || deep.result == 8) << deep.result;
    if (deep.result == 0) {
        EXPECT_TRUE(deep.problems.empty()) << deep.problems.front();
        EXPECT_NE(deep.body.find("<BoldOn>"), std::string::npos);
    }
    auto balanced = ConvertRtf("{\\rtf1 " + open + "\\b x" + std::string(1000000, '}') + "y}");
    ASSERT_EQ(balanced.result, 0);
    EXPECT_EQ(rtftest::PlainText(balanced), "xy");
    EXPECT_EQ(rtftest::Count(balanced.body, "<BoldOff>y"), 1) << "the outer state comes back";
}

TEST(RtfRobustness, BrokenStructures) {
    const std::string cases[] = {
        "{\\rtf1{\\fonttbl{\\f0 Unclosed",
        "{\\rtf1{\\fonttbl{\\f0{\\*\\panose 0202",
        "{\\rtf1{\\fonttbl\\f",
        "{\\rtf1{\\fonttbl{\\f0 " + std::string(5000, 'n') + ";}}x\\f0 y}",
        "{\\rtf1{\\colortbl;\\red",
        "{\\rtf1{\\colortbl" + std::string(200, ';') + "}\\cf40 x\\cf31 y}",
        "{\\rtf1{\\*\\unknown {{{{",
        "{\\rtf1 \\bin99999999999 x",
        "{\\rtf1 \\bin-5 x}",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'e",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt",
        "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}",
        "{\\rtf1{\\pict\\wmetafile8\\bin4 }}}}}x}",
        "{\\rtf1{\\stylesheet{\\s1 \\bin2 }};}}x}",
        "{\\rtf1\\pntxta",
        "{\\rtf1{\\pntxta\\'41\\'",
        "{\\rtf1\\template",
        "{\\rtf1\\template x\\\\",
        std::string(
            "{\\rtf1 \\li2147483647\\fi2147483647\\ri2147483647\\sa2147483647\\sb2147483647 "
            "x\\par") +
            "\\margl2147483647\\margr2147483647\\deftab2147483647\\tx2147483647 y\\tab z\\par}",
        "{\\rtf1 \\li-2147483647\\fi-2147483647\\ri-2147483647\\deftab-1 x\\tab y\\par}",
        "{\\rtf1 \\deftab0 x\\tab\\tab y}",
        "{\\rtf1 " +
            [] {
                std::string s;
                for (int i = 0; i < 80; ++i)
                    s += "\\tx" + std::to_string(100 * i);
                return s;
            }() +
            " a\\tab b\\par}",
        "{\\rtf1 \\fs1 " + std::string(3000, 'x') + "}",
        "{\\rtf1 \\v\\deleted\\v0\\deleted0 \\v a\\deleted b\\plain c}",
        "{\\rtf1 {\\*\\atnid a{\\*\\atnauthor b}}{\\*\\annotation c\\par d}}",
        "{\\rtf1 \x1b\x1d\x1e\x1f\x7f\x80\xff}",
        "{\\rtf1 \\u\\u-\\u99999999999 x}",
    };
    for (const std::string& rtf : cases)
        ExpectWellFormed(rtf, rtf.substr(0, 60));
}

// Random documents built from the pieces RTF is made of.
TEST(RtfRobustness, RandomDocumentsGiveWellFormedStreams) {
    const std::vector<std::string> pieces = {
        "{",
        "}",
        "{",
        "}",
        "\\",
        " ",
        "x",
        "word ",
        "\r\n",
        ";",
        "-",
        "*",
        "'",
        "0",
        "12",
        "\\b",
        "\\i0",
        "\\ul",
        "\\ulw",
        "\\v",
        "\\deleted",
        "\\plain",
        "\\par",
        "\\line",
        "\\page",
        "\\tab",
        "\t",
        "\\qc",
        "\\qr",
        "\\qj",
        "\\ql",
        "\\pard",
        "\\li720",
        "\\fi-360",
        "\\ri500",
        "\\sa240",
        "\\sb480",
        "\\sl-360",
        "\\tx1440",
        "\\tqr",
        "\\tqdec",
        "\\tldot",
        "\\deftab360",
        "\\margl1000",
        "\\margr900",
        "\\f1",
        "\\fs40",
        "\\cf2",
        "\\lang1031",
        "{\\fonttbl",
        "{\\f1 Arial;}",
        "\\f2 MS LineDraw;",
        "{\\colortbl;\\red255;",
        "\\'e9",
        "\\'c4",
        "\\'",
        "\\u8217?",
        "\\bin3 ",
        "{\\*\\x ",
        "{\\*\\fonttbl",
        "\\lquote",
        "\\emdash",
        "\\ansi",
        "\\mac",
        "\\pc",
        "{\\*\\atnid ",
        "\\annotation",
        "{\\field{\\*\\fldinst ",
        "{\\fldrslt ",
        "\\pntxta ",
        "\\template x ",
        "\\~",
        "\\-",
        "\\_",
        "\\:",
        "\\{",
        "\\}",
        "\\\\",
        "\x1b",
        "\x1e",
        "\xe9",
        "\x80",
        "\\shading2000",
        "\\keep",
        "\\chpgn",
        "\\chdate",
        // Tables, frames, styles, sections, sub-documents, fields and entries.
        "\\trowd",
        "\\cellx1000",
        "\\cellx1000",
        "\\trgaph108",
        "\\trqc",
        "\\trrh400",
        "\\clmgf",
        "\\clmrg",
        "\\clbrdrt\\brdrs",
        "\\box\\brdrdb",
        "\\intbl",
        "\\cell",
        "\\row",
        "\\posx1440",
        "\\posyc",
        "\\absw2000",
        "\\phpg",
        "{\\stylesheet{\\s1\\b\\qc\\li720 One;}{\\s2\\posx100\\tx300 Two;}}",
        "\\s1",
        "\\s2",
        "\\sect",
        "\\sectd",
        "\\sbknone",
        "\\cols2",
        "\\colno1\\colw500",
        "\\column",
        "\\linemod5",
        "\\paperw9000",
        "\\paperh-1",
        "\\margt99999",
        "\\pgnstart7",
        "\\pgnlcrm",
        "\\landscape",
        "\\titlepg",
        "{\\header ",
        "{\\footerf ",
        "{\\footnote ",
        "\\ftnalt",
        "\\chftn",
        "{\\info{\\title ",
        "{\\*\\revtbl ",
        "{\\field{\\*\\fldinst PAGE \\\\* roman}",
        "{\\field{\\*\\fldinst DATE \\\\@ \"dd MMM\"}",
        "{\\field{\\*\\fldinst PAGEREF x}",
        "{\\field{\\*\\fldinst SYMBOL 200}",
        "{\\field{\\*\\fldinst TOC}",
        "{\\*\\bkmkstart b}",
        "{\\*\\bkmkend b}",
        "{\\xe ",
        "{\\tc\\tcl2 ",
    };
    std::mt19937 random(20240521);
    for (int doc = 0; doc < 600; ++doc) {
        std::string rtf = "{\\rtf1 ";
        int length = std::uniform_int_distribution<int>(1, 400)(random);
        for (int i = 0; i < length; ++i) {
            rtf += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        }
        ExpectWellFormed(rtf, "document " + std::to_string(doc));
        if (HasFailure()) break;
    }
}

}  // namespace
