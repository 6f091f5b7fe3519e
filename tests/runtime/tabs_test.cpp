// Tab stops: the TabStopTable and TabStopScale records written and read back, and the
// character widths of the fallback tables.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "stream_fixture.h"
#include "tabs_internal.h"
#include "test_filter.h"

namespace {

using layoutfixture::Hex;
using layoutfixture::HexBytes;
using layoutfixture::Join;
using layoutfixture::Rec;
using streamfixture::WithStreams;
namespace codes = pvx::codes;

// One stop as a test states it. The position is in twips or in columns, depending on the mode
// given to Load with it, and a leader of 0 means none.
struct Stop {
    int32_t position;
    char kind;
    uint8_t leader;
};

// Assigns a fresh table first, so that no kind or leader of an earlier test remains behind the new
// count. The list must fit the table's arrays; the longest one used has 41 stops.
void Load(int twips, const std::vector<Stop>& stops) {
    pvx::TabTable& t = pvx::Tabs();
    t = pvx::TabTable{};
    t.twips = twips;
    t.count = static_cast<int32_t>(stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        t.positions[i] = stops[i].position;
        t.kinds[i] = stops[i].kind;
        t.leaders[i] = stops[i].leader;
    }
}

std::vector<std::string> Zeros(int n) {
    return std::vector<std::string>(static_cast<size_t>(n), "00");
}

// Emits the table as loaded: every run starts with an empty table, so it is put back inside.
std::string Emitted(int32_t offset) {
    const pvx::TabTable loaded = pvx::Tabs();
    return WithStreams("",
                       [&] {
                           pvx::Tabs() = loaded;
                           pvx::EmitTabStops(offset);
                       })
        .written;
}

// The parameters of one record as text, split at US.
std::vector<std::string> ParamsOf(const std::string& record) {
    // Skips the five bytes in front of the first parameter. A parameter is added only when its US
    // is met, so an empty one is kept, while bytes after the last US are dropped.
    std::vector<std::string> params;
    std::string current;
    for (size_t i = 5; i < record.size() && record[i] != '\x1E'; ++i) {
        if (record[i] == '\x1F') {
            params.push_back(current);
            current.clear();
        } else {
            current += record[i];
        }
    }
    return params;
}

TEST(TabStopTable, TwipsModeWritesColumnsKindsLeadersAndTheExactList) {
    Load(1, {{720, 'L', 0}, {2880, 'L', 0}, {4320, 'L', 0}});
    // With 144 twips to a column, 2880 twips is column 20. Column c is bit 0x80 >> (c % 8) of byte
    // c / 8, so column 20 is 0x80 >> 4 = 0x08 in byte 2.
    std::vector<uint8_t> bitmap(32, 0);
    bitmap[0] = 0x04;  // column 5
    bitmap[2] = 0x08;  // column 20
    bitmap[3] = 0x02;  // column 30
    // The groups are found by their place: 32 bitmap bytes, 20 bytes of kinds, 40 leaders, then
    // the count and the positions in decimal. The leaders are written although all are 0, because
    // the exact list stands behind them.
    EXPECT_EQ(Emitted(0),
              Rec(codes::TabStopTable,
                  Join({HexBytes(bitmap), Zeros(20), Zeros(40), {"3", "720", "2880", "4320"}})));
}

TEST(TabStopTable, ColumnModeWritesKindNibblesAndNoLeaderGroupWithoutLeaders) {
    Load(0, {{5, 'L', 0}, {20, 'R', 0}, {30, 'D', 0}});
    std::vector<uint8_t> bitmap(32, 0);
    bitmap[0] = 0x04;
    bitmap[2] = 0x08;
    bitmap[3] = 0x02;
    // Each byte holds the kinds of two stops, the first in the high nibble. L is 0, R is 2 and D
    // is 3, so stops 0 and 1 give 0x02 and stop 2 gives 0x30.
    std::vector<uint8_t> kinds(20, 0);
    kinds[0] = 0x02;
    kinds[1] = 0x30;
    EXPECT_EQ(Emitted(0), Rec(codes::TabStopTable, Join({HexBytes(bitmap), HexBytes(kinds)})));
}

TEST(TabStopTable, KindsAndLeadersCoverTheFirstFortyAndTheExactListAll) {
    std::vector<Stop> stops;
    stops.reserve(41);
    for (int i = 0; i < 41; ++i)
        stops.push_back({i * 1000, i % 2 ? 'C' : 'V', 0});
    // Stop 0 is the first one the leader group describes, and stop 40 the first it has no room
    // for.
    stops[0].leader = '-';
    stops[40].leader = '.';
    Load(1, stops);
    std::vector<std::string> p = ParamsOf(Emitted(0));
    ASSERT_EQ(p.size(), 32u + 20u + 40u + 1u + 41u);
    int bits = 0;
    // The stops are 1000 twips apart, more than a column, so no two share a bit and the bits count
    // the stops: 0 to 36.
    for (int i = 0; i < 32; ++i)
        bits += __builtin_popcount(std::stoi(p[i], nullptr, 16));
    EXPECT_EQ(bits, 37);     // 36000 twips is column 250; 37000 is past 255
    EXPECT_EQ(p[32], "81");  // V then C
    EXPECT_EQ(p[51], "81");
    EXPECT_EQ(p[52], Hex('-'));
    for (int i = 53; i < 92; ++i)
        EXPECT_EQ(p[i], "00") << i;  // entry 40 is not described
    EXPECT_EQ(p[92], "41");
    EXPECT_EQ(p[93 + 40], "40000");
}

TEST(TabStopTable, LeaderEntriesPastTheCountAreWrittenAsNone) {
    Load(0, {{5, 'L', '.'}, {20, 'L', 0}});
    pvx::Tabs().leaders[10] = '_';  // left from an earlier use
    std::vector<std::string> p = ParamsOf(Emitted(0));
    // The leader of stop 0 brings in the whole leader group, and column mode ends the record
    // there, without an exact list.
    ASSERT_EQ(p.size(), 32u + 20u + 40u);
    EXPECT_EQ(p[52], Hex('.'));
    for (int i = 53; i < 92; ++i)
        EXPECT_EQ(p[i], "00") << i;
}

TEST(TabStopTable, TheOffsetMovesEveryStopAndNegativeSumsStayOutOfTheBitmap) {
    Load(1, {{-500, 'L', 0}, {576, 'L', 0}});
    std::vector<std::string> p = ParamsOf(Emitted(144));
    EXPECT_EQ(p[0], "04");  // 720 twips, column 5; -356 is left out
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(p[i], "00");
    // The stop left out of the bitmap still counts in the exact list, where it is 65536 - 356 =
    // 65180.
    EXPECT_EQ(p[92], "2");
    EXPECT_EQ(p[93], "65180");  // -356 travels as its low 16 bits
    EXPECT_EQ(p[94], "720");
}

// Emits the table, then reads the record back into a cleared table.
pvx::TabTable RoundTrip(int twips_reader) {
    // This has to come first: it copies the loaded table, which the run below clears.
    std::string record = Emitted(0);
    pvx::TabTable read;
    auto rest = WithStreams(record + "after", [&] {
                    pvx::Tabs() = pvx::TabTable{};
                    // Clearing the table also cleared its mode. The reader's mode may differ from
                    // the one the record was written in.
                    pvx::Tabs().twips = twips_reader;
                    EXPECT_EQ(pvx::CodeRead(), codes::TabStopTable);
                    EXPECT_EQ(pvx::ReadTabStopCodes(codes::TabStopTable), 0);
                    read = pvx::Tabs();
                }).rest;
    // The text behind the record shows that the reader took all of the record and nothing more.
    EXPECT_EQ(rest, "after");
    return read;
}

// L and N are not told apart after reading: both come back as N, while the other four kinds keep
// their letter.
char ReadBackKind(char kind) {
    return kind == 'C' || kind == 'R' || kind == 'D' || kind == 'V' ? kind : 'N';
}

TEST(TabStopTable, RandomTablesReadBackAsWritten) {
    std::mt19937 rng(1151);
    const char kinds[] = {'L', 'C', 'R', 'D', 'V', 'N'};
    for (int round = 0; round < 60; ++round) {
        std::vector<Stop> stops;
        int32_t position = static_cast<int32_t>(rng() % 300);
        // Up to 40 stops, the most for which the record holds kinds and leaders; 0 tries the empty
        // table.
        int n = static_cast<int>(rng() % 41);
        for (int i = 0; i < n; ++i) {
            uint8_t leader = rng() % 3 == 0 ? static_cast<uint8_t>("._-="[rng() % 4]) : 0;
            stops.push_back({position, kinds[rng() % 6], leader});
            // Steps of at least 144 twips give every stop a column of its own. The last position
            // is at most 299 + 39 * 1543 = 60476, which fits in the 16 bits a position has in the
            // record.
            position += 144 + static_cast<int32_t>(rng() % 1400);
        }
        Load(1, stops);
        pvx::TabTable read = RoundTrip(1);
        ASSERT_EQ(read.count, n) << "round " << round;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(read.positions[i], stops[i].position) << round << "/" << i;
            EXPECT_EQ(read.kinds[i], ReadBackKind(stops[i].kind)) << round << "/" << i;
            EXPECT_EQ(read.leaders[i], stops[i].leader) << round << "/" << i;
        }
    }
}

