// Boxes: the frame a box function becomes, the packets it names (box, text, border, line,
// fill styles, graphics lists), and the picture of an image box.
#include <gtest/gtest.h>

#include <string>

#include "picture_fixtures.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;
using namespace std::string_literals;

constexpr int kBoxPacket = 0x41;
constexpr int kTextPacket = 0x08;
constexpr int kLineStyle = 0x42;
constexpr int kFillStyle = 0x43;
constexpr int kBorderStyle = 0x44;
constexpr int kGraphicsList = 0x40;

const pvxdump::Entry* FirstEntry(const Converted& out, const std::string& name) {
    for (const pvxdump::Entry& e : out.parsed.entries) {
        if (e.depth == 0 && e.is_record && streamtext::RecordName(e) == name) return &e;
    }
    return nullptr;
}

wp6test::Setup WithOption(const std::string& option) {
    wp6test::Setup setup;
    setup.options = {option};
    return setup;
}

Converted Clean(const Document& doc, const Setup& setup = {}) {
    Converted out = ConvertDocument(doc, setup);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    return out;
}

// A text box: packet 1 the box, 2 its text; further packets as the case gives them.
Document TextBox(const std::vector<int>& ids, std::vector<Packet> more = {},
                 const BoxPlace& place = {}, int subgroup = 1) {
    Document doc;
    doc.packets.push_back(Packet{kBoxPacket, BoxPacket(4, place), 9});
    doc.packets.push_back(Packet{kTextPacket, TextPacket("Boxed"), 0x02});
    for (Packet& p : more)
        doc.packets.push_back(std::move(p));
    doc.text = "a" + Function(0xDF, subgroup, BoxData(), ids) + "b";
    return doc;
}

TEST(Wp6Boxes, ATextBoxIsAFrameOf23ParametersAroundItsText) {
    Converted out = Clean(TextBox({1, 2}));
    EXPECT_EQ(out.body,
              "a<FrameBegin 01,0,0,0,2,0,0,0,0,0,0,0,0,0,1111,0,0,,1,0,0,0,0>Boxed"
              "<FrameEnd>b");
    const pvxdump::Entry* frame = FirstEntry(out, "FrameBegin");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->params.size(), 23u);

    // With a border style whose sizes are not exact, the inner spacings are automatic.
    Document bordered = TextBox({1, 2, 3}, {{kBorderStyle, BorderStylePacket({4}, 0x04), 9},
                                            {kLineStyle, LineStylePacket(0), 9}});
    out = Clean(bordered);
    EXPECT_EQ(FirstRecord(out.body, "FrameBegin"),
              "<FrameBegin 01,0,0,0,2,0,0,0,0,0,0,0,0,0,1000,0,0,,1,A,A,A,A>");
    frame = FirstEntry(out, "FrameBegin");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->params.size(), 23u);
}

// Place and size from the box packet, positions from the alignment; alignments the format
// does not define are placed as the left one, and every box keeps its 23 parameters.
TEST(Wp6Boxes, PlacesAndSizes) {
    struct Case {
        const char* what;
        BoxPlace place;
        int subgroup;
        std::string frame;
    } cases[] = {
        {"absolute on the page",
         {0x00, 1000, 0x00, 2000, 2400, 1200},
         2,
         "<FrameBegin 01,1,1,0,2,0,2880,1440,1200,2400,0,0,0,0,1111,0,0,,1,0,0,0,0>"},
        {"right of the margin, from the top",
         {0x05, 0, 0x05, 100, 2400, 0},
         2,
         "<FrameBegin 01,1,3,1,0,0,2880,0,7920,14160,0,0,0,0,1111,0,0,,1,0,0,0,0>"},
        {"an undefined alignment",
         {0x1D, 600, 0x1D, 0, 1200, 0},
         2,
         "<FrameBegin 01,1,0,7,0,0,1440,0,2160,1440,0,0,0,0,1111,0,0,,1,0,0,0,0>"},
        {"in the text",
         {0x05, 600, 0x05, 0, 0, 0},
         0,
         "<FrameBegin 01,2,3,0,0,0,0,0,0,14040,0,0,0,0,1111,0,0,,1,0,0,0,0>"},
    };
    for (const Case& c : cases) {
        Converted out = Clean(TextBox({1, 2}, {}, c.place, c.subgroup));
        EXPECT_EQ(FirstRecord(out.body, "FrameBegin"), c.frame) << c.what;
        const pvxdump::Entry* frame = FirstEntry(out, "FrameBegin");
        ASSERT_NE(frame, nullptr) << c.what;
        EXPECT_EQ(frame->params.size(), 23u) << c.what;
    }
}

// Line styles give a side's nibble, fill styles the fill percent.
TEST(Wp6Boxes, LineAndFillStyles) {
    struct Case {
        const char* what;
        std::string line;
        int fill;
        std::string values;  // border word and fill percent
    } cases[] = {
        {"hairline", LineStylePacket(0, "hairline"), -9, "7000,100"},
        {"a hairline by its capital name", LineStylePacket(0, "Hairline"), 0, "7000,10"},
        {"a named style", LineStylePacket(0, "Triple"), 1, "1000,0"},
        {"style value -5", LineStylePacket(-5), -1, "6000,20"},
        {"style value -6", LineStylePacket(-6), -10, "0000,0"},
    };
    for (const Case& c : cases) {
        Document doc = TextBox({1, 2, 3, 5}, {{kBorderStyle, BorderStylePacket({4}, 0x04), 9},
                                              {kLineStyle, c.line, 9},
                                              {kFillStyle, FillStylePacket(c.fill), 9}});
        Converted out = Clean(doc);
        const std::string frame = FirstRecord(out.body, "FrameBegin");
        EXPECT_NE(frame.find(",0,0,0,0," + c.values + ",0,,1,"), std::string::npos)
            << c.what << ": " << frame;
    }
    // Each side by its mask bit; a bit past the listed IDs has no line; exact sizes give the
    // widths and spacings in the box's order (second, fourth, first, third).
    Document sides =
        TextBox({1, 2, 3},
                {{kBorderStyle,
                  BorderStylePacket({4, 5}, 0x0F, true, {100, 200, 300, 400}, {10, 20, 30, 40}), 9},
                 {kLineStyle, LineStylePacket(0), 9},
                 {kLineStyle, LineStylePacket(-1), 9}});
    EXPECT_EQ(FirstRecord(Clean(sides).body, "FrameBegin"),
              "<FrameBegin 01,0,0,0,2,0,0,0,0,0,360,120,480,240,0102,0,0,,1,36,12,48,24>");
}

