#pragma once

#include <cstdint>

namespace pvx::detail {

// Closes the stream's input and output files (the error exit does this; nothing is flushed).
void StreamCloseFiles();
// The end of a run: writes buffered output when it is to be kept, frees the buffers and
// forgets the stream's handles and modes.
void StreamFinishRun(bool keep_output);
// Progress counts the bytes InByte takes from its buffer; these bring the inline window in
// step before and after progress changes its step or counter.
void SyncInputWindow();
// How far into the input the run has read: InByteCount less the bytes given back and the
// reads past the end.
int64_t InputBytesTaken();
void ReopenInputWindow();
int32_t PushBackSize();

}  // namespace pvx::detail
