// PVX48T's frames as boxes, their style packets, and the box limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intermediate.h"
#include "shared/wp6_file.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using wp6wtest::B;
using wp6wtest::Content;
using wp6wtest::Convert;
using wp6wtest::Written;
namespace packet = pvx::wp6::packet;

// A frame: anchor, size, border word and fill as given, the rest of the parameters zero.
Stream& Frame(Stream& s, int anchor = 0, const char* border = "0", const char* fill = "0",
              const char* caption = "") {
    // The record takes 19 parameters: anchor is the second, border and fill the fifteenth and
    // sixteenth, caption the eighteenth. The stream comes back open inside the frame, so the
    // caller chains the frame's text and then FrameEnd; leaving FrameEnd out gives an unclosed
    // frame.
    return s.Rec(FrameBegin, {"0", std::to_string(anchor), "1", "0", "0", "1", "1440", "720", "0",
                              "0", "0", "0", "0", "0", border, fill, "0", caption, "0"});
}

// The box functions (group 0xDF) of a document area.
int CountBoxes(const std::string& body) {
    // Steps from function to function instead of searching for 0xDF, because that byte can also
    // occur inside the data of another function.
    int boxes = 0;
    // The bound keeps the size bytes at i + 2 and i + 3 inside the string.
    for (size_t i = 0; i + 4 < body.size();) {
        const uint8_t c = static_cast<uint8_t>(body[i]);
        // Functions from 0xD0 to 0xEF carry their whole length, low byte first, at offset 2: with
        // DF 00 0A 00 at i the size is 10, and the walk goes on at i + 10.
        if (c >= 0xD0 && c <= 0xEF) {
            const size_t size =
                static_cast<uint8_t>(body[i + 2]) | (static_cast<uint8_t>(body[i + 3]) << 8);
            if (c == 0xDF) ++boxes;
            // A size of zero would keep the loop on the same byte for ever, so it moves on by one.
            i += size > 0 ? size : 1;
        } else if (c >= 0xF0) {
            // Functions from 0xF0 up have a length fixed by their first byte; the lower limit of 1
            // keeps the walk moving whatever the lookup returns.
            i += std::max(pvx::wp6::FixedFunctionLength(c), 1);
        } else {
            ++i;
        }
    }
    return boxes;
}

// The body keeps only the text on either side of the frame and the box function between; the
// frame's own text must be found in the one subdocument packet and nowhere in the body.
TEST(Wp6WriterBoxes, FrameWithTextIsATextBoxWithASubdocument) {
    Stream s;
    s.Text("a");
    Frame(s).Text("inside").Rec(FrameEnd).Text("b");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::string body = Content(w);
    EXPECT_EQ(CountBoxes(body), 1);
    EXPECT_EQ(body.substr(0, 1), "a");
    EXPECT_EQ(body.back(), 'b');
    EXPECT_EQ(body.find("inside"), std::string::npos);  // the text lives in its packet
    auto subdocs = w.OfType(packet::kSubdocument);
    ASSERT_EQ(subdocs.size(), 1u);
    EXPECT_NE(subdocs[0]->data.find("inside"), std::string::npos);
    EXPECT_EQ(w.OfType(packet::kBoxStyle).size(), 4u);  // the three defaults and this box
}

TEST(Wp6WriterBoxes, EmptyFrameStillGivesATextBox) {
    Stream s;
    Frame(s).Rec(FrameEnd);
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(CountBoxes(Content(w)), 1);
    ASSERT_EQ(w.OfType(packet::kSubdocument).size(), 1u);
    // A frame without text still needs its subdocument, and that packet is 10 bytes long, not
    // empty.
    EXPECT_EQ(w.OfType(packet::kSubdocument)[0]->size, 10u);
}

TEST(Wp6WriterBoxes, CaptionBorderAndFill) {
    Stream s;
    Frame(s, 1, "1111", "47", "Caption").Text("x").Rec(FrameEnd);
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    auto fills = w.OfType(packet::kFillStyle);
    ASSERT_EQ(fills.size(), 1u);
    const std::string& f = fills[0]->data;
    EXPECT_EQ(f.substr(8, 2), B({0xFC, 0xFF}));  // -4
    EXPECT_EQ(static_cast<uint8_t>(f[16]), 50);
    auto borders = w.OfType(packet::kBorderStyle);
    ASSERT_EQ(borders.size(), 4u);  // three defaults and this box
    // The three defaults come first, so the frame's own border is the packet at index 3.
    const std::string& b = borders[3]->data;
    // Four children, each line style 1; predefined border -1.
    EXPECT_EQ(b.substr(0, 2), B({4, 0}));
    // The count takes the first two bytes and the four child words follow at offsets 2, 4, 6 and
    // 8. The border word has the same digit four times, so the children compared here are equal.
    EXPECT_EQ(b.substr(2, 2), b.substr(4, 2));
    EXPECT_EQ(b.substr(2, 2), b.substr(8, 2));
    EXPECT_EQ(b.substr(16, 2), B({0xFF, 0xFF}));
    auto captions = w.OfType(0x18);
    ASSERT_EQ(captions.size(), 1u);
    // Captions are stored as 16-bit characters, low byte first, with a zero word at the end: seven
    // letters make 16 bytes.
    EXPECT_EQ(captions[0]->data, B({'C', 0, 'a', 0, 'p', 0, 't', 0, 'i', 0, 'o', 0, 'n', 0, 0, 0}));
}

