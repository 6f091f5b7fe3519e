// Page layouts: "[lay]" sections with their columns and header and footer frames, and the
// page set-up records of the layout in force.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// The layout that stands before any "[lay]": letter size, margins of an inch, one column.
void DefaultLayout(TarnlyReader& r);
// Reads a "[lay]" section after its header line.
void ReadLayout(TarnlyReader& r);
// Reads a column count and the columns. For a layout's own columns a stop that breaks the
// rules ends its column's list (the lines behind it are read as what follows the column) and
// the result is false.
bool ReadColumns(TarnlyReader& r, ColumnSet& set, bool layout_rules);
// Writes the page set-up, columns, headers and footers of the layout in force.
void ApplyLayout(TarnlyReader& r);
// ColumnDefinition for two or more columns; the sum of the column widths (0 for fewer).
int64_t EmitColumns(const ColumnSet& set, int32_t flags);
// Frees the header and footer queues of a layout, of every layout.
void FreeQueuesOf(PageLayout& layout);
void FreeLayoutQueues(TarnlyReader& r);

}  // namespace pvx::tarnly
