// Formatted disk pages: runs packed into 512-byte pages as long as they fit, and the bin
// tables that map text positions to the pages.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;

// Centred stops (kept whatever their place) on a ruler: each adds 3 bytes to the paragraph's
// list.
std::string Stops(int n) {
    std::string params = "00\x1F" + std::to_string(n) + "\x1F";
    for (int i = 0; i < n; ++i)
        params += std::to_string(100 + 100 * i) + "\x1F";
    for (int i = 0; i < n; ++i)
        params += "C\x1F";
    return Stream().Raw(c::TabStopScale, params).bytes();
}

TEST(Word6WriterPages, OneParagraphOnePageAndATenByteBinTable) {
    auto w = w6test::Write(w6test::ParagraphStream({"only"}));
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.U32(196), 10u);  // lcbPlcfbtePapx: 2 positions and 1 page number
    EXPECT_EQ(w.doc.U16(400), 1);
    ASSERT_EQ(w.doc.pap_pages.size(), 1u);
    EXPECT_EQ(w.doc.pap_pages[0].bytes[511], 1);
    EXPECT_EQ(w.doc.U16(396), w.doc.pap_pages[0].number);
    // The character pages come first, both on 512-byte boundaries.
    ASSERT_EQ(w.doc.chp_pages.size(), 1u);
    EXPECT_EQ(w.doc.chp_pages[0].number + 1, w.doc.pap_pages[0].number);
}

TEST(Word6WriterPages, FortyByteListsNineToAPage) {
    // Style index, justification, widow control and ten stops: 2 + 2 + 2 + 34 = 40 bytes.
    std::string s =
        Stream().Source().Rec(c::JustifyCenter).Rec(c::WidowOrphanOn, {"2"}).bytes() + Stops(10);
    for (int i = 0; i < 12; ++i)
        s += "p" + std::to_string(i) + Stream().Par().bytes();
    auto w = w6test::Write(s);
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    ASSERT_EQ(w.doc.pap_pages.size(), 2u);
    const std::string& page = w.doc.pap_pages[0].bytes;
    EXPECT_EQ(page[511], 9);
    // The first run's list lies at 468: 511 - 42 is odd and goes down one.
    EXPECT_EQ(static_cast<uint8_t>(page[4 * 10]), 468 / 2);
    EXPECT_EQ(static_cast<uint8_t>(page[468]), 40 / 2);  // the word count
    // The second page starts where the ninth paragraph ends.
    const std::string& next = w.doc.pap_pages[1].bytes;
    EXPECT_EQ(next.substr(0, 4), page.substr(4 * 9, 4));
    for (const w6test::Run& r : w.doc.papx)
        EXPECT_EQ(r.props.size(), 40u);
}

// Paragraphs whose lists have lengths of every kind, odd and even, mixed at random (ruler
// stops, and keeps and spacing that last one paragraph): no page lets a run's list and the run
// table meet, and every list reads back whole. A page must keep room for the byte a list may
// go down by, or a page filled to its last byte lets the run table run into the lowest list.
TEST(Word6WriterPages, PagesOfMixedListLengths) {
    std::mt19937 random(7);
    for (int document = 0; document < 6; ++document) {
        std::string s = Stream().Source().bytes();
        std::vector<size_t> lengths;
        int stops = 0;
        for (int i = 0; i < 300; ++i) {
            if (random() % 2 == 0) {
                stops = static_cast<int>(random() % 51);
                s += Stops(stops);
            }
            size_t length = 2 + (stops > 0 ? 4 + 3 * stops : 0);
            if (random() % 2 == 0) {
                s += Stream::Record(c::KeepTogether);
                length += 2;
            }
            if (random() % 2 == 0) {
                s += Stream::Record(c::SpaceBefore, {"60"});
                length += 3;
            }
            s += "p" + Stream().Par().bytes();
            lengths.push_back(length);
        }
        auto w = w6test::Write(s);
        ASSERT_EQ(w.result, 0);
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << document;
        ASSERT_EQ(w.doc.papx.size(), lengths.size());
        for (size_t i = 0; i < lengths.size(); ++i) {
            // A list of odd length reads with its pad byte.
            EXPECT_EQ(w.doc.papx[i].props.size(), lengths[i] + lengths[i] % 2) << i;
        }
    }
}

// Character runs of many lengths, each with a list of its own, over several pages.
TEST(Word6WriterPages, CharacterPagesOfManyRuns) {
    Stream s;
    s.Source();
    const int codes[] = {c::BoldOn,    c::ItalicOn,    c::StrikeoutOn,  c::ShadowOn,
                         c::OutlineOn, c::SmallCapsOn, c::HiddenAttrOn, c::RedlineOn};
    for (int i = 0; i < 400; ++i) {
        const int on = codes[i % 8];
        s.Rec(on);
        if (i % 3 == 0)
            s.Rec(c::FontChange, {"1", "0", "1", "0", std::to_string(200 + 20 * (i % 7)),
                                  "F" + std::to_string(i % 5)});
        if (i % 5 == 0) s.Rec(c::ColorOn, {std::to_string(i % 16)});
        s.Text("w" + std::to_string(i) + " ");
        if (i % 11 == 10) s.Par();
    }
    auto w = w6test::Write(s.bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
    EXPECT_GT(w.doc.chp_pages.size(), 1u);
    EXPECT_GT(w.doc.chpx.size(), 390u);
}

}  // namespace
