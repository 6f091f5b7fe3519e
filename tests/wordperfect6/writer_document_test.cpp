// PVX48T's run, prefix and body: the container it writes, the start packets, text bytes,
// version codes and the run's results.
#include <gtest/gtest.h>

#include <string>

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

// Text without any codes shows the fixed frame of a written file: the opening bytes, the packets
// in index order and their offsets. In the text the space becomes byte 0x80 and the hyphen 0x84.
TEST(Wp6Writer, PlainTextGivesTheStartPacketsAndTheOpeningFunctions) {
    Written w = Convert(Stream().Text("Hello world-x").bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_TRUE(w.valid);
    // The first function gives its length as 0x0010, 16 bytes, and the second as 0x000A, 10 bytes.
    // Their sum, 26, is what Content() skips, so the two must change together.
    EXPECT_EQ(w.body.substr(0, 26),
              B({0xDD, 0x0A, 0x10, 0x00, 0x83, 0x01, 0x01, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF,
                 0x10, 0x00, 0xDD, 0xDD, 0x0B, 0x0A, 0x00, 0x03, 0x00, 0x00, 0x0A, 0x00, 0xDD}));
    EXPECT_EQ(Content(w), "Hello\x80world\x84x");
    uint32_t total = 0;
    // Packet data starts behind 30 bytes of headers and 14 bytes per index entry, then runs
    // without gaps in index order. With 20 entries the first packet would be at 30 + 280 = 310.
    uint32_t offset = 30 + 14 * static_cast<uint32_t>(w.entries.size());
    for (const auto& e : w.entries) {
        EXPECT_EQ(e.offset, offset);
        offset += e.size;
        total += 14 + e.size;
    }
    EXPECT_EQ(w.body_offset, 30 + total);
    ASSERT_GE(w.entries.size(), 4u);
    EXPECT_EQ(w.entries[0].type, packet::kStyle);
    EXPECT_EQ(w.entries[0].size, 40u);
    EXPECT_EQ(w.entries[0].uses, 2);
    EXPECT_EQ(w.entries[1].size, 67u);  // the two note number styles
    EXPECT_EQ(w.entries[2].size, 67u);
    EXPECT_EQ(w.entries[3].size, 51u);  // the header and footer style
    EXPECT_EQ(w.OfType(packet::kLineStyle).size(), 6u);
    EXPECT_EQ(w.OfType(packet::kBoxStyle).size(), 3u);
    ASSERT_EQ(w.OfType(packet::kOutlineNames).size(), 3u);
    const std::string& names = w.OfType(packet::kOutlineNames)[0]->data;
    ASSERT_EQ(names.size(), 198u);
    // The level names stand 32 bytes apart from offset 38, in two-byte characters, and five of
    // them reach the packet's end: 38 + 5 * 32 = 198. The digit is the ninth character, 16 bytes
    // into its name.
    EXPECT_EQ(names.substr(38, 18),
              B({' ', 0, ' ', 0, 'L', 0, 'e', 0, 'v', 0, 'e', 0, 'l', 0, ' ', 0, '1', 0}));
    EXPECT_EQ(names.substr(38 + 4 * 32 + 16, 2), B({'5', 0}));
    // No font table: the default font name packet, and Courier's descriptor and initial font.
    ASSERT_EQ(w.OfType(packet::kFontPool).size(), 1u);
    EXPECT_EQ(w.OfType(packet::kFontPool)[0]->data.size(), 51u);
    EXPECT_EQ(w.OfType(packet::kFontDescriptor).size(), 1u);
    EXPECT_EQ(w.OfType(packet::kInitialFont).size(), 1u);
}

TEST(Wp6Writer, VersionCodesChooseTheVersionAndTheFontBytes) {
    struct Case {
        const char* code;
        int minor;
        int name_byte;  // descriptor offset 20: 0x8A with flag A
        bool u;         // descriptor offsets 11-16 zero with flag U
    } cases[] = {
        {"1", 1, 0x8B, false},   {"1w", 1, 0x8B, false},  {"0", 0, 0x8B, false},
        {"1aw", 1, 0x8A, false}, {"0aw", 0, 0x8A, false}, {"0u", 0, 0x8B, true},
        {"2", 0, 0x8B, false},
    };
    // Code "1aw" gives minor version 1 and name byte 0x8A, while "0u" gives minor version 0 and
    // zeroes six descriptor bytes. "2" runs too, with the same values as "0".
    for (const Case& c : cases) {
        Written w = Convert("x", c.code);
        ASSERT_EQ(w.result, 0) << c.code;
        EXPECT_EQ(w.minor_version, c.minor) << c.code;
        const std::string& d = w.OfType(packet::kFontDescriptor)[0]->data;
        EXPECT_EQ(static_cast<uint8_t>(d[20]), c.name_byte) << c.code;
        EXPECT_EQ(d.substr(11, 6) == std::string(6, '\0'), c.u) << c.code;
    }
}

TEST(Wp6Writer, TextBytesAndStrayControls) {
    struct Case {
        std::string stream;
        int result;
        std::string content;
    } cases[] = {
        {"a\tb", 5, "ab"},
        {"a\x1A"
         "b\x7F"
         "c",
         0, "abc"},
        {"a\x1Bxb", 0, "ab"},
        {"a" + Stream().Rec(AllCapsOn).bytes() + "bc" + Stream().Rec(AllCapsOff).bytes() + "d", 0,
         "aBCd"},
    };
    // Result 5, from the tab, still leaves a document to compare, with the tab dropped. 0x1A and
    // 0x7F vanish without a change of result, 0x1B takes the next character with it, and capitals
    // reach only b and c, between the on and off codes.
    for (const Case& c : cases) {
        Written w = Convert(c.stream);
        EXPECT_EQ(w.result, c.result);
        EXPECT_EQ(Content(w), c.content);
    }
}

TEST(Wp6Writer, UnitSeparatorOutsideAnyWrapperFailsWithoutLeavingAFile) {
    // The literals are split because a hex escape takes in all the hex digits that follow: "\x1Fb"
    // would be one escape, not 0x1F and a b.
    for (const char* stray : {"a\x1F"
                              "b",
                              "a\x1E"
                              "b"}) {
        Written w = Convert(stray);
        EXPECT_EQ(w.result, 16);
        EXPECT_TRUE(w.file.empty());
    }
}

TEST(Wp6Writer, SecondRunInOneProcessWritesTheSameFile) {
    Stream s;
    // Bold, underline and capitals are left open and three boxes are written, so attributes or
    // counts kept from the first run would show up as a difference in the second file.
    s.Rec(BoldOn).Text("a").Rec(UnderlineMode, {"0", "1"}).Rec(AllCapsOn);
    for (int i = 0; i < 3; ++i)
        s.Rec(FrameBegin, {"0", "0", "1", "0", "0", "1", "1440", "720", "0", "0", "0", "0", "0",
                           "0", "0", "0", "0", "", "0"})
            .Text("box")
            .Rec(FrameEnd);
    Written first = Convert(s.bytes());
    Written second = Convert(s.bytes());
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.file, second.file);
}

