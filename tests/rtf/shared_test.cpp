// The routines both RTF filters share: the keyword table, the document defaults, character
// mapping and the redirection stacks.
#include <gtest/gtest.h>

#include <string>

#include "pvx/codepage.h"
#include "pvx/queue.h"
#include "pvx/stream.h"
#include "shared/rtf_charset.h"
#include "shared/rtf_document_state.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"
#include "test_filter.h"

namespace {

using pvx::FindRtfKeyword;
using pvx::RtfKeywordName;

// Only whole words match: a prefix such as "pa" or a longer word such as "parx" gives -1, like any
// word outside the table. The control symbols are looked up as words of one character.
TEST(RtfKeywordTable, LooksWordsUpWithoutRegardToCase) {
    struct Case {
        const char* word;
        int id;
    } cases[] = {
        {"par", 1},
        {"PAR", 1},
        {"Par", 1},
        {"b", 2},
        {"sub", 274},
        {"picwgoal", 198},
        {"PICWGOAL", 198},
        {"picwGoal", 198},
        {"nextgraphic", 266},
        {"~", 20},
        {"_", 21},
        {"-", 22},
        {"template", 145},
        {"lquote", 175},
        {"pn", 272},
        {"pnhang", 271},
        {"", -1},
        {"pa", -1},
        {"parx", -1},
        {"u", -1},
        {"ansicpg", -1},
        {"objattph", -1},
        {"linebetcolx", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRtfKeyword(c.word), c.id) << c.word;
}

// The ids run from 1 to 274 without a gap. The round trip also catches a word entered twice, since
// a lookup can return only one of its ids.
TEST(RtfKeywordTable, EveryIdSpellsBackToItsWord) {
    ASSERT_EQ(pvx::RtfKeywordTable().size(), 274u);
    for (int id = 1; id <= 274; ++id) {
        const char* word = RtfKeywordName(id);
        // This must stop the test, because a null pointer would go on into the std::string below.
        ASSERT_NE(word, nullptr) << id;
        EXPECT_EQ(FindRtfKeyword(word), id) << word;
        EXPECT_LE(std::string(word).size(), 11u) << word;
    }
    // The name comes back in the table's own capitals, although lookups ignore them.
    EXPECT_STREQ(RtfKeywordName(266), "NeXTGraphic");
    EXPECT_STREQ(RtfKeywordName(199), "pichGoal");
    EXPECT_EQ(RtfKeywordName(0), nullptr);
    EXPECT_EQ(RtfKeywordName(275), nullptr);
    // Both orders stand at once: a lookup by id between lookups by word changes nothing.
    EXPECT_EQ(pvx::SortRtfKeywords(1), 0);
    EXPECT_STREQ(RtfKeywordName(73), "rtf");
    EXPECT_EQ(FindRtfKeyword("rtf"), 73);
}

TEST(RtfDocumentState, DefaultsDescribeTheStandardPage) {
    pvx::RtfDocumentState s;
    // Values that differ from the defaults go in first, so the checks prove that the call
    // overwrites them.
    s.left_margin = 1;
    s.pending_changes = 0x20;
    s.writer_section_left = 5;
    EXPECT_EQ(pvx::InitDocumentDefaults(s), 0);
    EXPECT_EQ(s.pending_changes, 0);
    EXPECT_EQ(s.left_margin, 1800);
    // With a left margin of 1800 this is column 13 and the right edge below is column 72, the pair
    // that LeftRightMargins carries for the standard page.
    EXPECT_EQ(s.left_margin_column, (1800 + 72) / 144);
    EXPECT_EQ(s.right_edge_column, (12240 - 1800 - 72) / 144);
    EXPECT_EQ(s.line_width_limit, 12240 - 2 * 1800);
    EXPECT_EQ(s.lines_per_page, 55);
    EXPECT_EQ(s.writer_paragraph_pending, 1);
    EXPECT_EQ(s.writer_last_character, 32);
    EXPECT_EQ(s.writer_section_left, -1);
    EXPECT_EQ(s.header_page_selection, 4);
    EXPECT_EQ(s.last_right_edge_written, 10440);
}

TEST(RtfDocumentState, TestClearParaFlagsNeedsEveryBit) {
    int32_t word = 0x5;
    // 0x5 holds only one of the two bits in 0x3, so nothing is cleared; a partial match must leave
    // the word alone.
    EXPECT_EQ(pvx::TestClearParaFlags(word, 0x3), 0);
    EXPECT_EQ(word, 0x5);
    EXPECT_EQ(pvx::TestClearParaFlags(word, 0x5), 1);
    EXPECT_EQ(word, 0);
}

TEST(RtfCharset, CharactersReachCodePage437) {
    using pvx::CharToPc437;
    EXPECT_EQ(CharToPc437('A', pvx::kRtfCharsetWindows), 'A');
    EXPECT_EQ(CharToPc437(0x7F, pvx::kRtfCharsetMac), 0x7F);      // below 128: unchanged
    EXPECT_EQ(CharToPc437(0xE9, pvx::kRtfCharsetWindows), 0x82);  // e acute
    EXPECT_EQ(CharToPc437(0x8E, pvx::kRtfCharsetMac), 0x82);      // e acute on the Macintosh
    EXPECT_EQ(CharToPc437(0x82, pvx::kRtfCharsetPc), 0x82);
    EXPECT_EQ(CharToPc437(0x93, pvx::kRtfCharsetWindows), '"');  // the plain replacement
    EXPECT_EQ(CharToPc437(0x81, pvx::kRtfCharsetWindows), '_');  // no character at all
    EXPECT_EQ(pvx::RtfCharsetCodePage(7), 819);  // anything unknown is the Windows set
    // The other direction: code page 437's e acute goes back to the 0xE9 it came from above.
    EXPECT_EQ(pvx::ConvertCodePageChar(437, 0, 0x82), 0xE9);
    EXPECT_EQ(pvx::ConvertCodePageChar(437, 9, 0x82), 0x82);  // unknown selector: unchanged
}

// Bytes written while queues take the output, and read while they give the input.
TEST(RtfRedirect, NestedOutputGoesToTheInnermostQueue) {
    std::string inner, outer;
    // The strings live outside the lambda so that they can be compared after the run. A failed
    // ASSERT inside it leaves only the lambda, and the checks behind it still run.
    testfilter::RunInside([&](int, char**) {
        // The redirections must start from none, or the nesting below would not be the one the
        // test sets up.
        pvx::ResetRtfRedirects();
        int a = pvx::QueueNew(256);
        int b = pvx::QueueNew(256);
        ASSERT_EQ(pvx::PushOutputRedirect(a), 0);
        pvx::OutByte('1');
        ASSERT_EQ(pvx::PushOutputRedirect(b), 0);
        pvx::OutByte('2');
        pvx::OutByte('3');
        EXPECT_EQ(pvx::OutUnbyte(), '3');  // takes back from the inner queue
        pvx::PopOutputRedirect();
        pvx::OutByte('4');
        pvx::PopOutputRedirect();
        // c is an int so that the -1 of an empty queue stays distinct from every byte value.
        for (int c; (c = pvx::QueueGet(a)) != -1;)
            outer += static_cast<char>(c);
        for (int c; (c = pvx::QueueGet(b)) != -1;)
            inner += static_cast<char>(c);
    });
    EXPECT_EQ(outer, "14");
    EXPECT_EQ(inner, "2");
}

// Reads "a" from the first queue, "x" and "y" from the second laid over it, then "b" from the
// first again, which kept its place meanwhile.
TEST(RtfRedirect, InputComesFromTheTopQueueAndDepthIsBounded) {
    std::string read;
    testfilter::RunInside([&](int, char**) {
        pvx::ResetRtfRedirects();
        int a = pvx::QueueNew(256);
        int b = pvx::QueueNew(256);
        for (char c : std::string("ab"))
            pvx::QueuePut(c, a);
        for (char c : std::string("xy"))
            pvx::QueuePut(c, b);
        // Success returns the queue's own number here, where PushOutputRedirect returns 0.
        EXPECT_EQ(pvx::PushInputRedirect(a), a);
        read += static_cast<char>(pvx::InByte());
        EXPECT_EQ(pvx::PushInputRedirect(b), b);
        // This first read of x is not added to the result, so the single "x" in "axyb" comes from
        // the byte put back.
        int x = pvx::InByte();
        pvx::UnreadByte(x);
        read += static_cast<char>(pvx::InByte());
        read += static_cast<char>(pvx::InByte());
        // The empty top queue reports the end although the one below still holds "b"; input goes
        // back to it only after the pop.
        EXPECT_EQ(pvx::InByte(), -1);
        pvx::PopInputRedirect();
        read += static_cast<char>(pvx::InByte());
        pvx::PopInputRedirect();
        // Five redirections of a kind at most; a sixth is refused and changes nothing.
        for (int i = 0; i < pvx::kRtfRedirectDepth; ++i)
            EXPECT_EQ(pvx::PushOutputRedirect(a), 0);
        // Queue b was read empty above, so its length of 0 at the end shows that "z" did not go to
        // the refused queue.
        EXPECT_EQ(pvx::PushOutputRedirect(b), -1);
        pvx::OutByte('z');
        // Exactly as many pops as accepted pushes; the refused one took no place on the stack.
        for (int i = 0; i < pvx::kRtfRedirectDepth; ++i)
            pvx::PopOutputRedirect();
        EXPECT_EQ(pvx::QueueLength(b), 0);
    });
    EXPECT_EQ(read, "axyb");
}

}  // namespace
