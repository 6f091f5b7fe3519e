// The text loop: the document area (or the packet sub-stream in force) to intermediate
// records, and the dispatch of its functions.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Reads bytes until the input ends: text is written, functions are dispatched. At the end,
// what the text left open is closed and columns still on are ended. Returns 0.
int Wp6TextLoop(Wp6Reader& r);
// The text of a sub-document (a header, footer, note, text box or comment packet, a style's
// codes): the text loop one level deeper, with a table of its own, so that nothing it opens
// reaches into the text around it. Returns 0.
int Wp6SubdocumentText(Wp6Reader& r);
// Finds the function's row (reading the subgroup of a variable-length group first) and runs
// its handler, or skips the function. The handler's result, or 0.
int DispatchWp6Function(Wp6Reader& r, int code);
// Skips the current function by its class: nothing more for a single byte, the rest of a
// fixed-length function (an undo function is still obeyed), the rest of a variable-length one
// by its size field. Ends the run with 16 when that size is 4 or less. Returns 0.
int SkipWp6Function(Wp6Reader& r);
// Writes what the start of a line and of a paragraph owe before their first text.
void BeginLineText(Wp6Reader& r);
// Ends a centre or flush-right block that the justification opened.
void CloseLineAlignment(Wp6Reader& r);
// Writes the record of a justification: JustifyLeft for left only when with_left is set
// (a paragraph end states only the others again); nothing for an unknown value.
void WriteJustification(int justification, bool with_left);

}  // namespace pvx::wp6