// An image box: its graphics list names a picture file; without a graphics filter to read it
// the frame holds a PictureFile naming it, and the run ends well.
TEST(Wp6Boxes, AnImageBoxWithoutAGraphicsFilterNamesItsFile) {
    Document doc;
    doc.packets.push_back(Packet{kBoxPacket, BoxPacket(3, {0x00, 0, 0x00, 0, 1200, 1200}), 9});
    doc.packets.push_back(Packet{kGraphicsList, GraphicsListPacket({}, "C:\\PICS\\NONE.WPG"), 0});
    doc.text = Function(0xDF, 1, BoxData(), {1, 2});
    Converted out = Clean(doc);
    EXPECT_EQ(out.body,
              "<FrameBegin 02,0,0,0,2,0,1440,1440,0,0,0,0,0,0,1111,0,0,C:\\PICS\\NONE.WPG,1,0,0,"
              "0,0><PictureFile C:\\PICS\\NONE.WPG,1,1440,1440><FrameEnd>");
}

// A graphics list naming a graphic and an embedded object: the object stands for the list, its
// first entry and the file name are passed over. The graphic goes through its graphics
// filter; the object as the object option says.
TEST(Wp6Boxes, GraphicsAndObjectsOfAGraphicsList) {
    const picfix::Bytes wmf = picfix::TinyWmf();
    const std::string ole_prefix = "WPWin 6.0/OLE 1.0 Prefix Information Marker"s + '\0' + U32(3) +
                                   U16(1) + U16(0) + std::string(12, '\0');
    auto image = [&](const std::vector<int>& listed) {
        Document doc;
        doc.packets.push_back(Packet{kBoxPacket, BoxPacket(3, {0, 0, 0, 0, 1200, 600}), 9});
        doc.packets.push_back(Packet{kGraphicsList, GraphicsListPacket(listed, "X.WMF"), 1});
        doc.packets.push_back(Packet{0x6F, wmf, 0});
        doc.packets.push_back(Packet{0x70, ole_prefix + picfix::EmbeddedObject("native", wmf), 0});
        doc.text = Function(0xDF, 1, BoxData(), {1, 2});
        return doc;
    };
    Converted graphic = Clean(image({3}));
    EXPECT_NE(graphic.body.find("X.WMF,1,0,0,0,0><PictureHeader 0,"), std::string::npos)
        << graphic.body;
    EXPECT_NE(graphic.body.find("<PictureData " + picfix::Hex(wmf) + "><FrameEnd>"),
              std::string::npos)
        << graphic.body;
    EXPECT_EQ(Count(graphic.body, "<PictureFile"), 0);

    Converted kept = Clean(image({3, 4}), WithOption("/OO"));
    EXPECT_NE(kept.body.find(",1111,0,0,,1,0,0,0,0><EmbeddedObject 9,8,1440,720,1440,720,1000,"
                             "1000,0,0,"),
              std::string::npos)
        << kept.body;
    EXPECT_EQ(Count(kept.body, "<PictureHeader"), 0);

    Converted shown = Clean(image({3, 4}));
    EXPECT_EQ(Count(shown.body, "<PictureHeader"), 1);
    EXPECT_EQ(Count(shown.body, "<EmbeddedObject"), 0);
    // Another object option converts no object; the graphic it replaced stays out too.
    Converted none = Clean(image({3, 4}), WithOption("/OD"));
    EXPECT_EQ(Count(none.body, "<PictureHeader") + Count(none.body, "<EmbeddedObject"), 0);
}

TEST(Wp6Boxes, BoxesWithoutTheirPacketWriteNothing) {
    Document doc = TextBox({1, 2});
    doc.text = "a" + Function(0xDF, 1, BoxData()) + Function(0xDF, 1, BoxData(), {7, 2}) + "b";
    EXPECT_EQ(Clean(doc).body, "ab");
}

// A text box whose text holds a box naming the same packets is read only as deep as packets
// may nest, and the stream stays whole.
TEST(Wp6Boxes, ATextBoxHoldingItselfEnds) {
    Document doc;
    doc.packets.push_back(Packet{kBoxPacket, BoxPacket(4), 9});
    doc.packets.push_back(
        Packet{kTextPacket, TextPacket("x" + Function(0xDF, 1, BoxData(), {1, 2})), 0x02});
    doc.text = Function(0xDF, 1, BoxData(), {1, 2});
    Converted out = ConvertDocument(doc);
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(Count(out.body, "<FrameBegin"), Count(out.body, "<FrameEnd>"));
    EXPECT_GT(Count(out.body, "<FrameBegin"), 1);
    EXPECT_LE(Count(out.body, "<FrameBegin"), 16);
}

}  // namespace
