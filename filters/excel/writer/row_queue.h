// The row queue as the output's target: the current row is collected there and copied to
// the output once the row's tab stops are written.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

// Makes the row queue the output target again.
void PushRowQueue(ExcelRun& r);
// Output to the file again (or to the target below); false when none was pushed.
bool PopOutputTarget();
// Pops the row queue, writes its bytes to the output and pushes it again.
void FlushRowQueue(ExcelRun& r);

}  // namespace pvx::excel