TEST(TabStopTable, StopsMissingFromTheBitmapKeepTheirKinds) {
    // Left of the margin and past column 255: only the exact list has them.
    Load(1, {{-300, 'R', 0}, {1440, 'C', 0}, {40000, 'D', 0}});
    pvx::TabTable read = RoundTrip(1);
    ASSERT_EQ(read.count, 3);
    // The reader does not turn 65536 - 300 back into a negative number.
    EXPECT_EQ(read.positions[0], 65236);
    // Only 1440 twips, column 10, has a bit. Kinds handed out by bitmap order would give that stop
    // the R of the first one; they go by the place in the exact list.
    EXPECT_EQ(std::string(read.kinds, 3), "RCD");
}

TEST(TabStopTable, WithoutTheExactListColumnsBecomeTwips) {
    Load(0, {{5, 'L', 0}, {20, 'R', '.'}});
    pvx::TabTable read = RoundTrip(1);
    ASSERT_EQ(read.count, 2);
    EXPECT_EQ(read.positions[0], 5 * 144);
    EXPECT_EQ(read.positions[1], 20 * 144);
    EXPECT_EQ(read.kinds[1], 'R');
    EXPECT_EQ(read.leaders[1], '.');
    // Loaded again because the round trip replaced the table. This time the reader is in column
    // mode too and keeps the 20 as it is.
    Load(0, {{5, 'L', 0}, {20, 'R', '.'}});
    read = RoundTrip(0);
    EXPECT_EQ(read.positions[1], 20);
}

