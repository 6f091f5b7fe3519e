// Intermediate files cut short, crafted and random: every run ends soon with a document (or a
// clear failure), nothing left behind, and every document the writer leaves reads whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;

// A small document of most of what the writer handles.
std::string Sample() {
    // Frame, table and paragraph number are each opened and closed here, so the whole sample ends
    // cleanly, while a cut between a begin and its end leaves that construct open for the prefix
    // test.
    return Stream()
        .Source()
        .Rec(c::FontTable, {"2", "3", "00", "0", "Arial", "00", "1", "Courier New", "00"})
        .Rec(c::DocumentSummary, {"Subject", "Author"})
        .Rec(c::LeftRightMargins, {"10", "75", "10", "75", "1440", "10800"})
        .Rec(c::TabStopScale, {"00", "2", "720", "1440", "C", "R"})
        .Rec(c::Indent, {"10", "15", "1440", "2160"})
        .Rec(c::FontChange, {"1", "0", "1", "0", "240", "Arial"})
        .Text("One ")
        .Rec(c::BoldOn)
        .Text("bold")
        .Rec(c::BoldOff)
        .Rec(c::ExtendedCharacter, {"B3"})
        .Rec(c::CodePageCharacter, {"819", "E9"})
        .Rec(c::ExtendedCharacter, {"82"})
        .Par()
        .Rec(c::FrameBegin, {"0", "1", "4", "4", "2", "1", "2880", "1440", "720", "1440", "0", "0",
                             "0", "0", "1111"})
        .Text("framed")
        .Par()
        .Rec(c::FrameEnd)
        .Rec(c::ColumnDefinition, {"08", "2", "10", "20", "0", "20", "30", "0"})
        .Rec(c::ColumnsBegin)
        .Rec(c::TableRow, {"2", "0", "0", "1111", "2222", "1"})
        .Rec(c::TableCell, {"1", "1", "0", "0", "2"})
        .Rec(c::Shading, {"3", "25", "40"})
        .Text("a")
        .Rec(c::TableCell, {"2", "1"})
        .Text("b")
        .Rec(c::ColumnsEnd)
        .Rec(c::NumberingDefinition, {"1", "1", "", "2", "0", ".", "0"})
        .Rec(c::ParagraphNumberBegin, {"1"})
        .Text("a.")
        .Rec(c::ParagraphNumberEnd)
        .Text("item")
        .Rec(c::LineBreak)
        .Rec(c::HardReturn)
        .Text("end")
        .Par()
        .bytes();
}

// Shared check on what a run leaves, whatever its input was. The ASSERT lines return from this
// helper only, so the caller's loop goes on to its next input after a failure.
void ExpectSound(const w6test::Written& w, const std::string& what) {
    EXPECT_EQ(w.left, std::vector<std::string>{}) << what;
    // Results 0, 5 and 12 must come with a readable document; with another result the file has to
    // be empty. The callers have already recorded a failure for such a result, as their own checks
    // do not stop the test.
    if (w.result != 0 && w.result != 5 && w.result != 12) {
        EXPECT_TRUE(w.file.empty()) << what << ": a failed run leaves no document";
        return;
    }
    // Checked first, since the problems and text of a document that could not be read would mean
    // little.
    ASSERT_EQ(w.doc.error, "") << what;
    EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << what;
    // Must stay ahead of the next check: back() on an empty string is undefined.
    ASSERT_FALSE(w.doc.text.empty()) << what;
    // Holds for the empty prefix too: with no input at all, the text is still one paragraph mark.
    EXPECT_EQ(w.doc.text.back(), '\r') << what;
}

