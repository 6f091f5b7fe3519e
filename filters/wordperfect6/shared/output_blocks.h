// Output diverted into byte queues, in a stack so that diversions nest.
//
// Both WordPerfect filters write output that belongs somewhere else than where it is written:
// the reader a table cell or an object before it knows where it goes, the writer packets and
// its whole document area before the prefix that precedes them. While a diversion stands,
// every output byte (the runtime's own record writers included) goes into the queue on top of
// the stack; bytes written between two nested diversions go into the outer one, and the
// output goes back to the file only when the last one ends. The queues stay the caller's.
#pragma once

#include <cstdint>

namespace pvx::wp6 {

// From now on every output byte goes into queue. 0, or -1 when no diversion can be made.
int PushOutputBlock(int queue);
// Ends the diversion into queue when it is the innermost one: 0 and the number of bytes
// written into it. When another diversion, or none, is on top, nothing changes and -1 comes
// back: a caller never ends a diversion it did not make.
int PopOutputBlock(int queue, int32_t* count);
// The diversion's put and take-back routines: the byte goes into the innermost queue and
// counts; a take-back returns the byte put last (-1 when the queue is empty) and lowers the
// count while it is above 0.
int OutputBlockPut(int byte);
int OutputBlockGet();
// How many diversions stand (0: output goes to the file).
int OutputBlockDepth();
// Forgets every diversion without touching the streams; called at the start of every run.
void ResetOutputBlocks();

// The decimal digits of value, most significant first, NUL-terminated, in buffer (room for
// 9 bytes): "0" for 0, at most 8 digits (the low 8 of a larger value). Returns buffer.
char* FormatUnsigned(char* buffer, uint32_t value);

}  // namespace pvx::wp6
