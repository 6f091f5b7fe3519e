// The font table and the document summary: fonts numbered as their names first come, the
// associated strings and the counts of the document properties.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;
using Fonts = std::vector<std::pair<std::string, int>>;

// The table record gives Arial and Courier New the numbers 0 and 1. Symbol is not in it, so the
// font change adds it as number 2.
TEST(Word6WriterFonts, NumberedInTheOrderTheyCome) {
    auto w = w6test::Write(
        Stream()
            .Source()
            .Rec(c::FontTable, {"2", "3", "00", "0", "Arial", "00", "1", "Courier New", "00"})
            .Rec(c::FontChange, {"1", "0", "1", "2", "240", "Symbol", "0", "1"})
            .Text("x")
            .bytes());
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(w6test::Fonts(w.doc), (Fonts{{"Arial", 0}, {"Courier New", 0}, {"Symbol", 3}}));
    // The word at 212 is the font table's length: 2 bytes for the length word itself, then for
    // each font its name's length and 7 bytes more, so 2 + 12 + 18 + 13.
    EXPECT_EQ(w.doc.U32(212), 2u + (5 + 7) + (11 + 7) + (6 + 7));  // 45
    // Text starts at stream offset 768, so this is the run of the "x". The check for null must
    // come first, because the next line reads through the pointer.
    const w6test::Run* run = w6test::CharacterRunAt(w.doc, 768);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(w6test::OperandValue(*w6test::FindSprm(run->props, 93)), 2);
}

TEST(Word6WriterFonts, NamesFamiliesAndTheDefault) {
    // Five characters over the 65 that are kept, so the first case shows the cut.
    const std::string seventy(70, 'n');
    struct Case {
        const char* name;
        std::string stream;
        Fonts fonts;
    };
    // Where no usable font name comes, the document still has one font, Times New Roman as number
    // 0. The third case gives Arial twice: the record that comes later decides the family, which
    // goes from 2 back to 0, and the name keeps its single entry.
    const Case cases[] = {
        {"a name cut to 65 characters",
         Stream()
             .Source()
             .Rec(c::FontChange, {"1", "0", "1", "0", "240", seventy})
             .Text("x")
             .bytes(),
         {{std::string(65, 'n'), 0}}},
        {"family 1 and character set 0",
         Stream()
             .Source()
             .Rec(c::FontChange, {"1", "0", "1", "0", "240", "Arial", "1", "0"})
             .Text("x")
             .bytes(),
         {{"Arial", 2}}},
        {"the font table sets the family back",
         Stream()
             .Source()
             .Rec(c::FontChange, {"1", "0", "1", "0", "240", "Arial", "1", "0"})
             .Rec(c::FontTable, {"1", "3", "00", "0", "Arial", "00"})
             .Text("x")
             .bytes(),
         {{"Arial", 0}}},
        {"an empty name",
         Stream().Source().Rec(c::FontChange, {"1", "0", "1", "0", "240", ""}).Text("x").bytes(),
         {{"Times New Roman", 0}}},
        {"no font at all", w6test::ParagraphStream({"x"}), {{"Times New Roman", 0}}},
        {"a font table whose fonts have one value",
         Stream()
             .Source()
             .Rec(c::FontTable, {"2", "2", "00", "0", "A", "1", "B"})
             .Text("x")
             .bytes(),
         {{"A", 0}, {"B", 0}}},
        {"a font table without its count of values",
         Stream().Source().Rec(c::FontTable, {"2"}).Text("x").bytes(),
         {{"Times New Roman", 0}}},
    };
    // Each case is a document of its own, so the numbering starts again from 0. A failed ASSERT
    // ends the whole test, a failed EXPECT only reports the case.
    for (const Case& k : cases) {
        auto w = w6test::Write(k.stream);
        ASSERT_EQ(w.result, 0) << k.name;
        EXPECT_EQ(w6test::Fonts(w.doc), k.fonts) << k.name;
    }
}

