// Defined names (NAME records): the table a BIFF5 workbook's formulas refer to by number.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

void ReadName(ExcelRun& r);

}  // namespace pvx::excel
