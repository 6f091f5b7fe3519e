// Sections: breaks and their kinds, the section defaults, text columns and line numbering.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;
using rtftest::Count;

using Case = rtftest::BodyCase;

// Two equal columns between 1800 and 10440 with a gap of 720: (8640 - 720) / 2 = 3960, so the
// edges are 1800 to 5760 and 6480 to 10440. The numbers before them are the same edges in
// character columns, (edge + 72) / 144 rounded down: 13, 40, 45 and 73.
const char kTwoColumns[] =
    "<ColumnDefinition 05,2,13,40,0,45,73,0,1800,5760,0,6480,10440,0><ColumnsBegin>";

// Page, odd and even breaks all give HardPageBreak, while column and none give nothing outside
// open columns. \sectd brings the page break back. For the wide page, 15840 / 144 = 110, the right
// edge is 15840 - 1800 = 14040, and its column is (14040 - 72) / 144 = 97.
TEST(RtfSections, BreaksAndTheirKinds) {
    const Case cases[] = {
        {"a\\sect b", "a<HardPageBreak>b"},
        // The kind of break stands behind \sect and describes the next section.
        {"a\\sect\\sbkcol b", "ab"},
        {"a\\sect\\sectd\\sbknone b", "ab"},
        {"a\\sect{\\sectd\\sbkodd}b", "a<HardPageBreak>b"},
        {"a\\sect \\sbkeven b", "a<HardPageBreak>b"},
        // Without a kind behind it, the break keeps the kind in force.
        {"\\sbknone a\\sect b", "ab"},
        {"\\sbknone a\\sect\\sectd b", "a<HardPageBreak>b"},
        {"\\pgwsxn15840\\sect a",
         "<PageWidth 110,15840><LeftRightMargins 13,72,13,97,1800,14040><HardPageBreak>a"},
        {"\\lndscpsxn\\sect a", "<PageOrientation 1><HardPageBreak>a"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

// A setting already written is undone by a second record, as with the two HeaderDistance records.
// Line numbering shows only the record that turns it off.
TEST(RtfSections, SectionDefaults) {
    const Case cases[] = {
        {"\\pgnucrm\\sectd a", "<PageNumberStyle 0,5><PageNumberStyle 5,0>a"},
        {"\\headery1080\\sectd a", "<HeaderDistance 4><HeaderMargin 4,1080><HeaderDistance 3>a"},
        {"\\linemod5\\sectd a", "<LineNumbering 00,00,00,00>a"},
        {"\\cols2 a\\sectd b", std::string(kTwoColumns) + "a<ColumnsEnd>b"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

// With \colsx360 each of three columns is (8640 - 720) / 3 = 2640 wide. Given widths hold for the
// first column, 1800 + 2000 = 3800, but the last one runs to the margin at 10440 whatever its
// \colw says.
TEST(RtfSections, Columns) {
    const Case cases[] = {
        {"\\cols2 a", std::string(kTwoColumns) + "a<ColumnsEnd>"},
        {"\\cols2\\linebetcol a",
         "<ColumnDefinition 15,2,13,40,0,45,73,0,1800,5760,0,6480,10440,0><ColumnsBegin>a"
         "<ColumnsEnd>"},
        {"\\cols3\\colsx360 a",
         "<ColumnDefinition 05,3,13,31,0,33,52,0,54,73,0,1800,4440,0,4800,7440,0,7800,10440,0>"
         "<ColumnsBegin>a<ColumnsEnd>"},
        {"\\cols2\\colno1\\colw2000\\colsr500\\colno2\\colw3000 a",
         "<ColumnDefinition 05,2,13,26,0,30,73,0,1800,3800,0,4300,10440,0><ColumnsBegin>a"
         "<ColumnsEnd>"},
        // Unchanged open columns: the section break moves to the next column and page.
        {"\\cols2 a\\sect b", std::string(kTwoColumns) + "a<ColumnBreak><HardPageBreak>b"
                                                         "<ColumnsEnd>"},
        {"\\cols2 a\\sect\\sectd\\cols1 b", std::string(kTwoColumns) + "a<ColumnBreak>"
                                                                       "<HardPageBreak>"
                                                                       "<ColumnsEnd>b"},
        {"\\cols2 a\\column b", std::string(kTwoColumns) + "a<ColumnBreak>b<ColumnsEnd>"},
        {"a\\column b", "a<HardPageBreak>b"},
        {"\\cols0 a", "a"},
        {"\\cols999 a", ""},  // checked below: fifty columns at most
    };
    for (const Case& c : cases) {
        std::string body = CleanBody(c.text);
        // An empty body marks the \cols999 case, so a case that should convert to nothing cannot
        // be written this way here.
        if (c.body.empty()) {
            EXPECT_EQ(body.rfind("<ColumnDefinition 05,50,", 0), 0u) << body;
        } else {
            EXPECT_EQ(body, c.body) << c.text;
        }
    }
}

// \linemod10 gives 80 + 20 + 0A = AA in hexadecimal. \linecont or \linestarts alone counts with
// interval 1, and the start number does not show in the record.
TEST(RtfSections, LineNumbering) {
    const Case cases[] = {
        // 0x80 on, the interval below, 0x40 restarting on each page and 0x20 counting on.
        {"\\linemod5\\linex360 a", "<LineNumbering 00,00,A5,02>a"},
        {"\\lineppage\\linemod1 a", "<LineNumbering 00,00,C1,02>a"},
        {"\\linerestart\\linemod10 a", "<LineNumbering 00,00,AA,02>a"},
        {"\\linecont a", "<LineNumbering 00,00,A1,02>a"},
        {"\\linemod0 a", "a"},
        {"\\linestarts5 a", "<LineNumbering 00,00,A1,02>a"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

TEST(RtfSections, LongRunsOfSectionKeywordsStayLinear) {
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "\\sect\\sectd\\sbknone";
    // No time is measured: slower growth than linear would show only as a long run over these
    // 380,000 characters.
    auto out = ConvertText(many + " a");
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(Count(out.body, "<HardPageBreak>"), 0);
}

}  // namespace
