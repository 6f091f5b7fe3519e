// Pictures: the header's format and sizes, the data in hexadecimal or after \bin, pictures
// through the graphics filters, and pictures in files the document names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "picture_fixtures.h"
#include "pvx/warnings.h"
#include "reader/picture_data.h"
#include "rtf_test_support.h"
#include "test_filter.h"

namespace {

using picfix::Hex;
using rtftest::ConvertText;
using Opts = rtftest::Setup;

Opts With(std::vector<std::string> options) {
    Opts setup;
    setup.options = std::move(options);
    return setup;
}

// Raw data: "/G1" keeps the graphics filters out, so the records show the header's values.
const Opts kRaw = With({"/G1"});

std::string Body(const std::string& text, const Opts& setup = kRaw) {
    return rtftest::CleanBody(text, setup);
}

struct Case {
    std::string text;
    std::string body;
};

void ExpectAll(const std::vector<Case>& cases, const Opts& setup = kRaw) {
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.text, setup), c.body) << c.text;
}

TEST(RtfPictures, SizesComeFromTheGoalSizesAndTheScaleFactors) {
    ExpectAll({
        {"{\\pict\\wmetafile8\\picw2000\\pich1000\\picwGoal1440\\pichGoal720 0a0b}x",
         "<PictureHeader 1,0,0,0,1440,720,1440,720><PictureData 0,0A0B>x"},
        {"{\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal1440\\pichgoal720"
         "\\picscalex50\\picscaley200 0a0b}x",
         "<PictureHeader 1,0,0,0,720,1440,1440,720><PictureData 0,0A0B>x"},
        // Without goal sizes the goals are the sizes; a scale factor of 0 leaves its size.
        {"{\\pict\\wmetafile8\\picw300\\pich200\\picscalex0\\picscaley150 0a}x",
         "<PictureHeader 1,0,0,0,300,300,300,200><PictureData 0,0A>x"},
        {"{\\pict\\wmetafile8 0a}x", "<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0,0A>x"},
        // Sizes beyond what a record value carries are held at its largest.
        {"{\\pict\\wmetafile8\\picw99999\\pich-5 0a}x",
         "<PictureHeader 1,0,0,0,65535,0,65535,0><PictureData 0,0A>x"},
    });
}

TEST(RtfPictures, MacintoshPicturesAreInPoints) {
    const std::string mac = "{\\pict\\macpict\\picw100\\pich50\\picwGoal100\\pichGoal50 12ab}x";
    // MacintoshImage carries the height and width in points: (twips) / 20.
    EXPECT_EQ(Body(mac), "<MacintoshImage 0,0,0,50,100,0,12,AB>x");
    // At input level 2 the goal sizes stay as given, and the sizes take them.
    Opts level2 = kRaw;
    level2.format = "2";
    EXPECT_EQ(Body(mac, level2), "<MacintoshImage 0,0,0,2,5,0,12,AB>x");
}

TEST(RtfPictures, FormatsOfLaterRtfKeepTheirGraphicsFilterNumber) {
    ExpectAll({
        {"{\\pict\\pngblip\\picw4\\pich4\\picwgoal60\\pichgoal60 8950}x",
         "<PictureHeader 620,0,0,0,60,60,60,60><PictureData 8950>x"},
        {"{\\pict\\jpegblip\\picwgoal60\\pichgoal30 ffd8}x",
         "<PictureHeader 621,0,0,0,60,30,60,30><PictureData FFD8>x"},
        {"{\\pict\\dibitmap0\\picwgoal60\\pichgoal30 2800}x",
         "<PictureHeader 513,0,0,0,60,30,60,30><PictureData 2800>x"},
        {"{\\pict\\PNGBlip\\picwgoal6\\pichgoal6 89}x",
         "<PictureHeader 620,0,0,0,6,6,6,6><PictureData 89>x"},
        {"{\\pict\\emfblip\\picwgoal60\\pichgoal30 0100}x",
         "<PictureHeader 699,0,0,0,60,30,60,30><PictureData 0100>x"},
        // No format the reader takes: the picture is dropped, data and all.
        {"{\\pict\\picw10\\pich10 0a0b}x", "x"},
        {"{\\pict\\wbitmap0\\picw10\\pich10 \\bin2 }}}x", "x"},
        {"{\\pict\\wmetafile\\picw10 0a}x", "x"},
    });
}

