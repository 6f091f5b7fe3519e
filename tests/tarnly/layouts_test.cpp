// Page layouts: page set-up, columns, and the header and footer frames written again at every
// layout application.
#include <gtest/gtest.h>

#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::FirstRecord;

// The layout is applied twice, at the start of the document and at the tag in the first paragraph,
// so each frame is expected twice although the document defines it once.
TEST(TarnlyLayouts, HeaderAndFooterForEveryPageAreWrittenAtEachApplication) {
    tny::Layout every;
    every.header = "Head";
    every.footer = "Foot <:P>";
    auto out =
        ConvertTny(tny::Document().AddLayout(every).WithBody("One<:p</@>0>\r\n\r\nTwo\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    const std::string& a = out.all;
    EXPECT_EQ(Count(a, "<HeaderBegin 00,00,10,75,0,1>"), 2);
    EXPECT_EQ(Count(a, "<FooterBegin 00,00,10,75,0,1>"), 2);
    EXPECT_EQ(Count(a, "Head<HeaderFooterEnd 2,04,0>"), 2) << a;
    // The page tag inside the footer is converted like one in the text, not copied.
    EXPECT_EQ(Count(a, "Foot <PageNumber><HeaderFooterEnd 2,06,0>"), 2) << a;
}

// With separate sides, header and footer hold the right pages' text and the left_ fields the left
// pages'. The order in the stream is fixed: both headers, then both footers, left before right.
TEST(TarnlyLayouts, LeftAndRightPagesHaveFourFrames) {
    tny::Layout sides;
    sides.frames = tny::Frames::LeftRight;
    sides.left_header = "LH";
    sides.header = "RH";
    sides.left_footer = "LF";
    sides.footer = "RF";
    auto out = ConvertTny(tny::Document().AddLayout(sides).WithBody("x\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    const std::string& a = out.all;
    size_t lh = a.find("LH<HeaderFooterEnd 2,10,0>");
    size_t rh = a.find("RH<HeaderFooterEnd 2,08,0>");
    size_t lf = a.find("LF<HeaderFooterEnd 2,12,0>");
    size_t rf = a.find("RF<HeaderFooterEnd 2,0A,0>");
    // The last comparison with npos covers all four searches, since a missing frame would break
    // the rising order.
    EXPECT_TRUE(lh < rh && rh < lf && lf < rf && rf != std::string::npos) << a;
    // An empty frame gives no header.
    tny::Layout empty;
    auto none = ConvertTny(tny::Document().AddLayout(empty).WithBody("x\r\n\r\n"));
    EXPECT_EQ(Count(none.all, "<HeaderBegin"), 0);
}

// The number in the tag is the layout's index from 0: the text starts in the default layout, "b"
// switches to the wide one and "c" switches back.
TEST(TarnlyLayouts, ColumnsLandscapeAndTheirEnd) {
    tny::Layout wide;
    wide.flags = 0x301;
    wide.length = 12240;
    wide.width = 15840;
    wide.column_flags = 2;
    wide.columns = {tny::Column{1440, 7200, {}}, tny::Column{7920, 14400, {}}};
    auto out = ConvertTny(tny::Document().AddLayout({}).AddLayout(wide).WithBody(
        "a<:p</@>1>\r\n\r\nb<:p</@>0>\r\n\r\nc\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    const std::string& b = out.body;
    // Column edges are given in characters and then in 1/1440 inch: 1440 / 144 = 10, 7200 / 144 =
    // 50, 7920 / 144 = 55, 14400 / 144 = 100. The gap, 7920 - 7200 = 720, is 5 characters.
    EXPECT_NE(b.find("<PageOrientation 1><ColumnDefinition 10,2,10,50,5,55,100,5,1440,7200,720,"
                     "7920,14400,720><ColumnsBegin>"),
              std::string::npos)
        << b;
    // Going back to the single-column layout has to close the columns, and just once.
    EXPECT_EQ(Count(b, "<ColumnsEnd>"), 1);
    EXPECT_LT(b.find("<ColumnsBegin>"), b.find("<ColumnsEnd>"));
}

// The damage costs the layout its header but not the document: the result stays 0 and the text is
// complete.
TEST(TarnlyLayouts, StopsOutOfOrderEndTheListAndTheLayoutsFrames) {
    tny::Layout bad;
    bad.header = "never";
    // The third stop lies left of the second: the list keeps two, and the lines still to come
    // are read as what follows the column.
    bad.columns = {tny::Column{1440, 10800, {{1, 720}, {1, 2880}, {1, 1440}}}};
    auto out = ConvertTny(tny::Document().AddLayout(bad).WithBody("x\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.all.find("<TabStopScale 00,2,720,2880>"), std::string::npos) << out.all;
    EXPECT_EQ(Count(out.all, "<HeaderBegin"), 0);
    EXPECT_EQ(tnytest::PlainText(out), "x\n");
}

// Ten columns of thirty stops go in; eight columns with twenty-five stops come out, with result 12
// for the loss. The surplus must still be read, or its lines would be taken for what follows.
TEST(TarnlyLayouts, MoreColumnsAndStopsThanALayoutHoldsAreDropped) {
    tny::Layout many;
    // Removes any column a default layout brings, so that exactly ten go in.
    many.columns.clear();
    for (int i = 0; i < 10; ++i) {
        // Each column is 800 wide with a gap of 100 to the next: 1440 to 2240, then 2340 to 3140.
        // The stops rise by 10, so the list is cut by the limit and not by the rule on order.
        tny::Column c{1440 + i * 900, 1440 + i * 900 + 800, {}};
        for (int s = 0; s < 30; ++s)
            c.tabs.push_back({1, s * 10});
        many.columns.push_back(c);
    }
    many.header = "Kept";
    auto out = ConvertTny(tny::Document().AddLayout(many).WithBody("x\r\n\r\n"));
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(FirstRecord(out.all, "ColumnDefinition").rfind("<ColumnDefinition 00,8,", 0), 0u);
    EXPECT_NE(out.all.find("<TabStopScale 00,25,"), std::string::npos);
    EXPECT_NE(out.all.find("Kept<HeaderFooterEnd"), std::string::npos);  // the lines stay in step
}

// The line numbering is the witness here: a search for frames running past the layout's end would
// swallow that section and no record would appear.
TEST(TarnlyLayouts, ALayoutWithoutFramesEndsAtItsEnd) {
    // "[elay]" ends the search for frames: the sections behind it are read.
    const std::string layout =
        "[lay]\r\n\tPlain\r\n\t513\r\n\t[rght]\r\n\t\t15840\r\n\t\t12240\r\n\t\t1\r\n\t\t1440\r\n"
        "\t\t1440\r\n\t\t1\r\n\t\t1440\r\n\t\t1440\r\n\t\t0\r\n\t\t1\r\n\t\t0\r\n\t\t1\r\n\t\t1\r\n"
        "\t\t2\r\n\t\t1\r\n\t\t1440\r\n\t\t10800\r\n\t\t0\r\n[elay]\r\n";
    auto out = ConvertTny(tny::Document().Raw(layout).LineNumbering(0).WithBody("x\r\n\r\n"));
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.all.find("<LineNumbering"), std::string::npos);
}

}  // namespace
