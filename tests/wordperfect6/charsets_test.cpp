// The character sets: the tables both filters carry, the reader's translation into the
// intermediate format and the writer's back into pairs.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "shared/output_blocks.h"
#include "shared/wp6_charsets.h"
#include "stream_check.h"
#include "stream_render.h"
#include "test_filter.h"

namespace {

using namespace pvx::wp6;

struct Written {
    int result = -2;
    std::string rendered;
    std::vector<std::string> problems;
};

// What Wp6CharToText writes for a pair, rendered, with its result.
Written CharToText(int set, int number) {
    Written w;
    std::string bytes;
    testfilter::RunInside([&](int, char**) {
        ResetOutputBlocks();
        int q = pvx::QueueNew(256);
        ASSERT_EQ(PushOutputBlock(q), 0);
        w.result = Wp6CharToText(set, number);
        ASSERT_EQ(PopOutputBlock(q, nullptr), 0);
        for (int c; (c = pvx::QueueGet(q)) != -1;)
            bytes += static_cast<char>(c);
    });
    pvxdump::Parsed parsed = pvxdump::ParseStream(bytes);
    pvxdump::CheckRecords(parsed);
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        if (parsed.entries[i].depth == 0) streamtext::RenderEntry(parsed, i, w.rendered);
    }
    for (const auto& p : parsed.problems)
        w.problems.push_back(p.message);
    return w;
}

TEST(Wp6CharToText, WritesThePairThenTheCharacter) {
    struct Case {
        int set, number;
        int result;
        std::string rendered;
    } cases[] = {
        // The PC page comes first: the sharp s as its extended character.
        {1, 23, 0, "<WpCharacter 1,23><ExtendedCharacter E1>"},
        // Only the Symbol font has small gamma: a Symbol character and its PC fallback.
        {8, 7, 0, "<WpCharacter 8,7><CodePageCharacter 9998,67>_"},
        // The pilcrow is a screen glyph of the PC page, below a blank: a control character.
        {4, 5, 0, "<WpCharacter 4,5><ControlCharacter 14>"},
        // The overlay stroke stands as the Windows hyphen.
        {1, 4, 0, "<WpCharacter 1,4><CodePageCharacter 819,2D>-"},
        {0, 65, 0, "<WpCharacter 0,65>A"},
        {0, 200, -1, "<WpCharacter 0,200>"},
        {0, 31, -1, "<WpCharacter 0,31>"},
        {12, 5, 0, "<WpCharacter 12,5><ControlCharacter 05>"},
        {12, 66, 0, "<WpCharacter 12,66>B"},
        {12, 233, 0, "<WpCharacter 12,233><CodePageCharacter 819,E9><ExtendedCharacter 82>"},
        {2, 1, -1, "<WpCharacter 2,1>"},
        {9, 1, -1, "<WpCharacter 9,1>"},
        {14, 1, -1, "<WpCharacter 14,1>"},
        {20, 7, 0, "<WpCharacter 20,7>"},
        // A number no row of the set holds.
        {3, 200, -1, "<WpCharacter 3,200>"},
        // Cyrillic goes out in code page 866, which the runtime cannot translate.
        {10, 2, 0, "<WpCharacter 10,2><CodePageCharacter 866,B1>_"},
    };
    for (const Case& c : cases) {
        Written w = CharToText(c.set, c.number);
        EXPECT_EQ(w.result, c.result) << c.set << "/" << c.number;
        EXPECT_EQ(w.rendered, c.rendered) << c.set << "/" << c.number;
        EXPECT_TRUE(w.problems.empty()) << c.set << "/" << c.number << ": " << w.problems[0];
    }
}

TEST(TextCharToWp6, FindsThePairInThePagesColumn) {
    struct Case {
        int page, c;
        int result, set, number;
    } cases[] = {
        {437, 65, 0, 0, 65},    // ASCII of the PC page is set 0
        {437, 126, 0, 0, 126},  //
        {819, 45, 0, 1, 4},     // outside the PC page ASCII goes through the tables
        {437, 225, 0, 1, 23},   // the sharp s
        {819, 223, 0, 1, 23},   //
        {866, 177, 0, 10, 2},   // Cyrillic capital be
        {9998, 103, 0, 8, 7},   // Symbol gamma
        {1250, 65, -1, -7, -7}, {437, 0xFF, -1, -7, -7},  // no row holds it
    };
    for (const Case& c : cases) {
        int set = -7;
        int number = -7;
        EXPECT_EQ(TextCharToWp6(c.page, c.c, &set, &number), c.result) << c.page << "/" << c.c;
        EXPECT_EQ(set, c.set) << c.page << "/" << c.c;
        EXPECT_EQ(number, c.number) << c.page << "/" << c.c;
    }
}

