// Positioned frames: the frame values collected from \posx, \absw and their kin, and the
// FrameBegin ... FrameEnd bracket that the pending-change flush writes around the frame's
// paragraphs.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Handler of the 19 frame keywords.
int FrameKeyword(RtfReader& r, int id, int code);
// The flush step of a frame start: FrameBegin unless the same frame stands open.
void WriteFrameBegin(RtfReader& r);
// The flush step of a frame end, also at a page break and a cell end: the open frame ends
// unless the style in force carries frame keywords.
void CloseFrame(RtfReader& r);
// Ends an open frame whatever the style: at the end of a sub-document or of the input, no
// frame may stay open past it.
void EndFrame(RtfReader& r);
void ResetFrameValues(RtfReader& r);
// \pard: a frame not yet begun is left; an open one ends at the next flush unless the next
// paragraph's keywords repeat it.
void ResetParagraphFrame(RtfReader& r);

// A picture field withdraws a frame requested but not yet begun, so that the picture does
// not open it; true when it did. Resuming requests it again.
bool SuspendFrameRequest(RtfReader& r);
void ResumeFrameRequest(RtfReader& r);

}  // namespace pvx::rtf
