// The page: its length and top and bottom margins, its width, the section's page size, the
// orientation, and hard page breaks.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int PageBreak(RtfReader& r, int id, int code);           // \page, \pagebb
int SetPageLength(RtfReader& r, int id, int code);       // \paperh, \margt, \margb
int SetPaperWidth(RtfReader& r, int id, int code);       // \paperw
int SetSectionPageSize(RtfReader& r, int id, int code);  // \pgwsxn, \pghsxn
int SetOrientation(RtfReader& r, int id, int code);      // \landscape, \lndscpsxn

// The page-size values as every run starts them.
void ResetPageSize(RtfReader& r);
// PageWidth and LeftRightMargins for the current page width.
void WritePageWidth(RtfReader& r);

}  // namespace pvx::rtf
