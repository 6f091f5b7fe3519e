/*
 * Copies tab stops from a column entry into the runtime's one shared tab table and writes that
 * table out as ruler and tab stop codes. Each load overwrites the count and the leading entries,
 * so the stops to be written must be loaded just before WriteTabs is called, with no other load in
 * between.
 */
#include "reader/tab_stops.h"

#include <algorithm>

#include "pvx/tabs.h"

namespace pvx::tarnly {

char TabKind(int32_t word) {
    switch (word & 7) {
        case 1:
            return 'L';
        case 2:
            return 'C';
        case 3:
            return 'R';
        case 4:
            return 'D';
        default:
            return 0;
    }
}

void LoadTabs(const TabPair* pairs, int count) {
    TabTable& t = Tabs();
    count = std::clamp(count, 0, kTabStopsMax);
    t.count = count;
    for (int i = 0; i < count; ++i) {
        t.positions[i] = pairs[i].position;
        t.kinds[i] = TabKind(pairs[i].word);
        // A word of 0x8004 gives kind 'D' from its low three bits and a dot leader from the rest.
        switch (pairs[i].word & 0xFFF8) {
            case 0:
                t.leaders[i] = 0;
                break;
            case 0x4000:
                t.leaders[i] = '-';
                break;
            case 0x8000:
                t.leaders[i] = '.';
                break;
            case 0xC000:
                t.leaders[i] = '_';
                break;
            default:
                break;
        }
    }
}

void LoadColumnTabs(const ColumnEntry& column) {
    LoadTabs(column.tabs.data(), column.tab_count);
}

void LoadLayoutTabs(const TarnlyReader& r) {
    const PageLayout& layout = r.layouts[static_cast<size_t>(r.layout_in_force)];
    LoadColumnTabs(layout.columns.columns[0]);
}

void WriteTabs(int32_t base) {
    TabTable& t = Tabs();
    EmitRuler(0, t.count, t.positions, t.kinds, t.leaders, nullptr);
    EmitTabStops(base);
}

}  // namespace pvx::tarnly
