// Page numbering, header and footer distances, vertical centring, and the paragraph-numbering
// text that the reader drops.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int SetPageNumberStart(RtfReader& r, int id, int code);  // \pgnstart, \pgnstarts
// \pgndec \pgnucrm \pgnlcrm \pgnlcltr \pgnucltr.
int SetPageNumberStyle(RtfReader& r, int id, int code);
int SetHeaderFooterDistance(RtfReader& r, int id, int code);  // \headery, \footery
int VerticalCentering(RtfReader& r, int id, int code);        // \vertalc
// \pntxtb, \pntxta: the numbering's text before and after the number is dropped, up to the
// end of its group.
int SkipNumberingText(RtfReader& r, int id, int code);

// PageNumberStyle from the style in force to `style`.
void ChangePageNumberStyle(RtfReader& r, int32_t style);

}  // namespace pvx::rtf
