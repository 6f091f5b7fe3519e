// The character sets: the tables both filters carry, the reader's translation into the
// intermediate format and the writer's back into pairs.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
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

// Every pair a document can hold (the two bytes of an 0xF0 function) through the reader, and
// every byte of every page of the tables through the writer and back: no pair writes a broken
// stream, a pair's result says whether a character came out, and a page's byte and the pair it
// becomes stand for the same character.
TEST(Wp6Charsets, EveryPairAndEveryPageByteBothWays) {
    struct Out {
        int result;
        std::string bytes;
    };
    std::vector<Out> outs(256 * 256);
    testfilter::RunInside([&](int, char**) {
        ResetOutputBlocks();
        for (int set = 0; set < 256; ++set) {
            for (int number = 0; number < 256; ++number) {
                const int q = pvx::QueueNew(256);
                ASSERT_EQ(PushOutputBlock(q), 0);
                Out& o = outs[static_cast<size_t>(set * 256 + number)];
                o.result = Wp6CharToText(set, number);
                ASSERT_EQ(PopOutputBlock(q, nullptr), 0);
                for (int c; (c = pvx::QueueGet(q)) != -1;)
                    o.bytes += static_cast<char>(c);
                pvx::QueueFree(q);
            }
        }
    });
    const std::set<int> no_characters = {2, 9, 11, 13, 14};
    // Page bytes that stand for two characters of the tables: the writer takes the first pair
    // in its search order. The bullet of set 4 (number 0) keeps the middle dot, the Windows
    // bullet, the Macintosh degree sign and the Symbol font's bullet that callers have always
    // relied on; the overlay stroke of set 1 is the Windows hyphen; the Symbol font's mu
    // serves the micro sign (set 6) as well as the Greek letter (set 8).
    const std::set<std::pair<int, int>> shared_bytes = {{437, 250},  {850, 250}, {8591, 183},
                                                        {9999, 161}, {819, 149}, {9998, 183},
                                                        {819, 45},   {9998, 109}};
    for (int set = 0; set < 256; ++set) {
        for (int number = 0; number < 256; ++number) {
            const Out& o = outs[static_cast<size_t>(set * 256 + number)];
            pvxdump::Parsed parsed = pvxdump::ParseStream(o.bytes);
            pvxdump::CheckRecords(parsed);
            ASSERT_TRUE(parsed.problems.empty()) << set << "/" << number;
            std::string rendered;
            for (size_t i = 0; i < parsed.entries.size(); ++i)
                if (parsed.entries[i].depth == 0) streamtext::RenderEntry(parsed, i, rendered);
            const std::string pair =
                "<WpCharacter " + std::to_string(set) + "," + std::to_string(number) + ">";
            ASSERT_EQ(rendered.substr(0, pair.size()), pair);
            const CharsetRow* row = FindCharsetRow(set, number);
            int expected = -1;
            if (set == 0) expected = number >= 32 && number <= 127 ? 0 : -1;
            if (set == 12 || set >= 15) expected = 0;
            if (row != nullptr) expected = 0;
            if (no_characters.count(set) != 0) expected = -1;
            ASSERT_EQ(o.result, expected) << set << "/" << number;
            // A character follows the pair exactly when the result says so (sets from 15 on
            // are passed over with result 0 and nothing behind the pair).
            const bool follows = rendered.size() > pair.size();
            ASSERT_EQ(follows, o.result == 0 && set < 15) << set << "/" << number << rendered;
            if (row == nullptr) continue;
            // The first page holding the pair's character; a byte below a blank is a control
            // character.
            int column = 0;
            while (row->codes[column] == -1)
                ++column;
            if (row->codes[column] < 32) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X", row->codes[column]);
                EXPECT_EQ(rendered, pair + "<ControlCharacter " + hex + ">");
            }
            // Each page's byte of the pair goes back to a pair of the same character.
            for (int k = 0; k < kCodePageColumns; ++k) {
                const int value = row->codes[k];
                if (value == -1) continue;
                int s = -1;
                int n = -1;
                ASSERT_EQ(TextCharToWp6(kCodePageList[k], value, &s, &n), 0);
                if (s == 0) {
                    EXPECT_EQ(n, value);
                    continue;
                }
                const CharsetRow* back = FindCharsetRow(s, n);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(back->codes[k], value);
                if (shared_bytes.count({kCodePageList[k], value}) != 0) continue;
                EXPECT_EQ(back->unicode, row->unicode)
                    << set << "/" << number << " page " << kCodePageList[k] << " byte " << value
                    << " comes back as " << s << "/" << n;
            }
        }
    }
    // Every byte of every page: the pair found holds the byte in the page's column, comes
    // first in the search order (sets 1, 3, 4, ... 10, rows in order), and reads as a
    // character; no pair is found only where no row holds the byte.
    const int order[] = {1, 3, 4, 5, 6, 7, 8, 10};
    for (int k = 0; k < kCodePageColumns; ++k) {
        const int page = kCodePageList[k];
        for (int c = 0; c < 256; ++c) {
            const CharsetRow* first = nullptr;
            int first_set = 0;
            for (int s : order) {
                for (const CharsetTable& t : CharsetTables()) {
                    if (t.set != s) continue;
                    for (int i = 0; i < t.count && first == nullptr; ++i) {
                        if (t.rows[i].codes[k] == c) {
                            first = &t.rows[i];
                            first_set = s;
                        }
                    }
                }
                if (first != nullptr) break;
            }
            int set = -7;
            int number = -7;
            const int result = TextCharToWp6(page, c, &set, &number);
            if (page == 437 && c >= 32 && c <= 126) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(set, 0);
                EXPECT_EQ(number, c);
                continue;
            }
            if (first == nullptr) {
                EXPECT_EQ(result, -1) << page << "/" << c;
                EXPECT_EQ(set, -7);
                continue;
            }
            ASSERT_EQ(result, 0) << page << "/" << c;
            EXPECT_EQ(set, first_set) << page << "/" << c;
            EXPECT_EQ(number, first->number) << page << "/" << c;
            EXPECT_EQ(outs[static_cast<size_t>(set * 256 + number)].result, 0);
        }
    }
}

}  // namespace
