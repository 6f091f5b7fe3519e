// What the line, paragraph, column and page ends of both kinds of function share.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

// The blank lines of the paragraph spacing, as HardReturn records with 1.
void WriteSpaceAfterLines(const Wp6Reader& r);
// The byte last written (taken back and written again), -1 when there is none.
int LastWrittenByte();
// Whether a soft line end after that byte needs a blank of its own.
bool NeedsBlankBeforeSoftEnd(int last);
// Moves to the next text column, back to the first after the last.
void AdvanceColumn(DocumentState& s);

}  // namespace pvx::wp6