// The caption is cut from 300 characters to 255, giving 2 * 255 bytes and a two-byte end, 512 in
// all. The text behind the frame shows that the cut does not disturb what follows.
TEST(Wp6WriterBoxes, LongCaptionKeeps255Characters) {
    Stream s;
    const std::string caption(300, 'c');
    Frame(s, 0, "0", "0", caption.c_str()).Text("x").Rec(FrameEnd).Text("after");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(w.OfType(0x18).size(), 1u);
    EXPECT_EQ(w.OfType(0x18)[0]->size, 2u * 255 + 2);
    EXPECT_EQ(Content(w).substr(Content(w).size() - 5), "after");
}

TEST(Wp6WriterBoxes, NestedFrameStaysInsideTheOuterBox) {
    Stream s;
    Frame(s).Text("outer");
    Frame(s).Text("inner").Rec(FrameEnd).Text("more").Rec(FrameEnd).Text("rest");
    Written w = Convert(s.bytes());
    // A frame inside a frame makes the run end with 12 instead of 0, yet the document is written
    // in full, so the checks go on.
    EXPECT_EQ(w.result, 12);
    EXPECT_EQ(CountBoxes(Content(w)), 1);
    ASSERT_EQ(w.OfType(packet::kSubdocument).size(), 1u);
    const std::string& text = w.OfType(packet::kSubdocument)[0]->data;
    // The inner frame gets no box; its text joins the outer subdocument. "more" stands behind the
    // inner FrameEnd and must still be found here, which fails if that end closes the outer box.
    EXPECT_NE(text.find("outer"), std::string::npos);
    EXPECT_NE(text.find("inner"), std::string::npos);
    EXPECT_NE(text.find("more"), std::string::npos);
    const std::string body = Content(w);
    EXPECT_EQ(body.substr(body.size() - 4), "rest");
}

TEST(Wp6WriterBoxes, FramesPastTheLimitKeepTheirTextInLine) {
    Stream s;
    for (int i = 0; i < 250; ++i)
        Frame(s).Text("t").Rec(FrameEnd);
    s.Rec(FrameEnd).Text("end");  // a stray end does nothing
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    const std::string body = Content(w);
    // Of the 250 frames, 249 become boxes. The last one's "t" goes into the body, right in front
    // of "end", which gives "tend" below.
    EXPECT_EQ(CountBoxes(body), 249);
    EXPECT_EQ(body.substr(body.size() - 4), "tend");
}

// Without a FrameEnd the end of the document has to close the frame; otherwise its box would be
// missing from the body.
TEST(Wp6WriterBoxes, UnclosedFrameEndsWithTheDocument) {
    Stream s;
    Frame(s).Text("open");
    Written w = Convert(s.bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(CountBoxes(Content(w)), 1);
}

}  // namespace

