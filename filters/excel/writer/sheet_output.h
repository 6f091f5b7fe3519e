// The sheet emitter: turns the cells of each sheet into the run's output.
//
// Five output modes, chosen by a letter of the version code: tabbed text (0), each cell behind
// an AdvanceToNextStop or inside a flush-right run with the row's tab stops ahead of its
// line; text placed with blanks (1); a table (2), each row a TableRow with its cells; plain
// columns (3); and the binary sheet structure (4), which writes no intermediate records at
// all (sheet_structure.h). Modes 0 to 3 write each sheet's page set-up, then its rows, each
// further sheet after a HardPageBreak. Rows are collected in a byte queue so that what goes
// ahead of a row (its tab stops, its table row) can be written before it.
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
// The start of a sheet, at its first cell: with the header and footer collected for it.
void SheetSetup(ExcelRun& r);
// One cell. The text may be changed (fill alignment repeats it).
void EmitCell(ExcelRun& r, const CellRecord& cell, CellText& text);
void EndSheetOutput(ExcelRun& r);
void EndDocumentOutput(ExcelRun& r);

// The used range from DIMENSIONS: a last column of -1 (none) is 255, a first row of -1 is 0.
void SetUsedRange(ExcelRun& r, int32_t first_column, int32_t first_row, int32_t last_column,
                  int32_t last_row);
void SetSheetCount(ExcelRun& r, int32_t count);
// One column's width in twips (columns 0-255).
void SetColumnWidth(ExcelRun& r, int column, int32_t twips);

// The range option's text ("B2.C3", "A:B2..B:C9"): the cells to convert. An empty text
// selects nothing, and every cell is converted.
void ParseRangeText(RangeSelection& s, std::string_view text);
// A defined name's rectangle, on every sheet, when the name is the one the options give.
void SelectNamedRange(ExcelRun& r, std::string_view name, int32_t first_row, int32_t last_row,
                      int32_t first_column, int32_t last_column);
// Whether a cell is to be converted; sheet 0xFFFF where the workbook numbers no sheets.
bool CellInRange(const ExcelRun& r, int32_t row, int32_t column, int32_t sheet);

// A cell's text: control characters and bytes from 128 as characters of the code page.
void WriteCellText(int code_page, std::string_view text);
// Writes the changes from what the output last said (said) to font, and notes them there.
void WriteAttributeChanges(ExcelRun& r, const CellFont& font, OutputAttributes& said);
// The current cell font's changes in the main flow.
void WriteAttributeChanges(ExcelRun& r);
// The default font (number 0, 240 twips, no attributes, no colour).
CellFont DefaultCellFont();

// The size a font height is written with.
int32_t FontSize(const ExcelRun& r, int32_t height);

}  // namespace pvx::excel