TEST(RtfPictures, DataIsHexadecimalDigitsInPairs) {
    ExpectAll({
        // Blanks, line ends and other characters between the digits are no data, and a lone
        // last digit is none either.
        {"{\\pict\\wmetafile8 0 a\r\n0B zz c}x",
         "<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0,0A0B>x"},
        // Groups and control words in the header or the data hold no picture bytes.
        {"{\\pict{\\*\\picprop{\\sp{\\sn a}{\\sv bc}}}\\pngblip{\\*\\blipuid abcd}\\bliptag-12 "
         "89{\\*\\x ff}50\\foo12 ab}x",
         "<PictureHeader 620,0,0,0,0,0,0,0><PictureData 8950AB>x"},
        {"{\\pict\\wmetafile8 0a\\bin3 }\\{}x",
         "<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0,0A7D5C7B>x"},
    });
}

TEST(RtfPictures, BinaryDataIsTakenRawWhateverItsBytes) {
    std::string raw = "}\\{\r\n\x1B\xFF";
    ExpectAll({
        {"{\\pict\\wmetafile8\\picw10\\pich10 \\bin7 " + raw + "a}b{\\b c}",
         "<PictureHeader 1,0,0,0,10,10,10,10><PictureData 0," + Hex(raw) + ">b<BoldOn>c<BoldOff>"},
        // What the picture routines do not take is passed over.
        {"{\\pict\\picw10\\pich10 \\bin3 }}}x}y", "y"},
        {"{\\pict\\wmetafile8 \\bin0 }x", "<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0,>x"},
        {"{\\pict\\wmetafile8 \\bin-4 }x", "<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0,>x"},
    });
    // \bin outside a picture passes over its bytes.
    ExpectAll({{"a\\bin3 }{\\c", "ac"}});
}

TEST(RtfPictures, GraphicsOptions) {
    const std::string picture = "{\\pict\\wmetafile8\\picwgoal20\\pichgoal10 0a0b}x";
    ExpectAll({{picture, "x"}}, With({"/GX"}));
    ExpectAll({{picture, "<PictureHeader 1,0,0,0,20,10,20,10>x"}}, With({"/GVX"}));
}

TEST(RtfPictures, AMetafileGoesThroughItsGraphicsFilter) {
    const picfix::Bytes wmf = picfix::TinyWmf();
    std::string text = "{\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal1440\\pichgoal720 " +
                       Hex(wmf, true) + "}x";
    EXPECT_EQ(Body(text, Opts{}),
              "<PictureHeader 0,0,0,0,1440,720,1440,720><PictureData " + Hex(wmf) + ">x");
    // Data that is no metafile is refused by the metafile filter and goes out unconverted,
    // as an unknown picture.
    EXPECT_EQ(Body("{\\pict\\wmetafile8\\picwgoal20\\pichgoal10 0a0b}x", Opts{}),
              "<PictureHeader 699,0,0,0,20,10,20,10><PictureData 0A0B>x");
}

TEST(RtfPictures, APictureInAHeaderAddsItsHeightToTheHeader) {
    auto out = ConvertText("{\\header {\\pict\\wmetafile8\\picwgoal20\\pichgoal1000 0a}a}b", kRaw);
    EXPECT_EQ(rtftest::FirstRecord(out.body, "HeaderFooterEnd"), "<HeaderFooterEnd 2,04,1000>");
}

TEST(RtfPictures, PictureFilesTheDocumentNames) {
    const picfix::Bytes wmf = picfix::TinyWmf();
    Opts beside;
    beside.files = {{"pic.wmf", wmf}};
    EXPECT_EQ(Body("{\\NeXTGraphic pic.wmf \\width300 \\height200 }x", beside),
              "<PictureHeader 0,0,0,0,300,200,0,0><PictureData " + Hex(wmf) + ">x");
    // The sizes are optional, and a word that is not a size ends the list.
    EXPECT_EQ(Body("{\\NeXTGraphic   pic.wmf \\b x}", beside),
              "<PictureHeader 0,0,0,0,0,0,0,0><PictureData " + Hex(wmf) + "><BoldOn>x<BoldOff>");
    Opts reference = beside;
    reference.options = {"/GRR"};
    EXPECT_EQ(Body("{\\NeXTGraphic pic.wmf \\height200}x", reference),
              "<PictureFile pic.wmf,1,0,200>x");

    // A file outside the document's directory is not read.
    testfilter::TempDir elsewhere;
    testfilter::WriteFile(elsewhere.File("outside.wmf"), wmf);
    EXPECT_EQ(Body("{\\NeXTGraphic " + elsewhere.File("outside.wmf") + " }x", Opts{}), "x");
    EXPECT_EQ(Body("{\\NeXTGraphic missing.wmf }x", Opts{}), "x");
    EXPECT_EQ(Body("{\\NeXTGraphic }x", Opts{}), "x");
}