// The rows callers have always relied on keep their bytes exactly.
TEST(Wp6Charsets, FixedRowsStandAsTheyWere) {
    struct Case {
        int set, number;
        int16_t codes[kCodePageColumns];
    } cases[] = {
        {1, 23, {225, 223, 225, 167, 223, 223, -1, -1}},
        {3, 0, {176, -1, 176, -1, -1, -1, -1, -1}},
        {4, 0, {250, 149, 250, 161, 183, -1, 183, -1}},
        {4, 5, {20, 182, 244, 166, 182, -1, -1, -1}},
        {7, 0, {244, -1, -1, -1, -1, -1, 243, -1}},
        {8, 1, {224, -1, -1, -1, -1, -1, 97, -1}},
        {8, 7, {-1, -1, -1, -1, -1, -1, 103, -1}},
        {10, 2, {-1, -1, -1, -1, -1, -1, -1, 177}},
    };
    for (const Case& c : cases) {
        const CharsetRow* row = FindCharsetRow(c.set, c.number);
        ASSERT_NE(row, nullptr) << c.set << "/" << c.number;
        for (int i = 0; i < kCodePageColumns; ++i)
            EXPECT_EQ(row->codes[i], c.codes[i]) << c.set << "/" << c.number << " column " << i;
    }
    const CharsetRow* circle = FindCharsetRow(4, 37);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->codes[0], 9);  // the white circle's screen glyph in both PC pages
    EXPECT_EQ(circle->codes[2], 9);
}

// Each set's rows are its numbers within the set's range, ascending, every one with a byte in
// at least one page. The counts are printed beside those of the earlier tables, whose rows
// also held look-alikes (a Latin letter for a Cyrillic one) and left out characters the pages
// hold.
TEST(Wp6Charsets, RowsLieInTheirRangesAndCountsArePrinted) {
    struct Range {
        int set, last, earlier_rows;
        int earlier_columns[kCodePageColumns];
    } ranges[] = {
        {1, 239, 114, {44, 87, 80, 67, 68, 54, 0, 0}},
        {3, 55, 56, {56, 0, 36, 0, 0, 0, 0, 0}},
        {4, 78, 59, {34, 39, 28, 36, 23, 3, 7, 0}},
        {5, 221, 45, {38, 1, 36, 3, 1, 1, 8, 0}},
        {6, 240, 80, {46, 3, 2, 3, 1, 1, 55, 1}},
        {7, 128, 94, {81, 0, 0, 0, 0, 0, 23, 0}},
        {8, 215, 187, {90, 18, 17, 18, 14, 16, 169, 18}},
        {10, 209, 204, {74, 81, 82, 60, 78, 72, 5, 170}},
    };
    ASSERT_EQ(CharsetTables().size(), std::size(ranges));
    for (size_t t = 0; t < std::size(ranges); ++t) {
        const CharsetTable& table = CharsetTables()[t];
        const Range& r = ranges[t];
        ASSERT_EQ(table.set, r.set);
        int columns[kCodePageColumns] = {};
        for (int i = 0; i < table.count; ++i) {
            const CharsetRow& row = table.rows[i];
            EXPECT_GE(row.number, 0);
            EXPECT_LE(row.number, r.last) << "set " << r.set;
            if (i > 0) {
                EXPECT_LT(table.rows[i - 1].number, row.number) << "set " << r.set;
            }
            bool any = false;
            for (int k = 0; k < kCodePageColumns; ++k) {
                if (row.codes[k] != -1) {
                    any = true;
                    ++columns[k];
                }
            }
            EXPECT_TRUE(any) << "set " << r.set << " number " << row.number;
        }
        std::string ours;
        std::string earlier;
        for (int k = 0; k < kCodePageColumns; ++k) {
            ours += " " + std::to_string(columns[k]);
            earlier += " " + std::to_string(r.earlier_columns[k]);
        }
        std::printf("set %2d: %3d rows, columns%s (earlier tables: %3d rows, columns%s)\n", r.set,
                    table.count, ours.c_str(), r.earlier_rows, earlier.c_str());
    }
}

TEST(Wp6Charsets, DefaultCharactersAreAllInSetOne) {
    const int numbers[32] = {35, 34, 37, 36, 31, 30, 27, 33, 29, 77, 76, 39, 38, 45, 41, 40,
                             47, 43, 49, 57, 56, 81, 80, 83, 82, 63, 62, 71, 70, 67, 73, 23};
    for (int b = 0x01; b <= 0x20; ++b) {
        LowChar pair = LowCharOf(b);
        EXPECT_EQ(pair.set, 1);
        EXPECT_EQ(pair.number, numbers[b - 1]);
        LowChar code{};
        EXPECT_TRUE(CodeCharOf(b, &code));
        EXPECT_EQ(code.number, pair.number);
    }
    LowChar none{};
    EXPECT_FALSE(CodeCharOf(0x00, &none));
    EXPECT_FALSE(CodeCharOf(0x80, &none));
    EXPECT_FALSE(CodeCharOf(0x21, &none));
}

}  // namespace
