// Writing the tab records: TabStopTable from the shared table, TabStopScale from arrays.
#include <algorithm>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"

namespace pvx {

namespace {

constexpr int kBitmapBytes = 32;  // columns 0-255
constexpr int kKindBytes = 20;    // two kinds a byte
constexpr int kDescribedStops = 40;
constexpr int64_t kTwipsPerColumn = 144;

// The four-bit kind of TabStopTable; left stops, and those without a kind, are 0.
int KindNibble(char kind) {
    switch (kind) {
        case 'C':
            return 1;
        case 'R':
            return 2;
        case 'D':
            return 3;
        case 'V':
            return 8;
        default:
            return 0;
    }
}

// A kind letter of the ruler. A frame byte here would end the record early, so anything
// below a blank (0 included) goes out as a left stop.
int RulerKind(char kind) {
    auto c = static_cast<uint8_t>(kind);
    return c < 0x20 ? 'L' : c;
}

}  // namespace

int EmitTabStops(int32_t offset) {
    const TabTable& t = Tabs();
    const int count = std::clamp<int32_t>(t.count, 0, kTabStopsMax);
    const int described = std::min(count, kDescribedStops);

    uint8_t bitmap[kBitmapBytes] = {};
    for (int i = 0; i < count; ++i) {
        int64_t sum = int64_t{t.positions[i]} + offset;
        if (sum < 0) continue;
        int64_t column = t.twips != 0 ? (sum + kTwipsPerColumn / 2) / kTwipsPerColumn : sum;
        if (column > 255) continue;
        bitmap[column >> 3] |= static_cast<uint8_t>(128 >> (column & 7));
    }
    uint8_t kinds[kKindBytes] = {};
    for (int i = 0; i < described; ++i) {
        int nibble = KindNibble(t.kinds[i]);
        kinds[i >> 1] |= static_cast<uint8_t>((i & 1) != 0 ? nibble : nibble << 4);
    }
    const bool leaders = FindNotChar(t.leaders, 0, described) >= 0;

    CodeBegin(codes::TabStopTable);
    for (uint8_t b : bitmap)
        ParamHexByte(b, 1);
    for (uint8_t b : kinds)
        ParamHexByte(b, 1);
    if (leaders || t.twips != 0) {
        // Entries past the count are not stops: whatever a former use left there stays out.
        for (int i = 0; i < kDescribedStops; ++i)
            ParamHexByte(leaders && i < count ? t.leaders[i] : 0, 1);
    }
    if (t.twips != 0) {
        ParamDecWord(count);
        for (int i = 0; i < count; ++i) {
            ParamDecWord(static_cast<int>(int64_t{t.positions[i]} + offset));
        }
    }
    CodeEnd();
    return 0;
}

int EmitRuler(int kind, int count, const int32_t* positions, const char* kinds,
              const uint8_t* leaders, CharWriterFn writer) {
    if (positions == nullptr) return 0;
    const int n = std::max(count, 0);
    const bool with_kinds = kinds != nullptr && FindNotChar(kinds, 'L', n) >= 0;
    const bool with_leaders = leaders != nullptr && FindNotChar(leaders, 0, n) >= 0;

    CodeBegin(codes::TabStopScale);
    ParamHexByte(kind, 1);
    ParamDecWord(n);
    for (int i = 0; i < n; ++i)
        ParamDecWord(std::max(positions[i], 0));
    // The leader group stands fifth, so a ruler with leaders always has its kind group.
    if (with_kinds || with_leaders) {
        for (int i = 0; i < n; ++i) {
            OutByte(with_kinds ? RulerKind(kinds[i]) : 'L');
            OutByte(kUs);
        }
    }
    if (with_leaders) {
        for (int i = 0; i < n; ++i) {
            int leader = leaders[i];
            if (leader != 0) {
                if (writer != nullptr)
                    writer(leader);
                else
                    OutByte(leader >= 32 && leader <= 127 ? leader : '.');
            }
            OutByte(kUs);
        }
    }
    CodeEnd();
    return n;
}

}  // namespace pvx
