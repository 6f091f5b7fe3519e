// Tab stops into the tab-set function, with the tab-leader function when a stop has a leader.
#include <algorithm>
#include <cstring>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

// In twips, a tenth of an inch.
constexpr int32_t kMinimumStep = 144;

// Inserts a stop in position order; a position already held, or a full table, changes nothing.
void InsertTabStop(TabTable& t, int32_t position, char kind, uint8_t leader) {
    int i = 0;
    while (i < t.count && t.positions[i] < position)
        ++i;
    // The cleared entry after the last stop counts as held, as the ruler's own tables do.
    if (i < kTabStopsMax && t.positions[i] == position) return;
    if (t.count >= kTabStopsMax) return;
    // Moves from the top down so that no entry is overwritten before it is copied. Inserting 1000
    // into 720 and 1440 moves 1440 to slot 2 and puts 1000 in slot 1. The stops must already be in
    // ascending order.
    for (int k = t.count; k > i; --k) {
        t.positions[k] = t.positions[k - 1];
        t.kinds[k] = t.kinds[k - 1];
        t.leaders[k] = t.leaders[k - 1];
    }
    t.positions[i] = position;
    t.kinds[i] = kind;
    t.leaders[i] = leader;
    ++t.count;
}

void WriteLeaderFunction(int character, int set, bool dot_flag) {
    Bytes b;
    b.U16(3);
    // Both forms put three bytes after the word 3: a sign-extended 16-bit character with a flag
    // for the dot, or character, set and 1.
    if (dot_flag) {
        b.U16(static_cast<int8_t>(character)).U8(character == '.' ? 1 : 0);
    } else {
        b.U8(character).U8(set).U8(1);
    }
    WriteFunction(0xD4, 0x1E, 0, b);
}

int KindByte(char kind) {
    switch (kind) {
        case 'C':
            return 1;
        case 'R':
            return 2;
        case 'D':
            return 3;
        default:
            return 0;
    }
}

// The tab set; kinds are letters (ruler false) or the codes 0-3 (ruler true).
void WriteTabSet(const TabTable& t, int relative, bool ruler) {
    const int n = t.count;
    Bytes b;
    // The length counts four fixed bytes and three for each stop, so two stops give 10.
    b.U16(3 * n + 4).U8(relative).U16(0).U8(n);
    for (int i = 0; i < n; ++i) {
        int kind = ruler ? (t.kinds[i] & 0x0F) : KindByte(t.kinds[i]);
        // Bit 0x10 marks a stop with a leader: a right tab with one is 0x12.
        if (t.leaders[i] != 0) kind |= 0x10;
        b.U8(kind).U16(static_cast<int>(TwipsToWpu(t.positions[i]) & 0xFFFF));
    }
    WriteFunction(0xD3, 4, 0, b);
}

// Kinds are copied as they stand, so the state holds letters after HandleTabStopTable and the
// codes 0 to 3 after HandleTabStopScale.
void CopyToState(const TabTable& t, int relative) {
    FormatState& s = W().state;
    s.tab_count = t.count;
    s.tabs_relative = relative;
    std::memset(s.tab_positions, 0, sizeof s.tab_positions);
    std::memset(s.tab_kinds, 0, sizeof s.tab_kinds);
    std::memset(s.tab_leaders, 0, sizeof s.tab_leaders);
    for (int i = 0; i < t.count; ++i) {
        s.tab_positions[i] = t.positions[i];
        s.tab_kinds[i] = static_cast<uint8_t>(t.kinds[i]);
        s.tab_leaders[i] = t.leaders[i];
    }
}

}  // namespace

