// Embedded objects: "\object" groups with their class, data and result, or the result alone,
// by the object mode.
#include <gtest/gtest.h>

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

// Puts the source record in front and converts as version "2". Success and balanced braces are
// checked here, so each case below tests them along with its body.
std::string BodyOf(const Stream& s, const std::vector<std::string>& options) {
    auto out = rtfwtest::Convert(Stream().Source().bytes() + s.bytes(), "2", options);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(rtfwtest::Balanced(out.rtf)) << out.rtf;
    return Body(out.rtf);
}

const picfix::Bytes kWmf = picfix::TinyWmf();
const picfix::Bytes kPng = picfix::TinyPng();
// The PNG is the object's own data and the metafile its presentation, so the tests can tell which
// of the two was written. It uses the two constants above and must stay below them, as they are
// initialised in order.
const picfix::Bytes kObject = picfix::EmbeddedObject(kPng, kWmf);

// An EmbeddedObject record placed at 1440 x 720, shown at 720 x 360.
Stream ObjectRecord(const picfix::Bytes& object) {
    Stream s;
    s.Rec(EmbeddedObject,
          {"9", "8", "1440", "720", "720", "360", "1000", "1000", "0", "0", Hex(object)});
    return s;
}

// The presentation (2000 x 1000) converted to its metafile, shown at the size given.
std::string ResultPicture(const std::string& sizes) {
    return "{\\pict \\wmetafile8 " + sizes + Hex(kWmf, true) + "}";
}

// The result's scale is the placed size over the picture's own: 1440 / 2000 and 720 / 1000 both
// give 72 per cent.
TEST(RtfWriterObjects, KeptObjectsAreObjectGroupsWithTheirResult) {
    const std::string object_data = Hex(kObject, true);
    EXPECT_EQ(BodyOf(ObjectRecord(kObject).Text("x"), {"/OO"}),
              "\\pard {\\object\\objemb\\rsltmerge\\objsetsize\\objw1440 \\objh720 "
              "{\\*\\objclass Paint}{\\*\\objdata " +
                  object_data + "}{\\result " +
                  ResultPicture("\\picw1440 \\pich720 \\picwGoal2000 \\pichGoal1000 "
                                "\\picscalex72 \\picscaley72 ") +
                  "}}x");
    // A linked object, and a picture after an object takes its own size again.
    const picfix::Bytes linked = picfix::LinkedObject("C:\\pics\\a.bmp", kWmf);
    // A linked object gets no \objw and \objh, and its result keeps 2000 x 1000 at 100 per cent.
    // The 10 x 10 picture behind it must show none of the object's sizes.
    Stream s = ObjectRecord(linked);
    s.Rec(PictureHeader, {"1", "0", "0", "0", "10", "10", "10", "10"})
        .Rec(PictureData, {"0", "0A"});
    EXPECT_EQ(BodyOf(s, {"/OO"}),
              "\\pard {\\object\\objautlink\\rsltmerge\\rsltrtf{\\*\\objclass Paint}"
              "{\\*\\objdata " +
                  Hex(linked, true) + "}{\\result " +
                  ResultPicture("\\picw2000 \\pich1000 \\picwGoal2000 \\pichGoal1000 "
                                "\\picscalex100 \\picscaley100 ") +
                  "}}{\\pict \\wmetafile8 \\picw10 \\pich10 \\picwGoal10 \\pichGoal10 "
                  "\\picscalex100 \\picscaley100 0a}");
}

TEST(RtfWriterObjects, ConvertedObjectsWriteOnlyTheirResult) {
    // Without an object mode only the metafile is written, at its own size and not at the 1440 x
    // 720 of the record.
    EXPECT_EQ(BodyOf(ObjectRecord(kObject).Text("x"), {}),
              "\\pard " +
                  ResultPicture("\\picw2000 \\pich1000 \\picwGoal2000 \\pichGoal1000 "
                                "\\picscalex100 \\picscaley100 ") +
                  "x");
    // "/ON" writes the object's PNG data in place of the metafile, again at 2000 x 1000.
    EXPECT_EQ(BodyOf(ObjectRecord(kObject).Text("x"), {"/ON"}),
              "\\pard {\\pict \\pngblip \\picw2000 \\pich1000 \\picwGoal2000 \\pichGoal1000 "
              "\\picscalex100 \\picscaley100 " +
                  Hex(kPng, true) + "}x");
    // Another object mode leaves the object out.
    EXPECT_EQ(BodyOf(ObjectRecord(kObject).Text("x"), {"/OP", "/OD"}), "\\pard x");
}

TEST(RtfWriterObjects, ObjectsThatCannotBeReadLeaveNothing) {
    picfix::Bytes odd_class = kObject;
    // The new name has five characters like "Paint", so everything behind it in the object keeps
    // its place.
    odd_class.replace(odd_class.find("Paint"), 5, "P{i}\\");
    // An object cut off after 40 bytes, four bytes that form no object, and no bytes at all. Each
    // time the text must follow \pard directly, with no empty group left behind.
    const picfix::Bytes cases[] = {
        kObject.substr(0, 40),
        "\x01\x02\x03\x04",
        "",
    };
    for (const picfix::Bytes& object : cases)
        EXPECT_EQ(BodyOf(ObjectRecord(object).Text("x"), {"/OO"}), "\\pard x");
    // A class name cannot close the object's groups.
    std::string body = BodyOf(ObjectRecord(odd_class), {"/OO"});
    // The braces and the backslash are escaped here and stay part of the name, unlike in a font
    // table entry, where they are dropped.
    EXPECT_NE(body.find("{\\*\\objclass P\\{i\\}\\\\}"), std::string::npos) << body;
}

}  // namespace
