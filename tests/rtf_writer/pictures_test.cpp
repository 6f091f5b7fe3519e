// Pictures: "\pict" groups from the picture records, raw or through the graphics filters,
// and pictures in files as IMPORT fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../rtf/picture_fixtures.h"
#include "intermediate.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using picfix::Hex;
using rtfwtest::Body;
using rtfwtest::Stream;

std::string BodyOf(const Stream& s, const std::string& version = "2",
                   const std::vector<std::string>& options = {}) {
    auto out = rtfwtest::Convert(Stream().Source().bytes() + s.bytes(), version, options);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << out.rtf;
    return Body(out.rtf);
}

// A picture of the kind with the sizes (width, height, goal width, goal height) and data.
Stream Picture(const std::string& kind, std::vector<std::string> sizes, const std::string& data) {
    Stream s;
    s.Rec(PictureHeader, {kind, "0", "0", "0", sizes[0], sizes[1], sizes[2], sizes[3]});
    if (kind == "1") {
        s.Rec(PictureData, {"0", data});
    } else {
        s.Rec(PictureData, {data});
    }
    return s;
}

const picfix::Bytes kWmf = picfix::TinyWmf();
const picfix::Bytes kPng = picfix::TinyPng();

TEST(RtfWriterPictures, HeldPicturesWithTheirSizesAndScales) {
    const std::string png = Hex(kPng);
    const std::string png_lower = Hex(kPng, true);
    struct Case {
        Stream in;
        std::string body;
    } cases[] = {
        {Picture("1", {"1440", "720", "2880", "1440"}, "0A0B"),
         "\\pard {\\pict \\wmetafile8 \\picw1440 \\pich720 \\picwGoal2880 \\pichGoal1440 "
         "\\picscalex50 \\picscaley50 0a0b}"},
        {Picture("1", {"1440", "720", "0", "0"}, "0A0B"),
         "\\pard {\\pict \\wmetafile8 \\picw1440 \\pich720 \\picwGoal1440 \\pichGoal720 "
         "\\picscalex100 \\picscaley100 0a0b}"},
        // Odd digits and bytes that are no digits are not data.
        {Picture("1", {"10", "10", "10", "10"}, "0A x0\nB C"),
         "\\pard {\\pict \\wmetafile8 \\picw10 \\pich10 \\picwGoal10 \\pichGoal10 "
         "\\picscalex100 \\picscaley100 0a0b}"},
        // Formats RTF holds, by their kind or by their bytes.
        {Picture("620", {"60", "60", "60", "60"}, png),
         "\\pard {\\pict \\pngblip \\picw60 \\pich60 \\picwGoal60 \\pichGoal60 \\picscalex100 "
         "\\picscaley100 " +
             png_lower + "}"},
        {Picture("699", {"60", "60", "60", "60"}, png),
         "\\pard {\\pict \\pngblip \\picw60 \\pich60 \\picwGoal60 \\pichGoal60 \\picscalex100 "
         "\\picscaley100 " +
             png_lower + "}"},
        {Picture("621", {"60", "30", "60", "30"}, "FFD8FFE0"),
         "\\pard {\\pict \\jpegblip \\picw60 \\pich30 \\picwGoal60 \\pichGoal30 \\picscalex100 "
         "\\picscaley100 ffd8ffe0}"},
        // A bitmap file loses its file header.
        {Picture("513", {"60", "30", "60", "30"},
                 "424D" + std::string(24, '0') + "28000000" + std::string(16, '0') + "0100AA"),
         "\\pard {\\pict \\dibitmap0 \\picw60 \\pich30 \\picwGoal60 \\pichGoal30 \\picscalex100 "
         "\\picscaley100 28000000" +
             std::string(16, '0') + "0100aa}"},
        // A format RTF does not hold, and data that names none, leave nothing.
        {Picture("606", {"60", "30", "60", "30"}, "FF575043"), "\\pard "},
        {Picture("699", {"60", "30", "60", "30"}, "0A0B"), "\\pard "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BodyOf(c.in), c.body);
}

TEST(RtfWriterPictures, MacintoshImages) {
    Stream mac;
    mac.Rec(MacintoshImage, {"0", "0", "0", "100", "200", "0", "12", "AB"});
    const std::string words = "{\\pict \\macpict \\picw200 \\pich100 ";
    EXPECT_EQ(BodyOf(mac, "1"), "\\pard " + words + "\\picwGoal200 \\pichGoal100 12ab}");
    EXPECT_EQ(BodyOf(mac, "2"), "\\pard " + words + "\\picwGoal4000 \\pichGoal2000 12ab}");
    // Values to pass over, and a first value other than 0.
    Stream more;
    more.Rec(MacintoshImage, {"0", "10", "20", "30", "60", "2", "7", "8", "01"})
        .Rec(MacintoshImage, {"1", "0", "0", "10", "10", "0", "01"});
    EXPECT_EQ(BodyOf(more, "1"),
              "\\pard {\\pict \\macpict \\picw40 \\pich20 \\picwGoal40 \\pichGoal20 01}");
}

TEST(RtfWriterPictures, ConvertedPicturesGoBackThroughTheirGraphicsFilter) {
    // A metafile through the metafile filter, which drops a placeable header.
    picfix::Bytes placeable = "\xD7\xCD\xC6\x9A";
    placeable += std::string(18, '\0') + kWmf;
    const std::string metafile_words =
        "\\pard {\\pict \\wmetafile8 \\picw1440 \\pich720 \\picwGoal1440 \\pichGoal720 "
        "\\picscalex100 \\picscaley100 ";
    for (const picfix::Bytes& data : {kWmf, placeable}) {
        EXPECT_EQ(BodyOf(Picture("0", {"1440", "720", "1440", "720"}, Hex(data))),
                  metafile_words + Hex(kWmf, true) + "}");
    }
    // A PNG needs no filter.
    EXPECT_EQ(BodyOf(Picture("0", {"1440", "720", "1440", "720"}, Hex(kPng))),
              "\\pard {\\pict \\pngblip \\picw1440 \\pich720 \\picwGoal1440 \\pichGoal720 "
              "\\picscalex100 \\picscaley100 " +
                  Hex(kPng, true) + "}");
    // Data the graphics filter refuses leaves nothing of the picture; text goes on.
    Stream refused = Picture("0", {"1440", "720", "1440", "720"}, "0A0B0C");
    refused.Text("x");
    EXPECT_EQ(BodyOf(refused), "\\pard x");
    // Without graphics filters ("/G1" clears the flags) nothing converts either.
    EXPECT_EQ(BodyOf(Picture("0", {"1440", "720", "1440", "720"}, Hex(kWmf)), "2", {"/G1"}),
              "\\pard ");
}

TEST(RtfWriterPictures, AnExactLineHeightEndsAtAPicture) {
    Stream s;
    s.Rec(LineHeight, {"480"}).Text("a");
    s.Rec(PictureHeader, {"1", "0", "0", "0", "10", "10", "10", "10"});
    s.Rec(PictureData, {"0", "0A"}).Text("b");
    std::string body = BodyOf(s);
    EXPECT_EQ(body.find("\\sl-480"), body.find("\\sl"));
    EXPECT_NE(body.find("{\\pict "), std::string::npos);
    EXPECT_EQ(body.find("\\sl", body.find("{\\pict ")), std::string::npos) << body;
    EXPECT_EQ(body.substr(body.size() - 1), "b");

    Stream mac;
    mac.Rec(LineHeight, {"480"}).Text("a");
    mac.Rec(MacintoshImage, {"0", "0", "0", "10", "10", "0", "01"});
    body = BodyOf(mac, "1");
    EXPECT_NE(body.find("a\\sl0 {\\pict \\macpict"), std::string::npos) << body;
}

TEST(RtfWriterPictures, PictureParametersAreSkipped) {
    Stream s;
    s.Text("a").Rec(PictureParameters, {"1", "2", "3", "4", "5", "6", "7", "8"}).Text("b");
    EXPECT_EQ(BodyOf(s), "\\pard ab");
}

TEST(RtfWriterPictures, PictureFilesBecomeImportFields) {
    auto field = [](const std::string& path) {
        return "{\\field{\\*\\fldinst IMPORT " + path + " \\\\* mergeformat}{\\fldrslt }}";
    };
    Stream s;
    s.Rec(PictureFile, {"C:\\pics\\a{1}.wmf"});
    EXPECT_EQ(BodyOf(s), "\\pard " + field("C:\\\\\\\\pics\\\\\\\\a\\{1\\}.wmf"));
    Stream high;
    high.Raw(PictureFile, "pic" + Stream::Record(ExtendedCharacter, {"82"}) + ".wmf\x1F");
    EXPECT_EQ(BodyOf(high), "\\pard " + field("pic\\'e9.wmf"));

    // The bytes of a PictureFileData record go into a file beside the output, named by the
    // record's base name, which stays after the run.
    testfilter::TempDir dir;
    Stream data;
    data.Rec(PictureFileData, {"..\\up\\pic.png", "100", "200", Hex(kPng)})
        .Rec(PictureFileData, {"/elsewhere/pic.png", "100", "200", Hex(kWmf)});
    auto out = rtfwtest::ConvertIn(dir, Stream().Source().bytes() + data.bytes(), "2", {});
    ASSERT_EQ(out.result, 0);
    const std::string first = dir.File("pic.png");
    ASSERT_TRUE(testfilter::Exists(first));
    EXPECT_EQ(testfilter::ReadFile(first), kPng);
    // The second name is taken: a name of the run's own.
    std::string second;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".GRX") second = entry.path().string();
    }
    ASSERT_FALSE(second.empty()) << out.rtf;
    EXPECT_EQ(testfilter::ReadFile(second), kWmf);
    EXPECT_EQ(Body(out.rtf), "\\pard " + field(first) + field(second));
}

