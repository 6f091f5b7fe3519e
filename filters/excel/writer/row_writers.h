// The cells and row ends of each text mode, for the emitter (cell_output.cpp).
#pragma once

#include "reader/cell_text.h"
#include "reader/excel_run.h"

namespace pvx::excel {

// Mode 0: a cell behind its tab stop; at the row's end its stops, when they changed.
void WriteTabbedCell(ExcelRun& r, const CellRecord& cell, const CellText& text);
void WriteRowTabStops(ExcelRun& r);

// Mode 1: a cell placed with blanks.
void WritePlacedCell(ExcelRun& r, const CellRecord& cell, const CellText& text);

// Modes 2 and 3: a cell kept for its row; at the row's end (the row queue taken off the
// output targets) the row written with its table row and cell records.
void StoreTableCell(ExcelRun& r, const CellRecord& cell, const CellText& text);
void WriteTableRow(ExcelRun& r);

// Said for a further cell of a row that holds a cell for each of the 256 columns.
inline constexpr char kRowFull[] =
    "cells beyond the 256 a row can hold (columns given more than once) were left out";

}  // namespace pvx::excel
