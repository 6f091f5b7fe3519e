// Cell records: each becomes one cell record and display text for the sheet emitter.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

void ReadBiff2Label(ExcelRun& r);    // LABEL 0x04
void ReadLabel(ExcelRun& r);         // LABEL 0x204
void ReadBiff2Integer(ExcelRun& r);  // INTEGER 0x02
void ReadBiff2Number(ExcelRun& r);   // NUMBER 0x03 and FORMULA 0x06 below BIFF5
void ReadNumber(ExcelRun& r);        // NUMBER 0x203; FORMULA 0x06 (BIFF5), 0x206, 0x406
void ReadRk(ExcelRun& r);            // RK 0x27E and MULRK 0xBD
void ReadBlank(ExcelRun& r);         // BLANK 0x201 and MULBLANK 0xBE

}  // namespace pvx::excel
