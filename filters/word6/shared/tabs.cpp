// Tab stops between the runtime's shared TabTable and the tab list of a paragraph record.
#include <algorithm>

#include "pvx/tabs.h"
#include "word6_shared.h"

namespace word6 {
namespace {

int StopCount(const pvx::TabTable& table) {
    return std::clamp(table.count, 0, pvx::kTabStopsMax);
}

// Positions move in 32 bits as the old code did, wrapping rather than overflowing.
void MoveTabs(uint32_t by) {
    pvx::TabTable& table = pvx::Tabs();
    for (int i = 0; i < StopCount(table); ++i)
        table.positions[i] = static_cast<int32_t>(static_cast<uint32_t>(table.positions[i]) + by);
}

uint8_t AlignmentOf(char kind) {
    switch (kind) {
        case 'C':
            return kTabCentre;
        case 'R':
            return kTabRight;
        case 'D':
            return kTabDecimal;
        default:
            return kTabLeft;
    }
}

uint8_t LeaderOf(uint8_t leader) {
    switch (leader) {
        case '.':
            return kLeaderDots;
        case '-':
            return kLeaderHyphens;
        case '_':
            return kLeaderUnderline;
        case '=':
            return kLeaderHeavy;
        default:
            return kLeaderNone;
    }
}

// Steps 1 and 3 to 5 of both copies: the flags set, the table cut to 50 stops, every stop
// but a bar copied, and the flags cleared again when none was.
void CopyTable(TabList& tabs) {
    tabs.count_given = tabs.positions_given = tabs.descriptors_given = 1;
    pvx::TabTable& table = pvx::Tabs();
    table.count = std::min(StopCount(table), kMaxTabs);
    int copied = 0;
    for (int i = 0; i < table.count; ++i) {
        if (table.kinds[i] == 'V') continue;
        tabs.positions[copied] = table.positions[i];
        tabs.descriptors[copied].alignment = AlignmentOf(table.kinds[i]);
        tabs.descriptors[copied].leader = LeaderOf(table.leaders[i]);
        ++copied;
    }
    tabs.count = copied;
    if (copied == 0) tabs.count_given = tabs.positions_given = tabs.descriptors_given = 0;
}

}  // namespace

void SubtractMarginFromTabs(int32_t left_margin) {
    MoveTabs(0u - static_cast<uint32_t>(left_margin));
}

int TabListsDiffer(const TabList& a, const TabList& b) {
    if (a.count != b.count) return 1;
    for (int i = 0; i < std::clamp(a.count, 0, kMaxTabs); ++i) {
        if (a.positions[i] != b.positions[i] ||
            a.descriptors[i].alignment != b.descriptors[i].alignment ||
            a.descriptors[i].leader != b.descriptors[i].leader) {
            return 1;
        }
    }
    return 0;
}

namespace reader {

void AddMarginToTabs(int32_t left_margin) {
    MoveTabs(static_cast<uint32_t>(left_margin));
}

void TabsToPapKeepDefaults(TabList& tabs) {
    CopyTable(tabs);
}

}  // namespace reader

namespace writer {

void TabsToPap(TabList& tabs, int32_t default_tab_width) {
    pvx::TabTable& table = pvx::Tabs();
    const int32_t interval = default_tab_width == 0 ? 1 : default_tab_width;
    // Trailing default stops (left, no leader, at a multiple of the interval) are Word's own.
    table.count = StopCount(table);
    while (table.count > 0) {
        int last = table.count - 1;
        int32_t at = table.positions[last];
        uint8_t leader = table.leaders[last];
        bool is_default = at > 0 && at % interval == 0 && table.kinds[last] == 'L' &&
                          (leader == 0 || leader == ' ');
        if (!is_default) break;
        --table.count;
    }
    CopyTable(tabs);
}

}  // namespace writer
}  // namespace word6
