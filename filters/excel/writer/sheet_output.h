// The sheet emitter: turns the cells of each sheet into the run's output.
//
// Tabbed text (mode 0) writes intermediate records: the page set-up of each sheet, then a
// line per row, each cell behind an AdvanceToNextStop or inside a flush-right run with the
// row's tab stops ahead of the line, each further sheet after a HardPageBreak. Rows are
// collected in a byte queue so that their stops can be written before them. The binary sheet
// structure (mode 4) writes no intermediate records at all (sheet_structure.h).
#pragma once

#include <string_view>

#include "reader/cell_text.h"
#include "reader/excel_run.h"

namespace pvx::excel {

// The mode a version code asks for: "s" placed text (1), "c" a table (2), "v" the binary
// sheet structure (4), "z" columns (3), looked for in that order in its first three
// characters; tabbed text (0) when none is there.
int SelectOutputMode(std::string_view version_code);

// The start of the output. False when the row queue cannot be had.
bool BeginSheetOutput(ExcelRun& r, int text_code_page, int filter_number);
// The start of a sheet, at its first cell.
void SheetSetup(ExcelRun& r);
// One cell. The text may be changed (fill alignment repeats it).
void EmitCell(ExcelRun& r, const CellRecord& cell, CellText& text);
void EndSheetOutput(ExcelRun& r);
void EndDocumentOutput(ExcelRun& r);

// The used range from DIMENSIONS: a last column of -1 (none) is 255, a first row of -1 is 0.
void SetUsedRange(ExcelRun& r, int32_t first_column, int32_t first_row, int32_t last_column,
                  int32_t last_row);
void SetSheetCount(ExcelRun& r, int32_t count);
// Whether a cell is to be converted; sheet 0xFFFF where the workbook numbers no sheets.
bool CellInRange(const ExcelRun& r, int32_t row, int32_t column, int32_t sheet);

// A cell's text: control characters and bytes from 128 as characters of the code page.
void WriteCellText(int code_page, std::string_view text);
// Writes the current cell font's changes against what the output last said.
void WriteAttributeChanges(ExcelRun& r);

// The size a font height is written with.
int32_t FontSize(const ExcelRun& r, int32_t height);

}  // namespace pvx::excel
