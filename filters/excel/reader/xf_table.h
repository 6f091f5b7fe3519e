// Cell formats (XF records) and the look a cell takes from its format.
#pragma once

#include <cstdint>

#include "reader/excel_run.h"
#include "reader/record_input.h"

namespace pvx::excel {

// An XF record (0xE0, 0x243, 0x443).
void ReadXf(ExcelRun& r);
// A cell's XF index (16 bits); one the table cannot hold means XF 0.
int ReadXfIndex(RecordCursor& in);
const XfEntry& Xf(const ExcelRun& r, int index);

// The horizontal alignment of a text (labels, blanks) or a number; a format section that
// shows text aligns a number to the left like a text.
int32_t TextAlignment(int32_t alignment);
int32_t NumberAlignment(int32_t alignment, bool text_section);

// The XF's look in the current cell record: at BIFF5 its font's attributes and colour, the
// pattern colours and shading, and the border colours; at every level the two border bytes,
// each side's line style in the output's numbering.
void ApplyCellStyle(ExcelRun& r, int xf_index);

}  // namespace pvx::excel
