// BIFF record dispatch: each record to its handler, and the records of a workbook's
// structure (used range, sheets, end of a sheet, code page, date system, password).
#pragma once

#include "reader/excel_run.h"

namespace pvx::excel {

inline constexpr int kDispatchEnd = 10;          // the input has ended
inline constexpr int kDispatchMoreSheets = -11;  // an EOF with more input behind it

// Reads the record of the given number (its length and bytes) and runs its handler. Returns
// the number, kDispatchEnd at the end of the input, or kDispatchMoreSheets after an EOF record
// that more input follows.
int DispatchBiffRecord(ExcelRun& r, int type);

// The start of the current sheet's output, before its first cell.
void StartSheet(ExcelRun& r);

// The end of the conversion: the output finished, the tables freed, the files closed (unless
// the run is about to fail, which closes them itself). Returns the run's result.
int EndConversion(ExcelRun& r, bool close_files);

}  // namespace pvx::excel
