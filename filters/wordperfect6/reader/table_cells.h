// The cells of a table: their formats from row and cell functions, and their records.
#pragma once

#include "reader/function_record.h"
#include "reader/reader_state.h"

namespace pvx::wp6 {

// The format of the cell a row function (row true) or cell function opens.
CellFormat ReadCellFormatOf(Wp6Reader& r, const FunctionRecord& f, bool row);
// TableCell for the cell, its attributes switched on, its shading; the row's place moves on.
void EmitTableCell(Wp6Reader& r, CellFormat format);
// TableCalculation when the cell's formula computes (holds a byte 7).
void BeginCellFormula(Wp6Reader& r, CellFormat& format);
// The close of a pending calculation.
void EndCellFormula(Wp6Reader& r);
// A ColumnBreak for each column the last cell spans, with an empty cell behind each for a
// column no cell has been written for.
void BreakAfterCell(Wp6Reader& r);
// The table's own borders on the border words of the row about to be written.
void ApplyTableBorder(Wp6Reader& r, bool first_row, bool last_row);

}  // namespace pvx::wp6