// Writes the sample once for each length it can be cut to. The uncut sample has to give 0 first;
// otherwise a 5 from a prefix could not be put down to the cut.
TEST(Word6WriterRobustness, EveryPrefixOfADocument) {
    const std::string sample = Sample();
    auto whole = w6test::Write(sample);
    ASSERT_EQ(whole.result, 0);
    // Both ends count: n = 0 is an empty input, and n = sample.size() is the whole sample again.
    for (size_t n = 0; n <= sample.size(); ++n) {
        // The processor time of the run: a busy machine stretches the clock's, not this.
        const std::clock_t started = std::clock();
        auto w = w6test::Write(sample.substr(0, n));
        EXPECT_LT(static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC, 1.0) << n;
        // Narrower than in the other tests: 12 is not accepted for a prefix.
        EXPECT_TRUE(w.result == 0 || w.result == 5) << n << ": " << w.result;
        ExpectSound(w, "prefix of " + std::to_string(n));
        // Cut inside a record, the run says so.
        int depth = 0;
        // Finds out whether the cut fell inside a record by counting: 1B opens one and 1E closes
        // it, nested ones included. A prefix one byte short of a record's 1E ends at depth 1, and
        // the next prefix is back at 0. The test for depth > 0 keeps a lone 1E from taking the
        // count below zero.
        for (size_t i = 0; i < n; ++i) {
            if (sample[i] == '\x1B') ++depth;
            if (sample[i] == '\x1E' && depth > 0) --depth;
        }
        // Checked in this direction only: at depth 0 the result may still be 0 or 5, since a cut
        // between records can leave a frame or table open.
        if (depth > 0) {
            EXPECT_EQ(w.result, 5) << n;
        }
    }
}

TEST(Word6WriterRobustness, CraftedRecords) {
    // The count is the whole body: a billion levels are announced and no field for any of them
    // follows.
    std::string many_levels = "1000000000\x1F";
    // The literal is split because a \x escape takes in every hex digit after it, so "\x1F1" would
    // be read as one escape. The second field is the number of stops, as the 2 is in the sample's
    // ruler.
    std::string long_ruler =
        "00\x1F"
        "100000\x1F";
    // Supplies 300 positions, 0 to 2990, against the 100000 announced, so the count runs far past
    // the fields that are there.
    for (int i = 0; i < 300; ++i)
        long_ruler += std::to_string(i * 10) + "\x1F";
    // The cases cover records cut in a field, counts larger than their data, begins without ends,
    // 20000 openings with no close, and numbers at or past the 32-bit limits. At those limits even
    // a difference overflows: 2147483647 less -2147483648 is 4294967295.
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"a frame cut in its parameters", Stream().Source().Text("a").bytes() + "\x1B\x1D"
                                                                                "APO0\x1F"
                                                                                "1\x1F"},
        {"a font table cut in a face", Stream().Source().bytes() + "\x1B\x1D"
                                                                   "FDT2\x1F"
                                                                   "3\x1F"
                                                                   "0\x1F"
                                                                   "0\x1F"
                                                                   "Ari"},
        {"outline numbering of a billion levels",
         Stream().Source().Raw(c::NumberingDefinition, many_levels).Text("x").bytes()},
        {"a ruler of a hundred thousand stops",
         Stream().Source().Raw(c::TabStopScale, long_ruler).Text("x").bytes()},
        {"a row before any column definition",
         Stream().Source().Rec(c::TableRow, {"3"}).Text("x").Rec(c::TableCell, {"2"}).bytes()},
        {"a column definition of a billion cells",
         Stream()
             .Source()
             .Rec(c::ColumnDefinition, {"08", "1000000000", "1", "2"})
             .Text("x")
             .bytes()},
        {"huge values",
         Stream()
             .Source()
             .Rec(c::ColumnDefinition,
                  {"08", "2", "2147483647", "2147483647", "0", "0", "4000000000", "0"})
             .Rec(c::LeftRightMargins, {"1", "1", "99999999999", "99999999999", "", ""})
             .Rec(c::FontChange, {"1", "1", "1", "1", "99999999999", "A"})
             .Rec(c::Indent, {"99999999999", "99999999999", "99999999999", "99999999999"})
             .Rec(c::FrameBegin, {"FFFF", "99999999999", "9", "9", "9", "9", "99999999999"})
             .Text("x")
             .bytes()},
        {"indents at the edge of the integers",
         Stream()
             .Source()
             .Rec(c::Indent, {"-2147483648", "-2147483648", "-2147483648", "-2147483648"})
             .Text("x")
             .Rec(c::Indent, {"-2147483648", "2147483647", "-2147483648", "2147483647"})
             .Text("y")
             .bytes()},
        {"records nested deep", Stream().Source().bytes() + std::string(20000, '\x1B') + "x"},
        {"stray frame bytes", Stream().Source().bytes() + "\x1E\x1F\x1D"
                                                          "a\x1E\x1F"
                                                          "b"},
        {"a line break without its paragraph end",
         Stream().Source().Text("a").Rec(c::LineBreak).Text("b").bytes()},
        {"a number without its end",
         Stream().Source().Rec(c::ParagraphNumberBegin, {"1"}).Text("never ends").bytes()},
        {"a footnote without its end",
         Stream().Source().Text("a").Rec(c::FootnoteBeginAlt, {"1"}).Text("note").bytes()},
        {"a header without its end", Stream().Source().Rec(c::HeaderBegin).Text("head").bytes()},
        {"text ESC as a character before a section break",
         Stream()
             .Source()
             .Rec(c::LeftRightMargins, {"10", "75", "10", "75", "1440", "10800"})
             .Text("a")
             .Par()
             .Rec(c::LeftRightMargins, {"10", "75", "20", "75", "2880", "10800"})
             .Rec(c::ControlCharacter, {"1B"})
             .Text("b")
             .bytes()},
    };
    for (const auto& k : cases) {
        const std::clock_t started = std::clock();  // processor time, as above
        auto w = w6test::Write(k.stream);
        EXPECT_LT(static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC, 2.0) << k.name;
        // Unlike the prefixes, these streams may also end with 12.
        EXPECT_TRUE(w.result == 0 || w.result == 5 || w.result == 12) << k.name << ": " << w.result;
        ExpectSound(w, k.name);
    }
}