TEST(TabStopTable, ReadersStopAtTheTableAndAtMissingValues) {
    // A full bitmap has 256 bits, but the count ends at 249. FF 80 gives 8 + 1 = 9 stops, and the
    // missing bytes add none. A count of 99999 yields just the two positions that follow it. The
    // alternate form has 20 parameters in front of its bitmap, so their FF bytes set no stops and
    // 80 01 gives 2.
    struct Case {
        const char* name;
        std::string record;
        int twips;
        int count;
    } cases[] = {
        {"every column set", Rec(codes::TabStopTable, std::vector<std::string>(32, "FF")), 0, 249},
        {"bitmap cut short", Rec(codes::TabStopTable, {"FF", "80"}), 1, 9},
        {"count past the table",
         Rec(codes::TabStopTable, Join({Zeros(32), Zeros(20), Zeros(40), {"99999", "1", "2"}})), 1,
         2},
        {"empty record", Rec(codes::TabStopTable), 1, 0},
        {"alternate form",
         Rec(codes::TabStopTableAlt, Join({std::vector<std::string>(20, "FF"), {"80", "01"}})), 0,
         2},
    };
    for (const Case& c : cases) {
        int count = -1;
        auto rest = WithStreams(c.record + "x", [&] {
                        pvx::Tabs() = pvx::TabTable{};
                        pvx::Tabs().twips = c.twips;
                        int code = pvx::CodeRead();
                        pvx::ReadTabStopCodes(code);
                        count = pvx::Tabs().count;
                    }).rest;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(rest, "x") << c.name;
    }
}

