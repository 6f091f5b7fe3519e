// Output held back from the stream's first record until the document's text begins.
//
// The information group's summary belongs directly behind the stream's first record, but it
// arrives after the font table, the style sheet and the page set-up have been written. While
// the hold stands, everything after the first record waits in a byte queue, so the summary
// is written straight into the stream in its place; nothing has to be taken back from output
// that may already have been handed on.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Called once the first record is written. Without a queue there is no hold.
void BeginOutputHold(RtfReader& r);
// Writes what the hold kept, behind anything written past it, and ends the hold.
void ReleaseOutputHold(RtfReader& r);
// While the hold stands and no other redirection is on top of it: output goes straight into
// the stream, directly behind the first record, until ResumeOutputHold; true. Otherwise
// nothing changes, and false.
bool SuspendOutputHold(RtfReader& r);
void ResumeOutputHold(RtfReader& r);

}  // namespace pvx::rtf
