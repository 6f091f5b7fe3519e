// A cell's number as text, and its display text by its number format.
#pragma once

#include "reader/cell_text.h"
#include "reader/excel_run.h"

namespace pvx::excel {

// The number's plain text: 15 decimals ("1.500000000000000"), or, from 10^15 on, one digit,
// a point, two digits and the exponent ("1.00E+15", exponent set). A value that is no finite
// number is "#NUM!" (exponent set too: it is shown as it is).
void FloatToText(CellText& text, double value, bool& exponent);

// The display text of a value whose text (a number's plain text, or a text cell's text) is
// in `text`, by number format `index`; written over `text`. Returns the value kind.
int FormatCellValue(ExcelRun& r, CellText& text, int index, double value, bool is_text);

// Cuts a number's text for General: at most 10 characters when the point lies within the
// first nine, else the whole number; no trailing zeros after the point, no point at the end.
void TrimGeneral(CellText& text);

}  // namespace pvx::excel