TEST(TabStopTable, FollowingTabRecordsAreReadTooAndTheKindListMarksDecimalStops) {
    // The alternate table's C0 gives two stops, the table after it replaces them with three, and
    // the kind list then applies to those three.
    const std::string input =
        Rec(codes::TabStopTableAlt, Join({Zeros(20), {"C0"}})) +
        Rec(codes::TabStopTable, Join({{"70"}, Zeros(31)})) +  // columns 1, 2, 3
        Rec(pvx::CodePack("TBT"), {"3", "00", "10", "16"}) + Rec(codes::HardReturn);
    pvx::TabTable read;
    auto rest = WithStreams(input, [&] {
                    pvx::Tabs() = pvx::TabTable{};
                    pvx::ReadTabStopCodes(pvx::CodeRead());
                    read = pvx::Tabs();
                }).rest;
    // The reader goes on until it meets a record that is no tab record, and leaves that one in the
    // input whole.
    EXPECT_EQ(rest, Rec(codes::HardReturn));
    ASSERT_EQ(read.count, 3);
    EXPECT_EQ(read.positions[0], 1);
    // The last entry, 16, is hex for 22 and so no decimal stop. Read as decimal numbers, the list
    // would give NND.
    EXPECT_EQ(std::string(read.kinds, 3), "NDN");  // hex 10 is the 16 of a decimal stop
}

// --- TabStopScale -----------------------------------------------------------------------

std::string Ruler(int kind, std::vector<int32_t> positions, const char* kinds,
                  const uint8_t* leaders, pvx::CharWriterFn writer = nullptr) {
    return WithStreams(
               "",
               [&] {
                   int n = static_cast<int>(positions.size());
                   EXPECT_EQ(pvx::EmitRuler(kind, n, positions.data(), kinds, leaders, writer), n);
               })
        .written;
}

// Changes no letter case: it writes a star for a dot and passes other bytes on, so a star in the
// output shows that a leader went through the caller's writer.
int UpperWriter(int byte) {
    return pvx::OutByte(byte == '.' ? '*' : byte);
}

TEST(TabStopScale, GroupsAppearOnlyWhenTheyCarrySomething) {
    const uint8_t none[3] = {0, 0, 0};
    const uint8_t one[3] = {0, '.', 0};
    // 0x1E is the byte that ends a record, so written as it is it would cut the record short. It
    // and 200 become dots, and x stays.
    const uint8_t odd[3] = {0x1E, 200, 'x'};
    // The groups are the ruler's kind, the count, the positions, the stop kinds and the leaders. A
    // position of -5 is written as 0. Leaders need the kinds in front of them, so missing kinds
    // are filled in as L, and so is a zero byte among them. A stop without a leader gets an empty
    // parameter.
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    } cases[] = {
        {"all left, no leaders", Ruler(0, {720, 1440, 2160}, "LLL", none),
         Rec(codes::TabStopScale, {"00", "3", "720", "1440", "2160"})},
        {"kinds", Ruler(1, {720, -5}, "RN", nullptr),
         Rec(codes::TabStopScale, {"01", "2", "720", "0", "R", "N"})},
        {"a leader brings the kind group", Ruler(0, {1, 2, 3}, nullptr, one),
         Rec(codes::TabStopScale, {"00", "3", "1", "2", "3", "L", "L", "L", "", ".", ""})},
        {"unprintable leaders", Ruler(0, {1, 2, 3}, "L\0L", odd),
         Rec(codes::TabStopScale, {"00", "3", "1", "2", "3", "L", "L", "L", ".", ".", "x"})},
        {"the caller's writer", Ruler(0, {1, 2, 3}, "LCL", one, UpperWriter),
         Rec(codes::TabStopScale, {"00", "3", "1", "2", "3", "L", "C", "L", "", "*", ""})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    // A count of 4 without positions gives the result 0 and no record.
    EXPECT_EQ(WithStreams(
                  "", [] { EXPECT_EQ(pvx::EmitRuler(0, 4, nullptr, "LLLL", nullptr, nullptr), 0); })
                  .written,
              "");
}

TEST(TabStopScale, ReadsBackWhatWasWrittenAndTakesTheTableBehindIt) {
    const uint8_t leaders[3] = {0, '.', '-'};
    // The 52 zeros are a bitmap and kinds with no stop set. The ruler's reader takes this table as
    // well, yet the ruler's three stops stay as they were.
    std::string input =
        Ruler(1, {720, 1440, 2160}, "LCD", leaders) + Rec(codes::TabStopTable, Zeros(52)) + "text";
    int kind = -1, count = -1;
    int32_t positions[8] = {};
    char kinds[8] = {};
    uint8_t read_leaders[8] = {};
    auto rest =
        WithStreams(input, [&] {
            EXPECT_EQ(pvx::CodeRead(), codes::TabStopScale);
            EXPECT_EQ(pvx::ReadRulerCode(&kind, &count, positions, kinds, read_leaders, nullptr, 8),
                      3);
        }).rest;
    EXPECT_EQ(rest, "text");
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(positions[2], 2160);
    EXPECT_EQ(std::string(kinds, 3), "LCD");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read_leaders), 3), std::string("\0.-", 3));
}