TEST(Word6WriterFonts, AFontTableHoldsWhatItsLengthWordCounts) {
    // 1200 fonts of 60 characters each pass the 64 KB a Word 6 font table holds.
    Stream s;
    s.Source();
    for (int i = 0; i < 1200; ++i) {
        std::string name = std::to_string(i);
        // The digits in front make every name different. A repeated name would keep its old number
        // and the table would not grow.
        name += std::string(60 - name.size(), 'f');
        s.Rec(c::FontChange, {"1", "0", "1", "0", "240", name}).Text("x");
    }
    auto w = w6test::Write(s.bytes());
    // The writer ends with 12 when fonts had to be left out, but the document must still read back
    // without a problem.
    EXPECT_EQ(w.result, 12);
    EXPECT_LE(w.doc.U32(212), 0xFFFFu);
    // An entry takes 60 + 7 = 67 bytes, and 65535 - 2 bytes are left behind the length word, which
    // makes 978 whole entries. One more would bring the table to 65595 bytes, past what 16 bits
    // count.
    EXPECT_EQ(w6test::Fonts(w.doc).size(), (0xFFFFu - 2) / 67);
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{});
}

TEST(Word6WriterSummary, AssociatedStringsAndCounts) {
    auto w = w6test::Write(Stream()
                               .Source()
                               .Rec(c::DocumentSummary, {"S", "A", "", "", "", "", "", "", "", "",
                                                         "", "", "", "", "", "", "", "", ""})
                               .Text("x")
                               .bytes());
    ASSERT_EQ(w.result, 0);
    const std::string table = w.doc.Table(344);
    // The length word 22 counts itself. Behind it stand 18 strings, each with a length byte: three
    // empty, "S", two empty, "A" and eleven empty. The literal is split before the A because
    // "\x01A" would be read as one hex escape, and its length is given because it holds zero
    // bytes.
    EXPECT_EQ(table, std::string("\x16\0\0\0\0\x01S\0\0\x01"
                                 "A",
                                 11) +
                         std::string(11, '\0'));
    EXPECT_EQ(table.size(), 22u);

    auto full = w6test::Write(
        Stream()
            .Source()
            .Rec(c::DocumentSummary,
                 {"Subject", "Author",    "Saver", "Keys", "Comments", "",  "created",
                  "revised", "The title", "",      "",     "",         "",  "",
                  "3",       "1200",      "200",   "15",   "4",        "1", "file.doc"})
            .Text("x")
            .bytes());
    ASSERT_EQ(full.result, 0);
    // The record's order is not the table's: the title comes ninth in the record but stands before
    // subject, keys, comments, author and saver here.
    EXPECT_EQ(
        w6test::AssociatedStrings(full.doc),
        (std::vector<std::string>{"", "", "The title", "Subject", "Keys", "Comments", "Author",
                                  "Saver", "", "", "", "", "", "", "", "", "", ""}));
    // The counts stand in the record as pages, characters, words, minutes, revision, and in the
    // document properties in the reverse order.
    const size_t dop = full.doc.U32(336);
    EXPECT_EQ(full.doc.U16(dop + 32), 4);      // revision
    EXPECT_EQ(full.doc.U32(dop + 34), 15u);    // minutes of editing
    EXPECT_EQ(full.doc.U32(dop + 38), 200u);   // words
    EXPECT_EQ(full.doc.U32(dop + 42), 1200u);  // characters
    EXPECT_EQ(full.doc.U16(dop + 46), 3);      // pages

    auto none = w6test::Write(w6test::ParagraphStream({"x"}));
    ASSERT_EQ(none.result, 0);
    // 348 is the length half of the pair at 344, so without a summary record there is no table at
    // all.
    EXPECT_EQ(none.doc.U32(348), 0u);
    const size_t none_dop = none.doc.U32(336);
    // The 16 bytes from 32 on are the five counts checked above: 2 + 4 + 4 + 4 + 2.
    EXPECT_EQ(none.doc.stream.substr(none_dop + 32, 16), std::string(16, '\0'));
}

}  // namespace
