// The binary sheet structure ("KVT "): typed records of each sheet's page set-up, used
// range, font names and every converted cell with its text, value and look, written in
// place of intermediate records when the version code asks for it.
//
// Every record begins with a 16-bit type; records of variable size give their whole length
// next. Numbers are little-endian, the value an IEEE double of eight bytes, least
// significant first. Order: the header once, then per sheet a page set-up, range, font and
// font-name record, its cells and an end of sheet; an end of file last.
#pragma once

#include <string_view>

#include "reader/excel_run.h"

namespace pvx::excel {

void WriteHeaderRecord(const ExcelRun& r);
void WritePageRecord(const ExcelRun& r);
void WriteRangeRecord(const ExcelRun& r);
void WriteFontRecord();
void WriteFontNameRecord(const ExcelRun& r);
void WriteCellRecord(const ExcelRun& r, const CellRecord& cell, std::string_view text);
void WriteEndOfSheet();
void WriteEndOfFile();

}  // namespace pvx::excel
