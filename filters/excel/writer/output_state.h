// The sheet emitter's state for one run: the output mode, page set-up, column positions, the
// current row's tab stops and what the output last said about the character attributes.
#pragma once

#include <cstdint>
#include <string>

#include "pvx/tabs.h"
#include "writer/cell_record.h"

namespace pvx::excel {

// Output modes.
inline constexpr int kModeTabbed = 0;   // tabbed text
inline constexpr int kModePlaced = 1;   // text placed with blanks
inline constexpr int kModeTable = 2;    // a table
inline constexpr int kModeColumns = 3;  // plain columns
inline constexpr int kModeBinary = 4;   // the binary sheet structure

inline constexpr int kSheetColumns = 256;
inline constexpr int32_t kTwipsPerColumn = 144;  // a character column: a tenth of an inch
inline constexpr int32_t kDefaultColumnWidth = 9 * kTwipsPerColumn;
inline constexpr int32_t kPageValue = 16104;
inline constexpr int32_t kDefaultFontSize = 240;

// What the output last said about the character attributes (modes 0, 2 and 3).
struct OutputAttributes {
    int32_t font = 0;
    int32_t size = kDefaultFontSize;
    int32_t colour_class = 0;
    uint8_t attributes[kFontSlots] = {};
};

// A cell of the current row in a table or column layout (modes 2 and 3): its column, look,
// and whether it is empty, so that the text before it may run on into it.
struct RowCell {
    int32_t column = 0;
    uint8_t top_left = 0;
    uint8_t bottom_right = 0;
    int32_t alignment = kAlignLeft;
    bool continuation = false;
};

// The cells to convert. Off: every cell.
struct RangeSelection {
    bool on = false;
    int32_t first_sheet = 0, last_sheet = 0;
    int32_t first_column = 0, last_column = 0;
    int32_t first_row = 0, last_row = 0;
    std::string name;  // a defined name to select by, matched against NAME records
};

struct SheetOutput {
    int mode = kModeTabbed;
    bool units_twips = true;  // measures given to the setters are twips, else tenths of an inch
    int size_mode = 2;        // how a font height becomes a size
    int text_code_page = 819;
    int32_t column_widths[kSheetColumns] = {};
    int32_t default_width = kDefaultColumnWidth;
    int32_t left_margin = 4 * kTwipsPerColumn;
    int32_t right_margin = 76 * kTwipsPerColumn;
    int32_t top_margin = 2 * kTwipsPerColumn;
    int32_t bottom_margin = 2 * kTwipsPerColumn;
    int32_t page_value = kPageValue;
    // The used range of the sheet.
    int32_t first_column = 0, first_row = 0, last_column = 255, last_row = 0x7FFF;
    // The left edge of each output column, in twips from the page's edge; the last entry is
    // the right edge of the 256th. With a selection the first is the selection's first column.
    int32_t positions[kSheetColumns + 1] = {};
    int32_t columns = kSheetColumns;  // the output columns of the sheet (selected or used)
    int32_t sheet_count = 1;
    bool landscape = false;
    int row_queue = -1;  // collects the current row (modes 0-3)
    int32_t row_counter = 0;
    bool first_sheet = true;
    bool force_tabs = true;            // the next row writes its stops whatever the last row said
    TabTable previous_tabs;            // the stops as last written
    int32_t line_position = 0;         // mode 1: the twips reached on the current line
    RowCell row_cells[kSheetColumns];  // modes 2 and 3: the current row's cells
    int row_cell_count = 0;
    int row_non_empty = 0;
    OutputAttributes said;
    RangeSelection selection;
};

}  // namespace pvx::excel
