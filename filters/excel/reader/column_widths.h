// Column widths: COLWIDTH (BIFF2) and COLINFO records. Widths are given in 256ths of a
// character and kept in twips, 120 a character, at least one character.
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

void ReadColumnWidths(ExcelRun& r);  // COLWIDTH 0x24
void ReadColumnInfo(ExcelRun& r);    // COLINFO 0x7D
// Every column back to the default width, for the next sheet.
void ResetColumnWidths(ExcelRun& r);

}  // namespace pvx::excel
