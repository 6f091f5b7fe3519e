// The reader's byte loop, the records every stream starts with, and the end of the input.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// The page defaults, the default tab stops, the widths of 10-point Times and the style
// table. 0, or 8 when the style table cannot be had.
int WriteInitialPageCodes(RtfReader& r);
// One byte of the document as the main loop takes it: text, a control word, or a brace.
void HandleDocumentByte(RtfReader& r, int c);
// Reads the document to the end of the input.
void RunMainLoop(RtfReader& r);
// Closes whatever the document left open: styles, tables, frames, columns, notes, headers,
// attributes, alignment and the text wrappers.
void FinishDocument(RtfReader& r);

}  // namespace pvx::rtf
