// The shared tab table of one paragraph: its own stops, its style's as bar stops, and the
// default stops up to the right margin.
#include <algorithm>

#include "pvx/tabs.h"
#include "reader_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

char KindOf(uint8_t alignment) {
    switch (alignment) {
        case 0:
            return 'L';
        case 1:
            return 'C';
        case 2:
            return 'R';
        case 3:
            return 'D';
        default:
            return 'V';
    }
}

// 0 stands for no leader, and unknown values fall back to it.
uint8_t LeaderOf(uint8_t leader) {
    switch (leader) {
        case 1:
            return '.';
        case 2:
            return '-';
        case 3:
            return '_';
        case 4:
            return '=';
        default:
            return 0;
    }
}

}  // namespace

// Keeps the table in ascending order. A position already present leaves the existing stop as it
// is, and a full table takes no more.
void InsertVStop(int32_t position) {
    pvx::TabTable& t = pvx::Tabs();
    int n = std::clamp(t.count, 0, pvx::kTabStopsMax);
    int at = 0;
    while (at < n && t.positions[at] < position)
        ++at;
    if (at < n && t.positions[at] == position) return;
    if (n >= pvx::kTabStopsMax) return;
    // Moves from the end downwards, so that no stop is overwritten before it has been shifted.
    for (int i = n; i > at; --i) {
        t.positions[i] = t.positions[i - 1];
        t.kinds[i] = t.kinds[i - 1];
        t.leaders[i] = t.leaders[i - 1];
    }
    t.positions[at] = position;
    t.kinds[at] = 'V';
    t.leaders[at] = ' ';
    t.count = n + 1;
}

// The paragraph's stops go in first, so where the style has one at the same position the
// paragraph's kind and leader win. The defaults come last because they start behind the last stop
// of either.
void BuildTabTable(const ParagraphProperties& p, const SectionProperties& s) {
    pvx::TabTable& t = pvx::Tabs();
    int n = std::clamp(p.tabs.count, 0, kMaxTabs);
    int copied = 0;
    for (int i = 0; i < n; ++i) {
        // Negative positions are left out and the rest close up, hence the separate count.
        if (p.tabs.positions[i] < 0) continue;
        t.positions[copied] = p.tabs.positions[i];
        t.kinds[copied] = KindOf(p.tabs.descriptors[i].alignment);
        t.leaders[copied] = LeaderOf(p.tabs.descriptors[i].leader);
        ++copied;
    }
    t.count = copied;
    ParagraphProperties style;
    GetStylePap(p.istd.v, style);
    for (int i = 0; i < std::clamp(style.tabs.count, 0, kMaxTabs); ++i) {
        int32_t position = style.tabs.positions[i];
        bool held = false;
        for (int j = 0; j < t.count; ++j)
            held = held || t.positions[j] == position;
        if (!held) InsertVStop(position);
    }
    int32_t interval = Doc().dxaTab == 0 ? 720 : Doc().dxaTab;
    int32_t last = t.count > 0 ? t.positions[t.count - 1] : 0;
    // The first multiple of the interval beyond the last stop: with 720 and a last stop at 1000 it
    // is (1 + 1) * 720 = 1440, and a last stop at 1440 gives 2160.
    int32_t stop = t.count > 0 ? (last / interval + 1) * interval : interval;
    if (stop <= last) stop = last + interval;
    int32_t right = s.xaPage.v - s.dxaRight.v;
    // A default stop exactly on the right margin is not added, and a full table ends the filling
    // early.
    for (; stop < right; stop += interval) {
        if (t.count >= pvx::kTabStopsMax) {
            t.count = pvx::kTabStopsMax;
            break;
        }
        t.positions[t.count] = stop;
        t.kinds[t.count] = 'L';
        t.leaders[t.count] = 0;
        ++t.count;
    }
}

}  // namespace word6::reader