TEST(TabStopScale, NoMoreThanTheCapacityIsStoredWhateverTheCountSays) {
    // With room for 4, the reader still has to pass all 300 positions to reach the kinds and all
    // 300 kinds to reach the leaders. The R at 2 and the dot at 1 show that it did.
    std::vector<std::string> params = {"00", "300"};
    for (int i = 0; i < 300; ++i)
        params.push_back(std::to_string(i * 10));
    for (int i = 0; i < 300; ++i)
        params.push_back(i == 2 ? "R" : "N");
    for (int i = 0; i < 300; ++i)
        params.push_back(i == 1 ? "." : "");
    struct Case {
        const char* name;
        std::string record;
        int capacity;
        int stored;
    } cases[] = {
        {"count above the capacity", Rec(codes::TabStopScale, params), 4, 4},
        {"count above what follows", Rec(codes::TabStopScale, {"00", "65535", "5", "9"}), 10, 2},
        {"no positions", Rec(codes::TabStopScale, {"00"}), 10, 0},
        {"no room", Rec(codes::TabStopScale, params), 0, 0},
    };
    for (const Case& c : cases) {
        // The one extra entry holds a marker, and keeps the arrays from being empty when the
        // capacity is 0.
        std::vector<int32_t> positions(static_cast<size_t>(c.capacity) + 1, -7);
        std::vector<char> kinds(positions.size(), '?');
        std::vector<uint8_t> leaders(positions.size(), 0xEE);
        int count = -1;
        auto rest =
            WithStreams(c.record + Rec(codes::HardReturn), [&] {
                pvx::CodeRead();
                EXPECT_EQ(pvx::ReadRulerCode(nullptr, &count, positions.data(), kinds.data(),
                                             leaders.data(), nullptr, c.capacity),
                          c.stored)
                    << c.name;
            }).rest;
        // The count reported is what was stored, not what the record claims: 65535 with two
        // positions behind it gives 2.
        EXPECT_EQ(count, c.stored) << c.name;
        EXPECT_EQ(rest, Rec(codes::HardReturn)) << c.name;
        // The entry past the capacity is never touched.
        EXPECT_EQ(positions[static_cast<size_t>(c.capacity)], -7) << c.name;
        EXPECT_EQ(kinds[static_cast<size_t>(c.capacity)], '?') << c.name;
        EXPECT_EQ(leaders[static_cast<size_t>(c.capacity)], 0xEE) << c.name;
        if (c.stored == 4) {
            EXPECT_EQ(positions[3], 30);
            // An N in a ruler comes back as L, unlike in a tab table, where L comes back as N.
            EXPECT_EQ(std::string(kinds.data(), 4), "LLRL");
            EXPECT_EQ(leaders[1], '.');
        }
    }
}

