// Positioned frames, and the paragraph keywords that write at once (\keep, \keepn) or with the
// layout (\shading).
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;
using rtftest::Count;
using rtftest::FirstRecord;

TEST(RtfFrames, AFrameAroundItsParagraphs) {
    // The frame's keywords repeated for the next paragraph keep it open.
    EXPECT_EQ(CleanBody("\\pard\\posx1440\\absw2880 text\\par\\pard\\posx1440\\absw2880 more\\par"
                        "\\pard plain"),
              "<FrameBegin 00,1,4,4,0,1,2880,0,1440,1440,0,0,0,0,0000,0,0>text<HardReturn>"
              "more<HardReturn><FrameEnd>plain");
    // Different keywords end the frame and begin another.
    std::string two = CleanBody("\\pard\\posx1440 a\\par\\pard\\posxc\\posyt b\\par\\pard c");
    EXPECT_EQ(Count(two, "<FrameBegin"), 2) << two;
    EXPECT_NE(two.find("a<HardReturn><FrameEnd><FrameBegin 00,1,1,2,0,1,8640,0,1800,1440,"),
              std::string::npos)
        << two;
    EXPECT_EQ(Count(two, "<FrameEnd>"), 2) << two;
}

TEST(RtfFrames, TheFrameValues) {
    struct Case {
        const char* keywords;
        const char* frame;
    } cases[] = {
        // From the page, the position stands as it is; from the margin, below the margin.
        {"\\posx100\\posy200\\absw1000\\absh-500\\phpg\\pvpg",
         "<FrameBegin 00,1,4,4,2,1,1000,500,100,200,0,0,0,0,0000,0,200>"},
        {"\\posx100\\posy200\\phpg\\pvmrg",
         "<FrameBegin 00,1,4,4,2,1,8640,0,100,1640,0,0,0,0,0000,0,200>"},
        {"\\posy200\\pvpg", "<FrameBegin 00,1,4,0,0,1,8640,0,1800,200,0,0,0,0,0000,0,200>"},
        // The margin as \margt gives it, not rounded to lines: 2000 twips, not 8 lines.
        {"\\posy200\\phpg\\margt2000",
         "<FrameBegin 00,1,4,0,0,1,8640,0,1800,2200,0,0,0,0,0000,0,200>"},
        {"\\posxr\\posyb\\phcol", "<FrameBegin 00,1,3,1,1,1,8640,0,1800,1440,0,0,0,0,0000,0,0>"},
        {"\\posxo\\posyc", "<FrameBegin 00,1,2,1,0,1,8640,0,1800,1440,0,0,0,0,0000,0,0>"},
        {"\\posxi\\posy0", "<FrameBegin 00,0,4,0,0,1,8640,0,1800,1440,0,0,0,0,0000,0,0>"},
        // A page-relative frame at position 0 counts as margin-relative.
        {"\\phpg\\posxl", "<FrameBegin 00,1,4,0,0,1,8640,0,1800,1440,0,0,0,0,0000,0,0>"},
    };
    for (const Case& c : cases) {
        auto out = ConvertText(std::string("\\pard") + c.keywords + " x\\par");
        EXPECT_TRUE(out.problems.empty()) << c.keywords;
        EXPECT_EQ(FirstRecord(out.body, "FrameBegin"), c.frame) << c.keywords;
        EXPECT_EQ(Count(out.body, "<FrameEnd>"), 1) << c.keywords;
    }
    // Width, height and distance alone ask for no frame.
    EXPECT_EQ(CleanBody("\\absw2000\\absh100\\dxfrtext50 x"), "x");
}

TEST(RtfFrames, PageBreaksAndCellsEndAFrame) {
    std::string page = CleanBody("\\pard\\posx500 a\\page b");
    EXPECT_NE(page.find("a<FrameEnd><HardPageBreak>b"), std::string::npos) << page;
    std::string table =
        CleanBody("\\pard\\posx500 a\\par\\trowd\\cellx1000\\intbl\\posx500 x\\cell\\row\\pard y");
    EXPECT_EQ(Count(table, "<FrameBegin"), Count(table, "<FrameEnd>")) << table;
}

TEST(RtfParagraphKeywords, KeepAndShading) {
    EXPECT_EQ(CleanBody("\\keep a\\par\\keepn b"), "<KeepTogether>a<HardReturn><KeepWithNext>b");
    EXPECT_EQ(CleanBody("\\pard\\shading2500 a"), "<Shading 1,25,00>a");
    EXPECT_EQ(CleanBody("\\pard\\shading99999 a"), "<Shading 1,100,00>a");
    std::string framed = CleanBody("\\pard\\posx100\\shading1000 a\\par");
    EXPECT_NE(framed.find("<Shading 5,10,00>"), std::string::npos) << framed;
}

}  // namespace
