// Output diverted into byte queues, nested up to 20 deep.
//
// Some output must wait: a header's text that is written again at every page-layout change,
// the whole document body that follows a font table known only at the end. While a queue is
// pushed, every byte written with OutByte goes to the queue on top, and a take-back of the
// last byte written (OutUnbyte, used by the runtime's line-break and alignment routines) takes
// it from that queue. When the last queue is popped, output goes to the output file again.
//
// The stack holds handles only: a push creates no queue and a pop frees none. The caller that
// created a queue pops it, then copies or drops its bytes and frees it.
#pragma once

namespace pvx {

inline constexpr int kOutputQueueDepth = 20;

// Said when a push beyond the stack's depth is refused.
inline constexpr char kOutputNestedTooDeep[] =
    "output nested more than 20 levels deep was kept with the text around it";

// Back to an empty stack with output to the file; every run starts here.
void ResetOutputQueues();

// Whether a queue is pushed.
bool OutputQueueActive();

// Makes queue the output target: 1. With 20 queues held the push is refused: it returns 0,
// counts the refusal and records warning 12; the output stays where it was, so the bytes meant
// for that level go to the queue below it.
int PushOutputQueue(int queue);

// Undoes the last push: 1, or 0 when nothing is pushed. A pop that matches a refused push only
// takes the refusal off the count; the queue below stays the target. Output goes back to the
// file when the last queue is popped.
int PopOutputQueue();

// The routines the runtime's output calls while a queue is pushed; -1 when none is.
void OutputQueuePut(int byte);
int OutputQueueTakeBack();

// The queue on top, or -1.
int OutputQueueTop();

}  // namespace pvx