TEST(Wp6Writer, UnknownCodesGoToTheExceptionList) {
    testfilter::TempDir dir;
    const std::string list = dir.File("x.lst");
    const std::string stream =
        Stream().Text("a").Rec(pvx::CodePack("ZZZ"), {"1"}).Text("b").bytes();
    Written listed = wp6wtest::ConvertIn(dir, stream, "1", {"/PE=" + list});
    ASSERT_EQ(listed.result, 0);
    EXPECT_EQ(Content(listed), "ab");
    EXPECT_FALSE(testfilter::ReadFile(list).empty());

    Written marked = wp6wtest::ConvertIn(dir, stream, "1", {"/PC"});
    // /PC puts the unknown code into the text as <ZZZ> and a space. That space has to be 0x80 like
    // one in the text, hence the search for a raw one below.
    ASSERT_EQ(marked.result, 0);
    const std::string content = Content(marked);
    EXPECT_NE(content.find("<ZZZ>\x80"), std::string::npos) << content;
    EXPECT_EQ(content.find(' '), std::string::npos);

    // Code letters that are no ASCII would be functions in the document area: left out.
    Written odd = wp6wtest::ConvertIn(dir,
                                      "a\x1B\x1D\xE0"
                                      "BM1\x1F\x1E"
                                      "b",
                                      "1", {"/PC"});
    ASSERT_EQ(odd.result, 0);
    // 0xE0 lies in the range that opens a sized function, so a reader would take the bytes behind
    // it for a subgroup and a length.
    EXPECT_EQ(Content(odd).find('\xE0'), std::string::npos);
    EXPECT_NE(Content(odd).find("BM>"), std::string::npos);
}

TEST(Wp6Writer, ReadersCodesAroundCharactersAreConsumedSilently) {
    testfilter::TempDir dir;
    const std::string stream = Stream()
                                   .Rec(WpCharacter, {"1", "23"})
                                   .Text("a")
                                   .Rec(ColumnsBegin)
                                   .Rec(FooterMargin, {"2", "360"})
                                   .Text("b")
                                   .bytes();
    Written w = wp6wtest::ConvertIn(dir, stream, "1", {"/PC"});
    ASSERT_EQ(w.result, 0);
    // With /PC a code unknown to the writer would show in angle brackets, so a bare "ab" means
    // that all three are recognised and write nothing.
    EXPECT_EQ(Content(w), "ab");
}

}  // namespace
