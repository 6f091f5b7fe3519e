// Embedded objects: kept as EmbeddedObject records or converted by the object mode, the
// result group read only when the object gave nothing, and the group state around them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "picture_fixtures.h"
#include "rtf_test_support.h"

namespace {

using picfix::Hex;
using rtftest::CleanBody;
using rtftest::ConvertText;
using Opts = rtftest::Setup;

Opts With(std::vector<std::string> options) {
    Opts setup;
    setup.options = std::move(options);
    return setup;
}

const picfix::Bytes kWmf = picfix::TinyWmf();
const picfix::Bytes kPng = picfix::TinyPng();
const picfix::Bytes kObject = picfix::EmbeddedObject(kPng, kWmf);

// An object group with its data and a result picture, then text.
std::string ObjectText(const std::string& data, const std::string& sizes = "") {
    return "{\\object\\objemb" + sizes + "{\\*\\objclass Paint}{\\*\\objdata " + data +
           "}{\\result {\\pict\\wmetafile8\\picwgoal20\\pichgoal10 0a}}}x";
}

// The result picture as the reader writes it when the object gives nothing.
const std::string kResultPicture = "<PictureHeader 1,0,0,0,20,10,20,10><PictureData 0,0A>x";

TEST(RtfObjects, KeptObjectsCarryTheirPlacement) {
    Opts keep = With({"/OO", "/G1"});
    EXPECT_EQ(CleanBody(ObjectText(Hex(kObject, true), "\\objw1440\\objh720\\objscalex50"), keep),
              "<EmbeddedObject 9,8,1440,720,720,720,1000,1000,0,0," + Hex(kObject) + ">x");
    // The width and height stay for the next object; the scale factors go back to 100.
    auto out = ConvertText("{\\object\\objw1440\\objh720\\objscalex50{\\*\\objdata " +
                               Hex(kObject) + "}}{\\object{\\*\\objdata " + Hex(kObject) + "}}",
                           keep);
    EXPECT_EQ(rtftest::Count(out.body, "<EmbeddedObject 9,8,1440,720,720,720,"), 1);
    EXPECT_EQ(rtftest::Count(out.body, "<EmbeddedObject 9,8,1440,720,1440,720,"), 1);
}

TEST(RtfObjects, ConvertedObjectsStandForTheirResult) {
    const std::string sizes = "\\objw1440\\objh720\\objscaley200";
    // The presentation's metafile through the metafile filter, sized by the placement.
    EXPECT_EQ(CleanBody(ObjectText(Hex(kObject), sizes), Opts{}),
              "<PictureHeader 0,1,0,0,1440,1440,1440,720><PictureData " + Hex(kWmf) + ">x");
    // The native data (a PNG) through the PNG filter.
    EXPECT_EQ(CleanBody(ObjectText(Hex(kObject), sizes), With({"/ON"})),
              "<PictureHeader 0,1,0,0,1440,1440,1440,720><PictureData " + Hex(kPng) + ">x");
}

TEST(RtfObjects, TheResultIsReadWhenTheObjectGivesNothing) {
    const Opts raw = With({"/G1"});
    const std::string cases[] = {
        ObjectText(Hex(kObject).substr(0, 60)),  // cut short
        ObjectText("0102030405060708"),          // no OLE 1.0 version
    };
    for (const std::string& text : cases)
        EXPECT_EQ(CleanBody(text, raw), kResultPicture) << text;
    // With "/OD" beside the mode the object data is passed over.
    EXPECT_EQ(CleanBody(ObjectText(Hex(kObject)), With({"/G1", "/OD"})), kResultPicture);
    // Nothing to convert the native data with: the result stands.
    EXPECT_EQ(CleanBody(ObjectText(Hex(picfix::EmbeddedObject("plain text", kWmf))), With({"/ON"})),
              "<PictureHeader 699,0,0,0,20,10,20,10><PictureData 0A>x");
}

TEST(RtfObjects, TheGroupsAroundAnObjectKeepTheirState) {
    Opts keep = With({"/OO"});
    EXPECT_EQ(
        CleanBody("\\b0 {\\b {\\object{\\*\\objdata " + Hex(kObject) + "}{\\result {\\b0 {r}}}}c}d",
                  keep),
        "<BoldOn><EmbeddedObject 9,8,0,0,0,0,1000,1000,0,0," + Hex(kObject) + ">c<BoldOff>d");
    // The other object words and their groups are passed over.
    EXPECT_EQ(
        CleanBody("{\\object{\\*\\objclass Pa{i}nt}{\\*\\objtopic t}{\\*\\objalias a}y}x", keep),
        "yx");
}

}  // namespace