// --- Character widths ---------------------------------------------------------------------

TEST(CharWidths, FallbackFamiliesByFaceName) {
    // The proportional widths are a table entry times 3 * size * 20 / 5, divided by 144 and cut to
    // a whole number. Code 0 in Times has the entry 190, so size 10 gives 190 * 120 / 144 = 158.
    struct Case {
        const char* face;
        int size;
        int code;
        int32_t width;
    } cases[] = {
        {"Courier New", 10, 'i', 120}, {"Courier New", 10, 'W', 120},
        {"COURIER", 12, ' ', 144},     {"MS LineDraw", 10, 0xB3, 120},
        {"Times", 10, ' ', 50},        {"Times New Roman", 10, 'M', 150},
        {"Arial", 10, ' ', 37},        {"Helvetica", 10, 'a', 100},
        {"Swiss 721", 20, 'W', 325},   {"", 10, 'w', 137},
        {"Times", 10, 0, 158},         {"Arial", 10, 255, 87},
    };
    // The selection outlasts a test, so it is cleared here to reach the state with no font.
    pvx::detail::ResetWidthSelection();
    EXPECT_EQ(pvx::CharWidth('x'), 120);  // nothing selected
    for (const Case& c : cases) {
        EXPECT_EQ(pvx::FontWidthsSelect(c.face, c.size, 0), 0);
        EXPECT_EQ(pvx::CharWidth(c.code), c.width) << c.face << " " << c.code;
    }
}

TEST(CharWidths, StringWidthSumsTheBytes) {
    pvx::detail::ResetWidthSelection();
    EXPECT_EQ(pvx::StringWidth("abc"), 3 * 120);  // nothing selected: a column each
    pvx::FontWidthsSelect("Times", 10, 0);
    EXPECT_EQ(pvx::StringWidth("i i"), 37 + 50 + 37);
    // The byte counts as unsigned: 0xFF is code 255, not -1.
    EXPECT_EQ(pvx::StringWidth("\xFF", 1), 87);
    EXPECT_EQ(pvx::StringWidth(nullptr), 0);
}

TEST(CharWidths, SixteenFontsInTurnStillGiveTheFontAskedFor) {
    // Courier sizes make every width tell its size: 3 * 20 * size / 5.
    for (int round = 0; round < 3; ++round) {
        // Size and style change together, so these are 16 different fonts. The way down asks for
        // six of them again in another order, from 16 to 1 in steps of 3; a wrong font would show
        // as another multiple of 12.
        for (int size = 1; size <= 16; ++size) {
            pvx::FontWidthsSelect("Courier", size, size % 4);
            ASSERT_EQ(pvx::CharWidth('A'), 12 * size) << size;
        }
        for (int size = 16; size >= 1; size -= 3) {
            pvx::FontWidthsSelect("Courier", size, size % 4);
            ASSERT_EQ(pvx::CharWidth('A'), 12 * size) << size;
        }
    }
    // Style is part of the key, face comparison exact.
    pvx::FontWidthsSelect("Courier", 10, pvx::kFontBold);
    pvx::FontWidthsSelect("courier", 20, 0);
    EXPECT_EQ(pvx::CharWidth('A'), 240);
    pvx::FontWidthsSelect("Courier", 10, pvx::kFontBold);
    EXPECT_EQ(pvx::CharWidth('A'), 120);
}

TEST(CharWidths, SizesOutsideThePointRangeAreClamped) {
    pvx::FontWidthsSelect("Courier", -5, 0);
    EXPECT_EQ(pvx::CharWidth('A'), 0);
    // The size is held at 32767. With 1 << 30 itself, 3 * size * 20 would not fit in 32 bits; with
    // the limit the width is 190 * 393204 / 144 = 518810.
    pvx::FontWidthsSelect("Times", 1 << 30, 0);
    EXPECT_EQ(pvx::CharWidth(0), 190 * (3 * 32767 * 20 / 5) / 144);
}

}  // namespace