// Valid codes with arbitrary fields reach combinations nobody would list by hand. Only the result
// and the document are checked here, not the time.
TEST(Word6WriterRobustness, RandomRecordSequences) {
    // Records of the codes the writer knows with random parameters, cut anywhere.
    std::vector<int> known;
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        // Keeps the codes flagged for this direction. At least one must remain, because the pick
        // below takes a remainder by known.size().
        if ((info.to & pvx::kToWord6) != 0) known.push_back(info.value);
    }
    // The fixed seed repeats the same rounds on every run, so the round number in a failure
    // message is enough to find its stream again. Adding, removing or moving a draw changes all
    // the streams after it.
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round) {
        Stream s;
        const int records = 1 + static_cast<int>(random() % 60);
        for (int r = 0; r < records; ++r) {
            // About one record in three has a short text before it, one letter repeated 1 to 5
            // times.
            if (random() % 3 == 0)
                s.Text(std::string(1 + random() % 5, static_cast<char>('a' + random() % 26)));
            std::vector<std::string> params;
            const int n = static_cast<int>(random() % 8);
            for (int p = 0; p < n; ++p) {
                // Four kinds of field: a small number from 0 to 39, which can pass for a count or
                // flag; any 32-bit number; an empty field; and a two-digit hex byte.
                switch (random() % 4) {
                    case 0:
                        params.push_back(std::to_string(random() % 40));
                        break;
                    case 1:
                        // Ranges up to 4294967295, so about half of these do not fit a signed
                        // 32-bit integer.
                        params.push_back(std::to_string(random()));
                        break;
                    case 2:
                        params.push_back("");
                        break;
                    default:
                        // Gives 08 to 0F, the form of the first field of a column definition; a
                        // draw of 5 picks D and makes "0D".
                        params.push_back("0" + std::string(1, "89ABCDEF"[random() % 8]));
                        break;
                }
            }
            // Each field is closed by 1F, the last one too, so "7" and an empty field become 7 1F
            // 1F. With no fields the body stays empty.
            std::string body;
            for (const std::string& p : params)
                body += p + "\x1F";
            s.Raw(known[random() % known.size()], body);
        }
        std::string bytes = s.bytes();
        // Odd rounds are cut to a length from 0 to the full size; the + 1 lets the full size be
        // drawn. Even rounds stay whole, so both complete and broken streams are tried.
        if (round % 2 == 1) bytes.resize(random() % (bytes.size() + 1));
        auto w = w6test::Write(bytes);
        EXPECT_TRUE(w.result == 0 || w.result == 5 || w.result == 12) << round << ": " << w.result;
        ExpectSound(w, "round " + std::to_string(round));
    }
}

}  // namespace