namespace {

// A picture as PVX19F writes one: its header and its bytes as hex.
Stream& Picture(Stream& s, const std::string& bytes) {
    static const char* kHex = "0123456789ABCDEF";
    std::string hex;
    // The loop variable is unsigned so that a byte such as 0x89 gives the indexes 8 and 9; as a
    // signed char it could shift to a negative index.
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return s.Rec(PictureHeader, {"0", "0", "0", "0", "1440", "720", "1440", "720"})
        .Rec(PictureData, {hex});
}

// The start of a WordPerfect graphic, the format of the graphics filter 615.
const std::string kWpg2 =
    std::string("\xFFWPC\x10\x00\x00\x00\x01\x16\x02\x00\x00\x00\x00\x00", 16) +
    std::string(32, 'x');

TEST(Wp6WriterBoxes, PicturesBecomeGraphicBoxesThroughTheGraphicsFilter) {
    struct Case {
        const char* name;
        bool in_frame;
        std::string frame_text;
        std::string picture;
        int boxes;
    } cases[] = {
        {"a graphic outside frames", false, "", kWpg2, 1},
        {"a graphic in a frame without text", true, "", kWpg2, 1},
        {"a graphic in a frame with text", true, "text", kWpg2, 2},
        {"data the filter refuses is lost", false, "", "\x89PNG\r\n\x1A\n0000", 0},
    };
    // A frame with text and a picture gives two boxes, one for each, while a frame holding nothing
    // but a picture gives a single one. Refused data costs only the picture: the run still ends
    // with 0 and the text around it stays.
    for (const Case& c : cases) {
        Stream s;
        s.Text("a");
        if (c.in_frame) Frame(s, 1).Text(c.frame_text);
        Picture(s, c.picture);
        if (c.in_frame) s.Rec(FrameEnd);
        s.Text("b");
        Written w = Convert(s.bytes());
        ASSERT_EQ(w.result, 0) << c.name;
        const std::string body = Content(w);
        EXPECT_EQ(CountBoxes(body), c.boxes) << c.name;
        EXPECT_EQ(body.front(), 'a') << c.name;
        EXPECT_EQ(body.back(), 'b') << c.name;
        if (c.boxes > 0) {
            // One object packet is expected even where there are two boxes, since only the picture
            // has data of its own.
            auto objects = w.OfType(packet::kObjectData);
            ASSERT_EQ(objects.size(), 1u) << c.name;
            EXPECT_EQ(objects[0]->data.substr(0, 4), "\xFFWPC") << c.name;
        }
    }
}

TEST(Wp6WriterBoxes, PictureFileNamesItsPath) {
    Written w = Convert(Stream().Rec(PictureFile, {"logo.wpg"}).bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(CountBoxes(Content(w)), 1);
    bool named = false;
    // The path is searched as 16-bit characters. The explicit length of 8 is needed because the
    // literal holds zero bytes, at the first of which a plain C string would end.
    for (const auto* e : w.OfType(packet::kGraphics))
        named = named || e->data.find(std::string("l\0o\0g\0o\0", 8)) != std::string::npos;
    EXPECT_TRUE(named);
}

}  // namespace

namespace {

// Low byte first: 0x0501 becomes 01 05 00 00. The last shift needs no mask, as only eight bits are
// left of an unsigned 32-bit value.
std::string Le32(uint32_t v) {
    return B({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
              static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}

// The length counts the closing zero: "item" gives 05 00 00 00, the four letters and a zero byte.
std::string OleName(const std::string& text) {
    return Le32(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
}

// An EmbeddedObject record: the placement values and an OLE 1.0 embedded object (native data,
// a metafile presentation) as hex.
std::string ObjectRecord() {
    const std::string metafile = "meta";
    // Four 16-bit words, low byte first: 8, 1440, 720 and 0. The two middle ones repeat the
    // presentation's width and height.
    const std::string header = B({8, 0, 0xA0, 0x05, 0xD0, 0x02, 0, 0});
    // The embedded object (kind 2) comes first with its three names and six bytes of native data,
    // then the presentation (kind 5). The presentation's size covers the 8-byte header and the
    // 4-byte metafile, so it is 12; a wrong length here would shift everything a parser reads
    // behind it.
    const std::string object =
        Le32(0x0501) + Le32(2) + OleName("Paint.Picture") + OleName("topic") + OleName("item") +
        Le32(6) + "native" + Le32(0x0501) + Le32(5) + OleName("METAFILEPICT") + Le32(1440) +
        Le32(720) + Le32(static_cast<uint32_t>(header.size() + 4)) + header + metafile;
    static const char* kHex = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : object) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return Stream()
        .Rec(EmbeddedObject,
             {"9", "8", "1440", "720", "0", "0", "1000", "1000", "1440", "1440", hex})
        .bytes();
}

TEST(Wp6WriterBoxes, ObjectsByTheObjectMode) {
    // Kept (mode 1): a box of its own named "&OLE Box", with the presentation and the object.
    Written kept = Convert("a" + ObjectRecord() + "b", "1", {"/OO"});
    ASSERT_EQ(kept.result, 0);
    EXPECT_EQ(CountBoxes(Content(kept)), 1);
    EXPECT_EQ(kept.OfType(packet::kObjectData2).size(), 1u);
    const auto styles = kept.OfType(packet::kBoxStyle);
    // The object's own style is written after the defaults, so it is the last one. Only the first
    // four characters of its name are compared, again as 16-bit characters with an explicit
    // length.
    EXPECT_NE(styles.back()->data.find(std::string("&\0O\0L\0E\0", 8)), std::string::npos);
    // Converted from its presentation (mode 4): no box of its own.
    Written converted = Convert("a" + ObjectRecord() + "b", "1", {"/OP"});
    ASSERT_EQ(converted.result, 0);
    EXPECT_EQ(CountBoxes(Content(converted)), 0);
    EXPECT_TRUE(converted.OfType(packet::kObjectData2).empty());
}

}  // namespace