void HandleTabStopTable(int code) {
    TabTable& t = Tabs();
    ReadTabStopCodes(code);
    t.count = std::clamp(t.count, 0, kTabStopsMax);
    // One leader function serves the whole set, made from the first stop that has a leader.
    for (int i = 0; i < t.count; ++i) {
        if (t.leaders[i] != 0) {
            WriteLeaderFunction(t.leaders[i], 0, true);
            break;
        }
    }
    const FormatState& s = W().state;
    for (int i = 0; i < t.count; ++i)
        if (t.positions[i] == s.page_width) t.kinds[i] = 'R';
    // Inserted after the page-width test above, so the added left-margin stop stays a plain one.
    InsertTabStop(t, s.left_margin, 'N', 0);
    WriteTabSet(t, 0, false);
    CopyToState(t, 0);
}

// Reads the ruler flag, the count, and then three runs of fields: positions, kinds and leaders. A
// record end inside the kinds leaves the leaders at zero.
void HandleTabStopScale(int /*code*/) {
    TabTable& t = Tabs();
    std::memset(t.positions, 0, sizeof t.positions);
    std::memset(t.kinds, 0, sizeof t.kinds);
    std::memset(t.leaders, 0, sizeof t.leaders);
    const int ruler = ReadHex();
    const int count = ReadDec();
    const int kept = std::clamp(count, 0, kTabStopsMax);
    // Counts beyond the table are read and dropped.
    for (int i = 0; i < count && i < 4 * kTabStopsMax; ++i) {
        const int p = ReadDec();
        if (i < kept) t.positions[i] = p;
    }
    t.count = kept;
    bool ended = false;
    for (int i = 0; i < count && !ended; ++i) {
        const int b = InByte();
        if (b == -1 || b == kRs) {
            if (b == kRs) UnreadByte(b);
            ended = true;
            break;
        }
        int kind = 0;
        if (b == 'C') kind = 1;
        if (b == 'D') kind = 3;
        if (b == 'R') kind = 2;
        if (i < kept) t.kinds[i] = static_cast<char>(kind);
        // A separator alone is an empty kind and is already consumed; after a letter, the byte
        // that follows it is consumed too.
        if (b != kUs) InByte();
    }
    for (int i = 0; i < count && !ended;) {
        const int b = InByte();
        if (b == -1 || b == kRs) {
            if (b == kRs) UnreadByte(b);
            break;
        }
        // A code embedded among the leaders is skipped without using up a stop, which is why the
        // index advances only at the bottom of the loop.
        if (b == kEsc) {
            CodeSkip();
            continue;
        }
        if (b != kUs) {
            if (i < kept) t.leaders[i] = static_cast<uint8_t>(b);
            InByte();
        }
        ++i;
    }
    // Ruler 1 adds a stop at the left margin, other rulers one at 0. An empty table does not take
    // the stop at 0, because its cleared first entry already matches.
    InsertTabStop(t, ruler == 1 ? W().state.left_margin : 0, 0, 0);
    CodeSkip();
    CodeTakeIf(codes::TabStopTable);
    if (t.count > 0) {
        // Stops too close together are pushed right, each measured from the already moved one
        // before it: with ruler 1, 100, 150 and 1000 become 144, 288 and 1000.
        if (ruler == 1 && t.positions[0] < kMinimumStep) t.positions[0] = kMinimumStep;
        for (int i = 1; i < t.count; ++i)
            if (t.positions[i] - t.positions[i - 1] < kMinimumStep)
                t.positions[i] = t.positions[i - 1] + kMinimumStep;
    }
    FormatState& s = W().state;
    bool changed = false;
    // Each leader that differs from the state replaces it, but only one function follows, for the
    // last one taken.
    for (int i = 0; i < t.count; ++i) {
        if (t.leaders[i] != 0 && t.leaders[i] != s.leader_char) {
            s.leader_char = t.leaders[i];
            s.leader_set = 0;
            changed = true;
        }
    }
    if (changed) WriteLeaderFunction(s.leader_char, s.leader_set, false);
    const int relative = ruler == 0 ? 1 : 0;
    WriteTabSet(t, relative, true);
    CopyToState(t, relative);
}

}  // namespace pvx::wp6::writer
