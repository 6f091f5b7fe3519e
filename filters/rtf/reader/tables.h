// Tables: the row definition collected from \trowd, \cellx and the border keywords, and the
// column region with TableRow and TableCell records that the pending-change flush writes.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Handler of \cell \cellx \trgaph \trleft \trowd \trql \trqr \trqc \trrh \row \intbl
// \clmgf \clmrg, the border sides (\clbrdrb \brdrb ... \box) and the border kinds (\brdrs
// \brdrth \brdrsh \brdrdb \brdrdot \brdrhair).
int TableKeyword(RtfReader& r, int id, int code);

// The flush step of a pending row start: a new column region where the definition changed,
// TableRow where a row begins and TableCell where a cell does.
void StartTableRow(RtfReader& r);
// TableCell for the current cell.
void WriteTableCell(RtfReader& r);
// The flush step of a pending leave: the region ends.
void LeaveTable(RtfReader& r);

// The table state and its pending changes set aside, and brought back.
void SaveTableState(RtfReader& r, TableSnapshot& into);
void RestoreTableState(RtfReader& r, const TableSnapshot& from);

// The width of the current table cell, or -1 outside a table.
int32_t TableCellWidth(const RtfReader& r);

}  // namespace pvx::rtf
