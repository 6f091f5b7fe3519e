// Alignment take-back: soft breaks inserted into written text, and the start column of the
// alignment that opened a line recomputed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "stream_fixture.h"
#include "test_filter.h"

namespace {

using layoutfixture::Rec;
namespace codes = pvx::codes;

// The cast keeps bytes from 80 hex upwards from reaching OutByte as negative numbers where char is
// signed.
void Write(const std::string& bytes) {
    for (char c : bytes)
        pvx::OutByte(static_cast<unsigned char>(c));
}

// What the output holds after written went out and then body ran; body's result in *result.
std::string After(const std::string& written, const std::function<int()>& body,
                  int* result = nullptr) {
    // The text is written and the body run within the same open streams, because the functions
    // under test work on output that has already gone out. The result is read only after the
    // streams are finished.
    return streamfixture::WithStreams("",
                                      [&] {
                                          Write(written);
                                          int r = body();
                                          if (result != nullptr) *result = r;
                                      })
        .written;
}

const std::string kSoft = Rec(codes::SoftReturn);
// The soft return with parameter 1 is expected where no break point was found and the break falls
// at the end of the text. AlignTabInsertFlagged writes it behind a blank as well.
const std::string kSoftNoBlank = Rec(codes::SoftReturn, {"1"});

// The third parameter is the start column, the one value that recomputing an alignment replaces.
// The right-aligned record below has it in the same place.
std::string Centre(int start) {
    return Rec(codes::CenterBegin, {"0", "40", std::to_string(start)});
}
std::string Right(int start) {
    return Rec(codes::FlushRightBegin, {"10", "70", std::to_string(start)});
}

TEST(AlignTabInsert, BreaksAtTheLastBreakPoint) {
    const std::string tab = Rec(codes::AdvanceToNextStop);
    const std::string footnote_begin = Rec(codes::FootnoteBegin, {"1", "0", "0", "0", "0"});
    const std::string footnote_end = Rec(codes::FootnoteEnd);
    // The parameter contains a soft hyphen and a blank, both break points in plain text. The break
    // must still go behind "abc ", outside the record.
    const std::string hidden = Rec(codes::HiddenText, {"x" + Rec(codes::SoftHyphen) + " y"});
    struct Case {
        const char* name;
        std::string written;
        // Type 0 inserts the soft return alone, 1 adds a soft page break behind it and 2 a soft
        // column break.
        int type;
        std::string expected;
        // Counts what stands behind the break, without the inserted records. In the footnote case
        // "world" gives 5 and the two note records 2, together 7; in the nested case "def", the
        // hidden record and "gh" give 3 + 1 + 2 = 6.
        int moved;
    } cases[] = {
        {"behind the last blank", "Hello big world", 0, "Hello big " + kSoft + "world", 5},
        {"no blank since the paragraph began", "one" + Rec(codes::HardReturn) + "twothree", 0,
         "one" + Rec(codes::HardReturn) + "twothree" + kSoftNoBlank, 0},
        {"no blank since the output began", "abcdef", 0, "abcdef" + kSoftNoBlank, 0},
        {"directly behind a tab", "ab cd" + tab + "efgh", 0, "ab cd" + tab + kSoft + "efgh", 4},
        {"behind a soft hyphen", "ab" + Rec(codes::SoftHyphen) + "cd", 0,
         "ab" + Rec(codes::SoftHyphen) + kSoft + "cd", 2},
        {"a page break too", "ab cd", 1, "ab " + kSoft + Rec(codes::SoftPageBreak) + "cd", 2},
        {"a column break too", "ab cd", 2, "ab " + kSoft + Rec(codes::SoftColumnBreak) + "cd", 2},
        // Each record on the new line counts one; the note's text counts nothing.
        {"footnote text does not count",
         "Hello world" + footnote_begin + "note text" + footnote_end, 0,
         "Hello " + kSoft + "world" + footnote_begin + "note text" + footnote_end, 7},
        {"a blank in a note is no break point", "x" + footnote_begin + "a b" + footnote_end + "yz",
         0, "x" + footnote_begin + "a b" + footnote_end + "yz" + kSoftNoBlank, 0},
        {"records nested in a parameter are part of it", "abc def" + hidden + "gh", 0,
         "abc " + kSoft + "def" + hidden + "gh", 6},
    };
    for (const Case& c : cases) {
        // Starting at -1 tells a returned 0, which means nothing moved, from a body that never
        // ran.
        int moved = -1;
        // The 0 after the type means that no alignment is open; 10 and 70 are the left and right
        // columns of the line.
        std::string out = After(
            c.written, [&] { return pvx::AlignTabInsert(c.type, 0, 10, 70); }, &moved);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(moved, c.moved) << c.name;
    }
}

TEST(AlignTabInsert, TheFlaggedFormAlwaysMarksTheSoftReturn) {
    int moved = -1;
    std::string out = After(
        "Hello world", [] { return pvx::AlignTabInsertFlagged(0, 0, 0, 70); }, &moved);
    EXPECT_EQ(out, "Hello " + kSoftNoBlank + "world");
    EXPECT_EQ(moved, 5);
}

TEST(AlignTabInsert, ACentredLineIsClosedRecomputedAndReopened) {
    const std::string text = std::string(9, 'x') + " " + std::string(10, 'y') + " ";
    std::string out = After(Centre(10) + text + "moved",
                            [] { return pvx::AlignTabInsert(0, pvx::kAlignCentre, 10, 70); });
    // 20 columns before the break (its blank does not count): 10 + (70 - 10 - 20) / 2.
    EXPECT_EQ(out, Centre(30) + text + Rec(codes::CenterEnd) + kSoft + Centre(10) + "moved");
}

// The text before the break is four columns wide, as the extended character counts one and the
// trailing blank nothing. Its last column must be 70, so it starts at 70 - 4 + 1 = 67.
TEST(AlignTabInsert, ARightAlignedLineIsClosedRecomputedAndReopened) {
    std::string out = After(Right(10) + "abc" + Rec(codes::ExtendedCharacter, {"E9"}) + " def",
                            [] { return pvx::AlignTabInsert(0, pvx::kAlignRight, 10, 70); });
    EXPECT_EQ(out, Right(67) + "abc" + Rec(codes::ExtendedCharacter, {"E9"}) + " " +
                       Rec(codes::FlushRightEnd) + kSoft + Right(10) + "def");
    // The closing form ends the alignment but neither recomputes nor reopens it. The old record
    // keeps 10, where a recomputed start for "abc" would be 68, and "def" follows without a new
    // alignment record.
    out = After(Right(10) + "abc def",
                [] { return pvx::AlignTabInsert(1, pvx::kAlignRightClose, 10, 70); });
    EXPECT_EQ(out, Right(10) + "abc " + Rec(codes::FlushRightEnd) + kSoft +
                       Rec(codes::SoftPageBreak) + "def");
}

// Only the start column in the output may change, and only if the alignment is still open on the
// current line. For the centred case "ab", the tab and the control character make 2 + 3 + 1 = 6
// columns, so the start is 10 + (60 - 6) / 2 = 37.
TEST(AlignTabPosition, StartColumnsFromTheWidthOfTheText) {
    const std::string tab = Rec(codes::AdvanceToNextStop);
    // The record's own left column, 44, differs from the 10 passed in the call and must stay as it
    // is. Only the third parameter becomes 67; the two behind it have to survive the rewrite.
    const std::string wp_right = Rec(codes::FlushRightBegin, {"44", "70", "0", "1000", "2000"});
    struct Case {
        const char* name;
        std::string written;
        std::string expected;
    } cases[] = {
        {"right: trailing blanks do not count", Right(0) + "ab c  ", Right(67) + "ab c  "},
        {"right: never left of the left column", Right(0) + std::string(65, 'a'),
         Right(10) + std::string(65, 'a')},
        {"right: 80 columns are no aligned line", Right(5) + std::string(80, 'a'),
         Right(5) + std::string(80, 'a')},
        {"right: 79 columns still are", Right(5) + std::string(79, 'a'),
         Right(10) + std::string(79, 'a')},
        {"centre: tabs count three, control characters one",
         Centre(0) + "ab" + tab + Rec(codes::ControlCharacter, {"07"}),
         Centre(37) + "ab" + tab + Rec(codes::ControlCharacter, {"07"})},
        {"centre: wider than the space", Centre(3) + std::string(62, 'c'),
         Centre(10) + std::string(62, 'c')},
        {"an earlier alignment ended", Right(0) + "ab" + Rec(codes::CenterEnd) + "cd",
         Right(0) + "ab" + Rec(codes::CenterEnd) + "cd"},
        {"a hard return", Right(0) + Rec(codes::HardReturn) + "cd",
         Right(0) + Rec(codes::HardReturn) + "cd"},
        {"no alignment at all", "just text", "just text"},
        {"further parameters stay", wp_right + "abcd",
         Rec(codes::FlushRightBegin, {"44", "70", "67", "1000", "2000"}) + "abcd"},
        {"too few parameters to rewrite", Rec(codes::FlushRightBegin, {"10", "70"}) + "ab",
         Rec(codes::FlushRightBegin, {"10", "70"}) + "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(After(c.written, [] { return pvx::AlignTabPosition(10, 70); }), c.expected)
            << c.name;
    }
}

TEST(AlignTabInsert, TakesBackBeyondTheOutputHalvesAndTheQueueBlock) {
    // The output buffers hold 64 bytes and the queue's block 1024: the take-back reads the
    // output file back and the queue spills.
    testfilter::TempDir dir;
    // The only blank stands behind "first", so all 3000 bytes have to be taken back and written
    // again after the soft return. That is far more than one output buffer or one queue block
    // holds.
    const std::string moved(3000, 'b');
    int result = -1;
    std::string out = layoutfixture::WithStreamsIn(
                          dir, "",
                          [&] {
                              Write("first " + moved);
                              result = pvx::AlignTabInsert(0, 0, 0, 70);
                          },
                          64)
                          .written;
    EXPECT_EQ(result, 3000);
    // Comparing the whole output shows that no byte was lost, doubled or reordered on the way
    // through the file and the spilled queue.
    EXPECT_EQ(out, "first " + kSoft + moved);
}

// Both functions need a queue to hold the text they take back. If they get none, they must return
// 0 before touching the output, since text already removed could not be put back.
TEST(AlignTabInsert, WithoutAQueueNothingChanges) {
    int moved = -1, position = -1;
    std::string out = After(
        Right(0) + "Hello world",
        [&] {
            std::vector<int> held;
            // Takes queues until QueueNew returns -1, so that none is left for the calls below.
            for (int q; (q = pvx::QueueNew(16)) != -1;)
                held.push_back(q);
            position = pvx::AlignTabPosition(10, 70);
            int r = pvx::AlignTabInsert(0, pvx::kAlignRight, 10, 70);
            // The queues are given back before the body returns, or later tests in this process
            // would find none.
            for (int q : held)
                pvx::QueueFree(q);
            return r;
        },
        &moved);
    // With a queue at hand both calls would have changed this text: the start column 0 would be
    // recomputed and the line broken behind "Hello ".
    EXPECT_EQ(out, Right(0) + "Hello world");
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(position, 0);
}

}  // namespace
