// Reading the tab records back: TabStopTable, TabStopTableAlt and TabKindList into the shared
// table, TabStopScale into the caller's arrays.
//
// Every count here comes from the stream: a missing parameter ends each loop, and no loop
// stores past the table or the caller's capacity.
#include <algorithm>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"

namespace pvx {

namespace {

// TabKindList has no row in the catalogue: only the tab readers know it.
constexpr int kTabKindList = CodePack("TBT");
static_assert(kTabKindList == 0x5054);

constexpr int kBitmapBytes = 32;
constexpr int kAltBitmapBytes = 20;
constexpr int kAltSkippedValues = 20;
constexpr int kKindBytes = 20;
constexpr int kDescribedStops = 40;
constexpr int kBitmapStopsMax = 249;
constexpr int kExactStopsMax = 255;
constexpr int kDecimalKind = 16;

char KindOfNibble(int nibble, char unchanged) {
    switch (nibble) {
        case 1:
            return 'C';
        case 2:
            return 'R';
        case 3:
            return 'D';
        case 8:
            return 'V';
        default:
            return unchanged;
    }
}

void ClearTable(TabTable& t) {
    t.count = 0;
    std::fill(std::begin(t.positions), std::end(t.positions), 0);
    std::fill(std::begin(t.kinds), std::end(t.kinds), 'N');
    std::fill(std::begin(t.leaders), std::end(t.leaders), uint8_t{0});
}

// The bitmap: each set bit, high bit first, is a stop at its column.
void ReadBitmap(TabTable& t, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        int value = ParamHexRead();
        if (value == -1) return;
        for (int bit = 0; bit < 8 && t.count < kBitmapStopsMax; ++bit) {
            if ((value & (128 >> bit)) != 0) t.positions[t.count++] = i * 8 + bit;
        }
    }
}

// The kind nibbles. They are taken for all 40 described stops, not just those the bitmap
// showed: stops left of the margin, past column 255 or sharing a column are missing from the
// bitmap, and the exact list that may follow brings them back in the writer's order.
void ReadKinds(TabTable& t) {
    for (int i = 0; i < kKindBytes; ++i) {
        int value = ParamHexRead();
        if (value == -1) return;
        t.kinds[2 * i] = KindOfNibble((value >> 4) & 0x0F, t.kinds[2 * i]);
        t.kinds[2 * i + 1] = KindOfNibble(value & 0x0F, t.kinds[2 * i + 1]);
    }
}

void ReadLeaders(TabTable& t) {
    for (int i = 0; i < kDescribedStops; ++i) {
        int value = ParamHexRead();
        if (value == -1) return;
        t.leaders[i] = static_cast<uint8_t>(value);
    }
}

void ReadExactPositions(TabTable& t) {
    int count = ParamDecRead();
    if (count == -1) {
        // Written without the list: the columns stand for tenths of an inch.
        for (int i = 0; i < t.count; ++i)
            t.positions[i] *= 144;
        return;
    }
    count = std::min(count, kExactStopsMax);
    for (int i = 0; i < count; ++i) {
        int position = ParamDecRead();
        if (position == -1) {
            count = i;
            break;
        }
        t.positions[i] = position;
    }
    t.count = count;
}

}  // namespace

int ParseTabStopCode(int code) {
    TabTable& t = Tabs();
    const bool alt = code == codes::TabStopTableAlt;
    if (alt) {
        for (int i = 0; i < kAltSkippedValues; ++i) {
            if (ParamHexRead() == -1) break;
        }
    }
    ClearTable(t);
    ReadBitmap(t, alt ? kAltBitmapBytes : kBitmapBytes);
    if (!alt) {
        // A group cut short leaves the later reads at the record's end, where they read as
        // missing: a short record in twips mode still has its columns turned into twips.
        ReadKinds(t);
        ReadLeaders(t);
        if (t.twips != 0) ReadExactPositions(t);
    }
    CodeSkip();
    return 0;
}

int ParseTabKindCode() {
    TabTable& t = Tabs();
    int count = std::min(ParamDecRead(), kBitmapStopsMax);
    for (int i = 0; i < count; ++i) {
        int value = ParamHexRead();
        if (value == -1) break;
        if (value == kDecimalKind) t.kinds[i] = 'D';
    }
    CodeSkip();
    return 0;
}

int ReadTabStopCodes(int code) {
    for (;;) {
        if (code == kTabKindList)
            ParseTabKindCode();
        else
            ParseTabStopCode(code);
        code = -1;
        for (int next : {kTabKindList, codes::TabStopTableAlt, codes::TabStopTable}) {
            if (CodeIs(next) == 0) code = next;
        }
        if (code == -1) return 0;
        for (int i = 0; i < 5; ++i)
            InByte();  // ESC, GS and the letters
    }
}

int ReadRulerCode(int* kind, int* count, int32_t* positions, char* kinds, uint8_t* leaders,
                  LeaderReaderFn reader, int capacity) {
    if (positions == nullptr) return 0;
    capacity = std::max(capacity, 0);
    int ruler_kind = ParamHexRead();
    int n = std::max(ParamDecRead(), 0);
    // Positions past the capacity are read and dropped: the kind and leader groups follow.
    int read = 0;
    while (read < n) {
        int position = ParamDecRead();
        if (position == -1) break;
        if (read < capacity) positions[read] = position;
        ++read;
    }
    n = read;
    const int stored = std::min(n, capacity);
    if (kinds != nullptr) {
        std::fill(kinds, kinds + stored, 'L');
        for (int i = 0; i < n; ++i) {
            int c = ReadCharParamText();
            if (c == -1) break;
            if (i < stored) kinds[i] = (c == 0 || c == 'N') ? 'L' : static_cast<char>(c);
        }
    }
    if (leaders != nullptr) {
        std::fill(leaders, leaders + stored, uint8_t{0});
        for (int i = 0; i < n; ++i) {
            int c = reader != nullptr ? reader() : ReadCharParamText();
            if (c == -1) break;
            if (i < stored) leaders[i] = static_cast<uint8_t>(c);
        }
    }
    CodeSkip();
    CodeTakeIf(codes::TabStopTable);
    if (kind != nullptr) *kind = ruler_kind;
    if (count != nullptr) *count = stored;
    return stored;
}

}  // namespace pvx
