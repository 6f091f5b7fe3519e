// The diversions that headers, footers, notes, comments and style definitions open: each
// one's text goes into a byte queue of its own until its end code, and an end code closes
// only a diversion of its own kind.
#pragma once

#include <cstdint>

#include "writer/writer_run.h"

namespace pvx::wp6::writer {

// Opens a diversion into a new queue; false (nothing open) when no queue can be had.
bool OpenDiversion(DiversionKind kind, int note_kind = 0);
// The innermost open diversion of the kind, or -1.
int FindDiversion(DiversionKind kind);
// Closes, with what their ends write, the diversions opened after diversion i, which the
// stream left open (warning 5), then ends diversion i itself: its queue (the caller frees it)
// and the bytes written into it (-1 when the diversion could not be ended). A comment's or style
// definition's wrapper goes with it unless keep_wrapper is set.
int EndDiversion(int i, int32_t* count, bool keep_wrapper = false);
// Closes, as their end codes would, the diversions opened inside one of the given depth (a
// frame's box that ends): warning 5.
void CloseDiversionsDeeperThan(int depth);
// Closes the innermost diversion as its end code would.
void CloseInnermostDiversion();

// The ends, called by the handlers and when a part is closed for the stream.
void EndHeaderFooter(int selection);
void EndNote();
void EndComment();
void EndStyleDefinition();

// Warning 5: a part was left open or ended twice.
void NoteBadNesting();

}  // namespace pvx::wp6::writer
