// The workbook's fonts, the font-name list the output numbers fonts by, the colour palette,
// and the current cell font that the sheet emitter writes.
#pragma once

#include <cstdint>

#include "reader/excel_run.h"

namespace pvx::excel {

// Font attribute flags.
inline constexpr int32_t kFontBold = 0x01;
inline constexpr int32_t kFontItalic = 0x02;
inline constexpr int32_t kFontUnderline = 0x04;
inline constexpr int32_t kFontSubscript = 0x08;
inline constexpr int32_t kFontSuperscript = 0x10;
inline constexpr int32_t kFontDoubleUnderline = 0x20;
inline constexpr int32_t kFontStrikeout = 0x40;

// The 56 colours of a workbook that brings no palette of its own.
void LoadDefaultPalette(ExcelRun& r);

// A FONT record (0x31, 0x231): its height, attributes, colour and face. Bold, italic and
// strikeout come from the attribute word (and underline at BIFF2-4, where the word has it);
// BIFF5 adds superscript and subscript from the escapement and single and double underline
// from the underline byte. Outline and shadow are not carried. Fonts beyond 100 are dropped.
void ReadFont(ExcelRun& r);
// A PALETTE record (0x92): the workbook's colours, its first 56 kept.
void ReadPalette(ExcelRun& r);

// Adds a face name to the font-name list: at most 30 characters of it, once, while the list
// has fewer than 35 names.
void AddFontName(ExcelRun& r, const char* name);
// The name's position in the list, 0 when it is not there.
int FontNumber(const ExcelRun& r, const char* name);

// Arial at 10 points, for a sheet whose workbook names no font.
void AddDefaultFont(ExcelRun& r);

// The table entry a cell's font index means: the file's numbering skips index 4 at BIFF3-5.
// -1 when there is no such font.
int FontEntryIndex(const ExcelRun& r, int32_t index);
// Makes font `index` of the table the current cell font, each attribute flag in its slot;
// an index without a font gives the default font (number 0, 240 twips, no attributes).
void SetCellFont(ExcelRun& r, int32_t index);
// The colour class of a palette index: 4 red, 2 green, 1 blue for each component above 127;
// only pure white keeps all three.
int ColourClass(const ExcelRun& r, int32_t index);

// A palette entry as a colour of the cell record, or no colour when the index lies outside
// the palette.
CellColour PaletteColourAt(const ExcelRun& r, int32_t entry);

}  // namespace pvx::excel
