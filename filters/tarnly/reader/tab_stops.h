// The runtime's shared tab table loaded from the document's tab stops, and written out.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// The kind letter of a tab word's low three bits (1 left, 2 centre, 3 right, 4 decimal), 0
// for none.
char TabKind(int32_t word);

// Loads the table from pairs (at most its 256 entries). Positions are taken as they are; a
// leader not given leaves the stop's leader entry as it was, leader bits 0 clear it.
void LoadTabs(const TabPair* pairs, int count);
// The tab stops of a column entry.
void LoadColumnTabs(const ColumnEntry& column);
// The tab stops of the first column of the layout in force.
void LoadLayoutTabs(const TarnlyReader& r);
// TabStopScale and TabStopTable from the table, positions relative to base.
void WriteTabs(int32_t base);

}  // namespace pvx::tarnly