TEST(RtfPictures, DamagedPicturesEndCleanly) {
    const std::string cut[] = {
        "{\\pict\\wmetafile8 0a0",
        "{\\pict\\wmetafile8\\bin99999 ab",
        "{\\pict\\wmetafile8 0a\\bin",
        "{\\pict\\wmetafile8 0a{\\*\\x",
        "{\\pict{\\*\\picprop{",
        "{\\pict\\pngblip\\picw",
        "{\\pict\\macpict\\bin3 ",
        "{\\object{\\*\\objdata 01050000020000000600",
        "{\\object{\\*\\objdata " + Hex(picfix::EmbeddedObject("x", picfix::TinyWmf())),
        "{\\NeXTGraphic abc",
        "{\\NeXTGraphic abc \\width",
        "a\\bin5 ab",
    };
    for (const Opts& setup : {kRaw, Opts{}, With({"/OO"})}) {
        for (const std::string& text : cut) {
            auto out = rtftest::ConvertRtf("{\\rtf1 " + text, setup);
            EXPECT_EQ(out.result, 5) << text;  // the input is cut off
            EXPECT_TRUE(out.problems.empty()) << text << ": " << out.problems.front();
        }
    }
}

TEST(RtfPictures, BinaryPictureDataOfACorpusDocument) {
    const std::string path = VORLIN_CORPUS_DIR "/tika/testBinControlWord.rtf";
    if (!testfilter::Exists(path)) GTEST_SKIP() << "no corpus at " << path;
    auto out = rtftest::ConvertFile(path);
    // The file ends with two groups open: what it holds converts, and the run says that the
    // input is damaged.
    EXPECT_EQ(out.result, 5);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // The ten bytes after \bin10 are the data, the brace among them included; the text
    // after the picture is read as text.
    EXPECT_EQ(rtftest::FirstRecord(out.body, "PictureData"), "<PictureData FFFFFFFF7DFFFFFFFFFF>");
    EXPECT_EQ(rtftest::Count(out.body, "<PictureHeader"), 1);
    EXPECT_EQ(rtftest::Count(out.body, "<AdvanceToNextStop>"), 3);
}

TEST(RtfPictures, Gutter) {
    ExpectAll({{"\\gutter720 a", "<Gutter 5>a"}, {"\\gutter a", "<Gutter 0>a"}});
}

}  // namespace

namespace {

bool HasReason(const char* reason) {
    for (const pvx::WarningNote& note : pvx::WarningNotes()) {
        if (note.reason == reason) return true;
    }
    return false;
}

// A picture or object whose data would not fit the intermediate format's byte queues is left
// out before any of it is written, with the warning that parts were left out, and the text
// around it stays; one at the limit goes through. The limit is lowered here to a few bytes.
TEST(RtfPictures, DataPastTheQueueLimitIsLeftOut) {
    struct Limit {
        Limit() { pvx::rtf::SetPictureByteLimit(16); }
        ~Limit() { pvx::rtf::SetPictureByteLimit(0); }
    } limit;
    const std::string at_limit(32, 'a');
    const std::string past_limit(34, 'a');
    const picfix::Bytes kObject = picfix::EmbeddedObject(picfix::TinyPng(), picfix::TinyWmf());
    const struct {
        std::string text;
        std::string body;
        int result;
    } cases[] = {
        {"a{\\pict\\wmetafile8 " + at_limit + "}b",
         "a<PictureHeader 1,0,0,0,0,0,0,0><PictureData 0," + std::string(32, 'A') + ">b", 0},
        {"a{\\pict\\wmetafile8 " + past_limit + "}b", "ab", 12},
        {"a{\\pict\\pngblip " + past_limit + "}b", "ab", 12},
        {"a{\\pict\\macpict " + past_limit + "}b", "ab", 12},
        // Raw data says its size before it comes; braces among it stay data.
        {"a{\\pict\\wmetafile8\\bin17 }}}}}}}}}}}}}}}}}}b", "ab", 12},
        // An object gives way to its result.
        {"a{\\object\\objemb{\\*\\objdata " + Hex(kObject) + "}{\\result z}}b", "azb", 12},
    };
    for (const auto& c : cases) {
        auto out = ConvertText(c.text, kRaw);
        EXPECT_EQ(out.result, c.result) << c.text;
        EXPECT_TRUE(out.problems.empty()) << c.text << ": " << out.problems.front();
        EXPECT_EQ(rtftest::WithoutFirstFont(out.body), c.body) << c.text;
        EXPECT_EQ(HasReason(pvx::why::kPictureTooLarge), c.result == 12) << c.text;
    }
}

}  // namespace
