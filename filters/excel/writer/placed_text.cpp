// Mode 1: text placed with blanks. Each cell's text goes after as many blanks as bring the
// line to the cell's column (its right edge for a right-aligned cell, its middle for a
// centred one); no attributes are written.
#include <algorithm>

#include "pvx/stream.h"
#include "writer/row_writers.h"
#include "writer/sheet_output.h"

namespace pvx::excel {

void WritePlacedCell(ExcelRun& r, const CellRecord& cell, const CellText& text) {
    SheetOutput& o = r.out;
    const int32_t left = o.positions[cell.column];
    const int32_t right = o.positions[cell.column + 1];
    const int32_t length = text.size() * kTwipsPerColumn;
    const int32_t at = o.line_position;
    int32_t gap = left - at;
    if (cell.alignment == kAlignRight) gap = right - at - length - kTwipsPerColumn;
    if (cell.alignment == kAlignCentre) gap = (right - at - length + 72) / 2;
    gap = std::max(gap, 0);
    for (int32_t blanks = (gap + kTwipsPerColumn - 1) / kTwipsPerColumn; blanks > 0; --blanks)
        OutByte(' ');
    WriteCellText(o.text_code_page, text.view());
    o.line_position = at + gap + length;
}

}  // namespace pvx::excel
