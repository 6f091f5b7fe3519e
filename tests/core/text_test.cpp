// The core's byte and text routines, its formats, flag patterns and status texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_env.h"
#include "vlcore/vlcore.h"

namespace {

// Checks the core's byte, string, number, format, flag and list routines against fixed inputs and
// exact results. Many tests are tables of cases run by one loop that prints the failing case. The
// inputs sit on the edges: a character cut in half, a buffer one byte too small, a number too
// large, a list whose lengths run past its block. Most routines are called directly on local
// buffers; the format test also needs a CoreEnv, because one conversion depends on the data
// directory.
TEST(CoreText, MemoryRoutinesFollowTheirArgumentOrders) {
    char source[] = "abcdef";
    char destination[8] = {};
    // The source comes first, the other way round from memcpy. The rest of the destination is
    // zero, so the four copied bytes are already a terminated string.
    void* end = CoreMemCopy(source, destination, 4);
    EXPECT_EQ(end, destination + 4);  // destination + count
    EXPECT_STREQ(destination, "abcd");
    CoreMemSet(destination, 3, 'x');  // destination, count, byte
    EXPECT_STREQ(destination, "xxxd");
    EXPECT_EQ(CoreMemCompareFill(destination, 3, 'x'), 0);
    EXPECT_NE(CoreMemCompareFill(destination, 4, 'x'), 0);
    EXPECT_TRUE(CoreMemEqual("ab", "ab", 2));
    EXPECT_FALSE(CoreMemEqual("ab", "ac", 2));
    EXPECT_LT(CoreMemCompare("ab", "ac", 2), 0);
}

TEST(CoreText, EqualIsNonzeroWhenEqualAndCompareIsZero) {
    struct Case {
        const char* a;
        const char* b;
        // The most characters that are compared. With 4, "stat" equals "status"; with 5, the end
        // of "stat" meets the "u" and they differ.
        uint16_t maximum;
        uint16_t mode;
        int equal;
    } cases[] = {
        {"Status", "status", CORE_WHOLE, 0, 1},  // mode 0 ignores case
        {"Status", "status", CORE_WHOLE, 1, 0},  // mode 1 compares bytes
        {"stat", "status", 4, 0, 1},             // a typed word that starts the command word
        {"stat", "status", 5, 0, 0},
        {"", "", CORE_WHOLE, 1, 1},
        {"abc", "abd", CORE_WHOLE, 0, 0},
    };
    // Only zero or nonzero counts in the result, so both sides are reduced to that before they are
    // compared.
    for (const Case& c : cases)
        EXPECT_EQ(CoreStrEqual(c.a, c.b, c.maximum, c.mode) != 0, c.equal != 0)
            << c.a << " / " << c.b << " max " << c.maximum << " mode " << c.mode;
    EXPECT_EQ(CoreStrCompare("abc", "abc"), 0);
    EXPECT_LT(CoreStrCompare("abc", "abd"), 0);
    EXPECT_GT(CoreStrCompare("b", "a"), 0);
    EXPECT_EQ(CoreTextCompare("ABC", 3, "abc", 3, 0), 0);
    EXPECT_NE(CoreTextCompare("ABC", 3, "abc", 3, 1), 0);
    // When one text begins the other, the shorter sorts first.
    EXPECT_LT(CoreTextCompare("ab", 2, "abc", 3, 0), 0);
}

TEST(CoreText, CopiesCutAtWholeCharactersAndNumbersParse) {
    char buffer[5];
    EXPECT_EQ(CoreStrCopyMax(buffer, "abc\xC3\xA9", 5), 3);  // é does not fit: cut before it
    EXPECT_STREQ(buffer, "abc");
    // Two letters and the two bytes of é make 4, which with the terminator fills the buffer
    // exactly.
    EXPECT_EQ(CoreStrCopyMax(buffer, "ab\xC3\xA9", 5), 4);
    char text[32] = "  padded word \t";
    // Blanks and tabs go from both ends in place, the inner blank stays, and the new length is
    // returned: 6 + 1 + 4 = 11.
    EXPECT_EQ(CoreStrTrim(text), 11);
    EXPECT_STREQ(text, "padded word");
    EXPECT_EQ(CoreStrFindChar("file.TMP", '.'), 4);
    // Not found is 0xFFFF, since 0 is a valid position.
    EXPECT_EQ(CoreStrFindChar("file", '.'), 0xFFFF);
    EXPECT_TRUE(CoreStrHasChar("abc", 3, 'c'));
    // Only the first two characters are searched, so the "c" behind them is not seen.
    EXPECT_FALSE(CoreStrHasChar("abc", 2, 'c'));
    struct Number {
        const char* text;
        uint16_t maximum;
        int32_t value;
    } numbers[] = {{"3", CORE_WHOLE, 3},
                   {" -42x", CORE_WHOLE, -42},
                   {"12345", 2, 12},
                   {"", CORE_WHOLE, 0},
                   {"99999999999", CORE_WHOLE, INT32_MAX}};
    // Leading blanks are skipped, parsing stops at the first character that is no digit or at the
    // maximum ("12345" with 2 gives 12), no digits give 0, and a value too large is held at
    // INT32_MAX.
    for (const Number& n : numbers)
        EXPECT_EQ(CoreTextToInt(n.text, n.maximum, 0), n.value) << n.text;
    char digits[16];
    EXPECT_EQ(CoreIntToText(-1234, digits), 5);
    EXPECT_STREQ(digits, "-1234");
}

TEST(CoreText, FormatsKnowTheCoresConversions) {
    coretest::CoreEnv env;
    TIMEDATE t;
    // The time of day is given in hundredths of a second: 13:05:09 is 47109 seconds, so 4710900.
    // It has no date, and %Z prints the time alone.
    ASSERT_EQ(CoreTimeFromTimeOfDay(CORE_ANY_DATE, (13 * 3600 + 5 * 60 + 9) * 100, &t), 0);
    CoreDbInfoRecord info{};
    std::strcpy(info.path, "mail/ann.vdb");
    // A path inside the data directory, which %p prints without that directory; a path from
    // elsewhere is printed as it is.
    const std::string data_path = env.data() + "/db2.vdb";
    struct Case {
        // Each case keeps a copy of its text, because the buffer it was formatted in ends with its
        // lambda.
        std::string got;
        const char* want;
    } cases[] = {
        {[&] {
             char b[256];
             CoreFormatText(b, "at %Z.", &t);
             return std::string(b);
         }(),
         "at 13:05:09."},
        {[&] {
             char b[256];
             // The time has 8 characters; the minus sign puts the two blanks of padding behind it.
             CoreFormatText(b, "[%-10Z]", &t);
             return std::string(b);
         }(),
         "[13:05:09  ]"},
        {[&] {
             char b[256];
             CoreFormatText(b, "%e", 13286u);
             return std::string(b);
         }(),
         "status"},
        {[&] {
             char b[256];
             CoreFormatText(b, "'%p'", data_path.c_str());
             return std::string(b);
         }(),
         "'db2.vdb'"},
        {[&] {
             char b[256];
             CoreFormatText(b, "%p", "other/x.vdb");
             return std::string(b);
         }(),
         "other/x.vdb"},
        {[&] {
             char b[256];
             // The labels CN=, OU= and O= are dropped and the parts between the slashes stay.
             CoreFormatText(b, "%a", "CN=Ann Lee/OU=Sales/O=Acme");
             return std::string(b);
         }(),
         "Ann Lee/Sales/Acme"},
        {[&] {
             char b[256];
             CoreFormatText(b, "%h", &info);
             return std::string(b);
         }(),
         "mail/ann.vdb"},
        {[&] {
             char b[256];
             CoreFormatText(b, "%d|%5d|%-3d|%u|%x|%c|%%", -7, 42, 1, 7u, 255u, 'z');
             return std::string(b);
         }(),
         "-7|   42|1  |7|ff|z|%"},
        {[&] {
             char b[256];
             CoreFormatText(b, "%s and %.3s", "one", "twofold");
             return std::string(b);
         }(),
         "one and two"},
        {[&] {
             char b[256];
             // A text number can stand in the place of the format; the text is then looked up and
             // filled with the arguments.
             CoreFormatText(b, CORE_FORMAT_ID(13125), 3);
             return std::string(b);
         }(),
         "Skdr: Executive '3' started"},
        {[&] {
             char b[256];
             // An unknown conversion is copied as it stands. It must not use up an argument, as
             // none is passed here.
             CoreFormatText(b, "%q stays");
             return std::string(b);
         }(),
         "%q stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(CoreText, FormattingNeverPassesItsBound) {
    std::string longer(1000, 'x');
    // The 16 bytes past the limit are filled with "#", so a write beyond it would show.
    char buffer[CORE_FORMAT_MAX + 16];
    std::memset(buffer, '#', sizeof buffer);
    // 2000 characters are cut to the limit less one for the terminator, and the returned length
    // leaves the terminator out.
    EXPECT_EQ(CoreFormatText(buffer, "%s%s", longer.c_str(), longer.c_str()), CORE_FORMAT_MAX - 1);
    EXPECT_EQ(buffer[CORE_FORMAT_MAX - 1], '\0');
    EXPECT_EQ(buffer[CORE_FORMAT_MAX], '#');
    char small[6];
    // Five bytes would fit before the terminator, but the fifth is the first half of the second é,
    // so the text ends after 4.
    EXPECT_EQ(CoreFormatBounded(small, sizeof small, "ab\xC3\xA9\xC3\xA9"), 4);  // whole é only
    EXPECT_STREQ(small, "ab\xC3\xA9");
}

TEST(CoreText, FlagPatternsMatchByGroups) {
    struct Case {
        const char* flags;
        const char* pattern;
        bool match;
    } cases[] = {
        {"BS", "+BS", true},     {"S", "+BS", true},    {"", "+BS", false},
        {"X", "+BS", false},     {"F", "(+-4*F", true}, {"FY", "(+-4*F", true},
        {"F4", "(+-4*F", false}, {"", "(+-4*F", false}, {"3P", "-G4", true},
        {"G", "-G4", false},     {"4", "-G4", false},   {"", "-G4", true},
    };
    // As the cases show, "+BS" wants at least one of B and S, and "-G4" wants neither G nor 4, so
    // no flags at all pass it. "(+-4*F" wants F without 4: "FY" matches and "F4" does not.
    for (const Case& c : cases)
        EXPECT_EQ(
            CoreFlagsMatch(c.flags, static_cast<uint16_t>(std::strlen(c.flags)), c.pattern) != 0,
            c.match)
            << '"' << c.flags << "\" " << c.pattern;
}

TEST(CoreText, StatusTextsAndTheShownBit) {
    char text[256];
    CoreErrorText(CORE_ERR_QUEUE_EMPTY, text, sizeof text);
    EXPECT_STREQ(text, "The message queue is empty");
    EXPECT_TRUE(CoreErrorTextShow(CORE_ERR_NO_SUCH_DB, text, sizeof text));
    EXPECT_STREQ(text, "Database not found");
    // A status whose text was shown (bit 0x8000) is never printed again; 0 is no failure.
    EXPECT_FALSE(CoreErrorTextShow(CORE_ERR_NO_SUCH_DB | CORE_STATUS_SHOWN, text, sizeof text));
    EXPECT_FALSE(CoreErrorTextShow(0, text, sizeof text));
    // A status without a text of its own still gives a readable line with its number.
    CoreErrorText(9999, text, sizeof text);
    EXPECT_STREQ(text, "Core status 9999");
    // One table: the scheduler's texts with their typos, the mail library's, status texts.
    CoreLoadString(nullptr, 13174, text, sizeof text);
    // The text is loaded as it is stored, with its %d not yet filled in.
    EXPECT_STREQ(text, "    Total erorrs: %d");
    CoreLoadString(nullptr, 13300, text, sizeof text);
    EXPECT_STREQ(text, "<Unspecified>");
    CoreLoadString(nullptr, 187, text, sizeof text);
    EXPECT_STREQ(text, "($Inbox)");
    // A missing text returns 0 and also clears the buffer, so the text loaded just before does not
    // remain in it.
    EXPECT_EQ(CoreLoadString(nullptr, 13999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace

namespace {

TEST(CoreText, ListsAreReadOnlyInsideTheirBlocks) {
    // A block too small for the list it begins: no entries, nothing read past it.
    for (uint32_t size : {0u, 1u, 3u}) {
        CoreHandle h = 0;
        ASSERT_EQ(CoreHandleAlloc(0, size, &h), 0);
        auto* b = static_cast<uint8_t*>(CoreHandleLock(h));
        // A stray value in the first byte would be read as part of a large count if the block's
        // size were not checked. The conditions keep these writes inside blocks of 0 and 1 bytes.
        if (size > 0) b[0] = 0xAD;
        if (size > 2) b[2] = 0x7F;
        // Both layouts are tried: with two bytes ahead of the count, and without.
        for (int prefixed : {0, 1}) {
            EXPECT_EQ(CoreListCount(b, prefixed), 0);
            EXPECT_EQ(CoreListSize(b, prefixed), 0);
            EXPECT_NE(CoreListGetEntry(b, prefixed, 0, nullptr, nullptr), 0);
        }
        CoreHandleFree(h);
    }
    // Lengths that run past the block's end.
    CoreHandle h = 0;
    // The count is 2 and the lengths are 1 and 9, each in two bytes, lowest first. The texts would
    // need 10 bytes after the first 6, but the block has only 2 left.
    const char bytes[] =
        "\x02\x00\x01\x00\x09\x00"
        "ab";
    ASSERT_EQ(CoreHandleAlloc(0, 8, &h), 0);
    std::memcpy(CoreHandleLock(h), bytes, 8);
    EXPECT_EQ(CoreListCount(CoreHandleLock(h), 0), 0);
    uint16_t size = 0;
    // Appending to such a list is refused, since the place of the new entry would be worked out
    // from the false lengths.
    EXPECT_EQ(CoreListAppend(h, 0, &size, 0, "x", 1), CORE_ERR_BAD_ARGUMENT);
    CoreHandleFree(h);
    // A whole list grows entry by entry, at the place asked for.
    void* locked = nullptr;
    ASSERT_EQ(CoreListCreate(0, 0, 1, &h, &locked, &size), 0);
    // An empty list of this layout is its two leading bytes and a count of two bytes.
    EXPECT_EQ(size, 4);
    // The fourth argument is the place: "a" goes in at 0 ahead of "bb", and 0xFFFF puts "ccc" at
    // the end.
    EXPECT_EQ(CoreListAppend(h, 1, &size, 0, "bb", 2), 0);
    EXPECT_EQ(CoreListAppend(h, 1, &size, 0, "a", 1), 0);
    EXPECT_EQ(CoreListAppend(h, 1, &size, 0xFFFF, "ccc", 3), 0);
    // Two leading bytes, two of count, three lengths of two bytes each, and 1 + 2 + 3 bytes of
    // text: 16.
    EXPECT_EQ(size, 2 + 2 + 6 + 6);
    // Fetched again, because the earlier pointer was taken before the list grew.
    const void* list = CoreHandleLock(h);
    EXPECT_EQ(std::string(static_cast<const char*>(list), size),
              std::string("\x01\x05\x03\x00\x01\x00\x02\x00\x03\x00"
                          "abbccc",
                          16));
    uint16_t index = 0;
    // The search ignores case and gives the entry's index, counted from 0.
    EXPECT_TRUE(CoreListFind(list, 1, "BB", 2, &index));
    EXPECT_EQ(index, 1);
    CoreHandleFree(h);
}

}  // namespace
