// PVX48T's headers, footers and notes (sub-document packets named by their functions), the
// note and page numbers, the merge commands, and the ends a stream leaves out or repeats.
#include <gtest/gtest.h>

#include <string>

#include "intermediate.h"
#include "shared/wp6_file.h"
#include "test_filter.h"
#include "writer_harness.h"

namespace {

using namespace pvx::codes;
using rtfwtest::Stream;
using wp6wtest::B;
using wp6wtest::Content;
using wp6wtest::Convert;
using wp6wtest::Function;
using wp6wtest::W16;
using wp6wtest::Written;
namespace packet = pvx::wp6::packet;

// The function stream of sub-document packet k (after its 10-byte head).
std::string Subdocument(const Written& w, size_t k) {
    // A packet that is missing or shorter than its head gives an empty string, so a test that
    // searches the result fails on npos and nothing is read out of bounds.
    const auto subs = w.OfType(packet::kSubdocument);
    if (k >= subs.size() || subs[k]->data.size() < 10) return {};
    return subs[k]->data.substr(10);
}

// The page selection travels in the record that ends the header, not in the one that begins it, so
// a test chooses subgroup and occurrence through `selection` alone. The opening values are fixed,
// and the margin test depends on the 9360 among them.
Stream Header(const std::string& selection, const std::string& text) {
    Stream s;
    s.Rec(HeaderBegin, {"04", "2", "0", "65", "1", "3", "0", "9360"})
        .Text(text)
        .Rec(HeaderFooterEnd, {"2", selection, "240"});
    return s;
}

TEST(Wp6WriterHeaders, HeaderTextGoesIntoItsPacketWithBothMargins) {
    // Header and body are converted in one stream, so the test can show that "Head" lands in the
    // packet and only "body" follows the header's function in the main text.
    Written w = Convert(Header("09", "Head").Text("body").bytes());
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(w.OfType(packet::kSubdocument).size(), 1u);
    const std::string sub = Subdocument(w, 0);
    // The data of these margin functions begins with a 16-bit count of the bytes after it, low
    // byte first. Here that is 2, then a margin of 0; on the right the bytes 0x60, 0x09 are
    // 0x0960, or 2400.
    const size_t left = sub.find(Function(0xD2, 0, 0, B({2, 0, 0, 0})));
    // The right edge 9360 of a 12240 page: a margin of 2880 twips, 2400 units.
    const size_t right = sub.find(Function(0xD2, 1, 0, B({2, 0, 0x60, 0x09})));
    const size_t style = sub.find(B({0xD3, 0x05, 0x0B, 0x00, 0x00, 0x01}));
    // All three must be found before the order is compared. npos is the largest size_t, so a
    // missing style function would satisfy both EXPECT_LT checks and hide the loss.
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(right, std::string::npos);
    ASSERT_NE(style, std::string::npos);
    EXPECT_LT(left, style);
    EXPECT_LT(right, style);
    EXPECT_NE(sub.find("Head"), std::string::npos);
    // The header/footer style is named first and counted.
    EXPECT_EQ(sub.substr(0, 16), Function(0xDD, 0x0A, 0x83, B({1, 4, 0, 3, 0, 0xFF, 0xFF, 0xFF})));
    // Functions count the packets from 1 and `entries` from 0, so the 4 in the style function
    // above is entries[3]. A style that nothing names has a count of 1, as the note test shows for
    // the footnote style; naming it here makes 2.
    EXPECT_EQ(w.entries[3].uses, 2);
    const int index = w.IndexOf(w.OfType(packet::kSubdocument)[0]);
    EXPECT_EQ(Content(w), Function(0xD6, 1, 0x80, B({1}) + W16(index) + B({1, 0, 1})) + "body");
}

TEST(Wp6WriterHeaders, SelectionsGiveSubgroupAndOccurrence) {
    struct Case {
        const char* selection;
        int subgroup;
        int occurrence;
    } cases[] = {
        {"04", 0, 3}, {"09", 1, 1}, {"12", 2, 2}, {"0B", 3, 1},
        {"02", 2, 0}, {"00", 0, 0}, {"40", 0, 3},  // no selection of the format: every page
    };
    // In these cases the two low bits of the selection are the subgroup, and the bits 0x08 and
    // 0x10 give occurrence 1 and 2. So 0x0B is 3 plus 0x08 and gives subgroup 3, occurrence 1,
    // while 0x12 is 2 plus 0x10 and gives 2 and 2.
    for (const Case& c : cases) {
        Written w = Convert(Header(c.selection, "h").bytes());
        ASSERT_EQ(w.result, 0) << c.selection;
        const std::string content = Content(w);
        // The occurrence is byte 10: five bytes of function head, one packet count, a two-byte
        // packet index and two more bytes stand before it. The length is asserted first so that
        // the index stays inside the string.
        ASSERT_GE(content.size(), 11u) << c.selection;
        EXPECT_EQ(static_cast<uint8_t>(content[0]), 0xD6) << c.selection;
        EXPECT_EQ(static_cast<uint8_t>(content[1]), c.subgroup) << c.selection;
        EXPECT_EQ(static_cast<uint8_t>(content[10]), c.occurrence) << c.selection;
    }
}

TEST(Wp6WriterHeaders, DiscontinuedHeadersAndFootersKeepTheirSubgroup) {
    // The first element spells out std::pair because the type of the list is deduced from it; the
    // bare braces after it could not supply one. Each bit of the record's value stands for one
    // subgroup, in an order unlike that of the header selections.
    for (auto [which, subgroup] : {std::pair{"20", 0}, {"02", 1}, {"10", 2}, {"01", 3}}) {
        Written w = Convert(Stream().Rec(HeaderFooterDiscontinue, {which}).bytes());
        ASSERT_EQ(w.result, 0);
        // No text belongs to a discontinued header, so the flags byte is 0 where a header with
        // text has 0x80 and a packet index.
        EXPECT_EQ(Content(w), Function(0xD6, subgroup, 0, B({1, 0, 0, 1, 0, 0}))) << which;
    }
}

TEST(Wp6WriterNotes, EndnoteWithItsNumberAndStyle) {
    // The first value "02" makes this an endnote; the footnotes of the nesting tests begin with
    // "00". The note's number is the hexadecimal "0C", which is 12.
    Written w = Convert(Stream()
                            .Text("a")
                            .Rec(FootnoteBegin, {"02", "00", "0C", "00", "01"})
                            .Text("note")
                            .Rec(FootnoteEnd)
                            .Text("b")
                            .bytes());
    ASSERT_EQ(w.result, 0);
    const std::string sub = Subdocument(w, 0);
    // The number is written as the digits "12" between its own begin and end functions, and these
    // stand inside the pair 0xF2 5 and 0xF3 5.
    const std::string number = B({0xF2, 5, 0xF2}) + Function(0xDA, 0x10, 3, B({1, 0, 0})) + "12" +
                               Function(0xDA, 0x11, 3, B({1, 0, 0})) + B({0xF3, 5, 0xF3});
    EXPECT_EQ(sub.substr(0, 16), Function(0xDD, 0x0A, 0x83, B({1, 3, 0, 3, 0, 0xFF, 0xFF, 0xFF})));
    // The style function takes 16 bytes: 5 of head, 8 of data and 3 of tail. The number must
    // follow it directly, ahead of the note's text.
    EXPECT_EQ(sub.substr(16, number.size()), number);
    EXPECT_NE(sub.find("note"), std::string::npos);
    const int index = w.IndexOf(w.OfType(packet::kSubdocument)[0]);
    // Comparing the whole content also proves that neither the note's text nor its number leaks
    // into the body between "a" and "b".
    EXPECT_EQ(Content(w), "a" +
                              Function(0xD7, 2, 0x83, B({1}) + W16(index) + std::string(7, '\0')) +
                              Function(0xD7, 3, 3, B({0, 0})) + "b");
    EXPECT_EQ(w.entries[1].uses, 1);  // footnote style
    EXPECT_EQ(w.entries[2].uses, 2);  // endnote style
}

TEST(Wp6WriterNotes, NumbersMethodsAndDisplays) {
    struct Case {
        Stream stream;
        std::string content;
    } cases[] = {
        {Stream().Rec(NoteNumberSet, {"300", "2"}),
         Function(0xD8, 7, 0, B({4, 0, 0, 0, 0x2C, 0x01}))},
        {Stream().Rec(NoteNumberSet, {"5", "1"}), Function(0xD8, 8, 0, B({4, 0, 0, 0, 5, 0}))},
        {Stream().Rec(PageNumberStart, {"0", "1", "1", "2"}),
         Function(0xD8, 2, 0, B({4, 0, 1, 0, 2, 1}))},
        {Stream().Rec(NoteNumberText, {"00", "00", "00", "0C", "02"}),
         Function(0xD7, 7, 0, B({8, 0, 1, 0, '1', 0, '2', 0, 0, 0}))},
        {Stream().Rec(PageNumberStyle, {"0", "4"}), Function(0xD9, 2, 0, B({2, 0, 0, 3}))},
        {Stream().Rec(NoteNumberingStyle, {"01", "0", "3"}), Function(0xD9, 8, 0, B({2, 0, 0, 2}))},
        {Stream().Rec(PageNumber),
         Function(0xDA, 4, 3, B({1, 0, 0})) + Function(0xDA, 5, 3, B({0, 0}))},
    };
    // Numbers are 16-bit with the low byte first, so 300 is 0x2C, 0x01. In the 0xD8 and 0xD9
    // functions a count of the bytes that follow comes first, and the numbering styles come out
    // one lower than in the record: "4" gives 3 and "3" gives 2.
    for (const Case& c : cases) {
        Written w = Convert(c.stream.bytes());
        ASSERT_EQ(w.result, 0);
        EXPECT_EQ(Content(w), c.content);
    }
    Written lines = Convert(Stream().Rec(LineNumbering, {"00", "00", "A5", "03", "7"}).bytes());
    const std::string content = Content(lines);
    // Two functions are expected, 35 bytes for the line numbering and 14 for the starting number
    // (5 of head, 6 of data, 3 of tail). The exact size is asserted because the checks below use
    // fixed offsets, the first five bytes being the head.
    ASSERT_EQ(content.size(), 35u + 14u);
    EXPECT_EQ(content.substr(0, 2), B({0xD3, 18}));
    EXPECT_EQ(static_cast<uint8_t>(content[5 + 9]), 1 | 4 | 2);     // options of 0xA5
    // Units are 1200 to the inch and twips 1440, so 432 twips are 432 * 1200 / 1440 = 360.
    EXPECT_EQ(content.substr(5 + 10, 2), W16(360));                 // 3 tenths: 432 twips
    EXPECT_EQ(static_cast<uint8_t>(content[5 + 14]), 0xA5 & 0x1F);  // interval
    EXPECT_EQ(content.substr(35), Function(0xD8, 9, 0, B({4, 0, 1, 0, 7, 0})));
}

TEST(Wp6WriterMerge, MergeTextIsWrittenAsDocumentText) {
    Written w =
        Convert(Stream()
                    .Rec(MergeCommand5)
                    .Raw(MergeCommandText48,
                         "Dear Sir\x01" + Stream::Record(ExtendedCharacter, {"82"}) + "-x\x1F")
                    .Rec(MergeCommandUnusedA, {"1"})
                    .Text("after")
                    .bytes());
    // The \x01 inside the merge text is dropped and reported through the result, while the text on
    // both sides of it is still written in full.
    EXPECT_EQ(w.result, 5);  // the control byte
    const std::string want = Function(0xDE, 5, 0, B({0, 0})) + Function(0xDE, 48, 1, B({0, 0})) +
                             "Dear\x80Sir" + B({0xF0, 0x29, 1, 0xF0}) + "\x84x" +
                             Function(0xDE, 49, 1, B({0, 0})) + "after";
    EXPECT_EQ(Content(w), want);
    // Ended by the end of the input, the text still gets its closing function.
    Written cut = Convert(Stream().Text("x").bytes() + "\x1B\x1DSVRab");
    EXPECT_EQ(Content(cut),
              "x" + Function(0xDE, 48, 1, B({0, 0})) + "ab" + Function(0xDE, 49, 1, B({0, 0})));
}

TEST(Wp6WriterNesting, StrayEndsAreConsumedAndTheBodyStaysWhole) {
    // Neither end record has a part to close. They must leave no function, blank or packet behind,
    // and must not end the body early; the result 5 is their only trace.
    Written w = Convert(Stream()
                            .Text("one")
                            .Rec(FootnoteEnd)
                            .Text("two")
                            .Rec(HeaderFooterEnd, {"2", "04", "240"})
                            .Text("three")
                            .bytes());
    EXPECT_EQ(w.result, 5);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(Content(w), "onetwothree");
    EXPECT_TRUE(w.OfType(packet::kSubdocument).empty());
}

TEST(Wp6WriterNesting, PartsOpenAtTheEndAreClosedBeforeTheBody) {
    // The literal of the comment case is split after \x1D because a hex escape takes every hex
    // digit that follows, and the C of "CMT" is one.
    struct Case {
        std::string stream;
        int d7_or_d6;  // the group of the function the body ends with; 0 for a comment
    } cases[] = {
        {Stream().Text("a").Rec(FootnoteBegin, {"00", "00", "01"}).Text("note").bytes(), 0xD7},
        {Stream().Text("a").Rec(HeaderBegin, {"04", "2", "0", "65"}).Text("head").bytes(), 0xD6},
        {Stream().Text("a").bytes() + "\x1B\x1D"
                                      "CMTnote",
         0xD4},
        // A note inside a header: both close, the note first.
        {Stream()
             .Text("a")
             .Rec(HeaderBegin, {"04", "2", "0", "65"})
             .Rec(FootnoteBegin, {"00", "00", "01"})
             .Text("note")
             .bytes(),
         0xD6},
    };
    for (const Case& c : cases) {
        Written w = Convert(c.stream);
        EXPECT_EQ(w.result, 5);
        ASSERT_TRUE(w.valid);
        const std::string content = Content(w);
        ASSERT_GE(content.size(), 2u);
        EXPECT_EQ(content[0], 'a');
        // Each case uses "note" or "head" as the text of its open part. The word must be absent
        // from the body and present in some packet, which shows that the part was closed into its
        // packet and not dropped or spilled.
        EXPECT_EQ(content.find("note"), std::string::npos);
        EXPECT_EQ(content.find("head"), std::string::npos);
        bool found = false;
        for (const auto* sub : w.OfType(packet::kSubdocument))
            found = found || sub->data.find("note") != std::string::npos ||
                    sub->data.find("head") != std::string::npos;
        EXPECT_TRUE(found);
        // A function repeats its group as its last byte, so the last byte of the body tells which
        // function was written last. For the note inside the header that is 0xD6, since the note's
        // own function went into the header's packet.
        EXPECT_EQ(static_cast<uint8_t>(content.back()), c.d7_or_d6);
    }
}

TEST(Wp6WriterNesting, HeaderLeftOpenInAFrameEndsWithTheFrame) {
    // The frame's end arrives while the header is still open, so the header has to be closed
    // first. That order shows in the packets: the inner part is written first and is number 0, the
    // box number 1.
    Written w = Convert(Stream()
                            .Rec(FrameBegin, {"0", "0", "1", "0", "0", "1", "1440", "720", "0", "0",
                                              "0", "0", "0", "0", "0", "0", "0", "", "0"})
                            .Text("box")
                            .Rec(HeaderBegin, {"04", "2", "0", "65"})
                            .Text("head")
                            .Rec(FrameEnd)
                            .Text("body")
                            .bytes());
    EXPECT_EQ(w.result, 5);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.file.substr(0, 4), "\xFFWPC");
    const std::string content = Content(w);
    EXPECT_EQ(content.substr(content.size() - 4), "body");
    ASSERT_EQ(w.OfType(packet::kSubdocument).size(), 2u);  // the header's and the box's
    EXPECT_NE(Subdocument(w, 0).find("head"), std::string::npos);
    EXPECT_NE(Subdocument(w, 1).find("box"), std::string::npos);
}

TEST(Wp6WriterNesting, NoteInsideAHeaderEndsWithTheHeader) {
    // The header's end closes the note still open in it. The FootnoteEnd after "body" then has
    // nothing left to close and must not harm the body.
    Written w = Convert(Stream()
                            .Rec(HeaderBegin, {"04", "2", "0", "65"})
                            .Text("h")
                            .Rec(FootnoteBegin, {"00", "00", "01"})
                            .Text("n")
                            .Rec(HeaderFooterEnd, {"2", "04", "240"})
                            .Text("body")
                            .Rec(FootnoteEnd)
                            .bytes());
    EXPECT_EQ(w.result, 5);
    ASSERT_EQ(w.OfType(packet::kSubdocument).size(), 2u);
    // The note's packet comes first, named from inside the header's.
    const std::string header = Subdocument(w, 1);
    // 0xD7 with subgroup 0 is the footnote's function. Finding it in the header's packet proves
    // that the note stayed where it was opened.
    EXPECT_NE(header.find(B({0xD7, 0x00})), std::string::npos);
    EXPECT_NE(Content(w).find("body"), std::string::npos);
}

}  // namespace
