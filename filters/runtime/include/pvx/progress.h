// Progress reports to the host: 0 at the start, every second percent as work is counted,
// and the rest up to 100 at the end. A host answer of -1 ends the run with 13.
#pragma once

#include <cstdint>

namespace pvx {

// total: the work in bytes; direction 1 "from", 2 "to".
void ProgressInit(int64_t total, int ignored, int direction);
void ProgressAddBytes(int32_t n);
void ProgressTick();
void ProgressDone();
void ProgressBegin();
void ProgressStep();
void ProgressEnd();
int ProgressCallbackCall();
int ProgressPercentGet();
int ProgressTotalAdd(int32_t n);
int32_t ProgressTotalGet();

}  // namespace pvx