TEST(RtfWriterPictures, DamagedPictureRecordsLeaveABalancedDocument) {
    // The literals are split where a digit follows a hexadecimal escape.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::string cut[] = {
        Stream().Rec(PictureHeader, {"1", "0"}).bytes(),
        Stream().Rec(PictureHeader, {"0", "0", "0", "0", "10", "10", "10", "10"}).bytes() +
            "\x1B\x1DPCT0A0",
        Stream().Rec(PictureHeader, {"1", "0", "0", "0", "10", "10", "10", "10"}).bytes() +
            "\x1B\x1DPCT0\x1F"
            "0A0",
        Stream().Rec(PictureHeader, {"620", "0", "0", "0", "10", "10", "10", "10"}).bytes() +
            "\x1B\x1DPCT89504E",
        "\x1B\x1DPIC0\x1F"
        "0\x1F"
        "0\x1F"
        "10\x1F"
        "10\x1F"
        "65535\x1F"
        "1",
        "\x1B\x1D"
        "EGRname\x1F"
        "5\x1F",
        "\x1B\x1DIGR",
    };
    // NOLINTEND(bugprone-suspicious-missing-comma)
    for (const std::string& tail : cut) {
        auto out = rtfwtest::Convert(Stream().Source().Text("a").bytes() + tail);
        EXPECT_TRUE(out.result == 0 || out.result == 5 || out.result == 12) << out.result;
        EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << out.rtf;
    }
}

}  // namespace
