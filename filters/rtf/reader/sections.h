// Sections: the section defaults, section breaks and their kinds, line numbering, text
// columns, and the section part of the pending-change flush, which writes them.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

int SectionDefaults(RtfReader& r, int id, int code);  // \sectd
int SectionBreak(RtfReader& r, int id, int code);     // \sect
// \sbknone \sbkpage \sbkcol \sbkeven \sbkodd.
int SetBreakKind(RtfReader& r, int id, int code);
// \linemod \linex \linestarts \linestart \linerestart \lineppage \linecont.
int LineNumberingKeyword(RtfReader& r, int id, int code);
// \cols \colsx \linebetcol \colno \colsr \colw.
int ColumnKeyword(RtfReader& r, int id, int code);
int BreakColumn(RtfReader& r, int id, int code);  // \column

// The flush step of pending section changes.
void FlushSection(RtfReader& r);
// The width of the current text column, or -1 when no column table is laid out.
int32_t CurrentColumnWidth(const RtfReader& r);

// Internal to the section code: the columns back to one, and the column region's records.
void ResetColumns(RtfReader& r);
void FlushColumns(RtfReader& r);
// A pending section break that starts a new page: HardPageBreak.
void WriteBreakIfPending(RtfReader& r);

}  // namespace pvx::rtf
