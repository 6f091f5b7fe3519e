// The table being converted: its columns, the row being built and the cell last written.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace pvx::wp6 {

// A table keeps 50 columns; further column functions are not taken.
inline constexpr int kTableColumnsMax = 50;

struct TableColumn {
    int32_t left = 0;  // twips
    int32_t right = 0;
    int32_t alignment = 0;
    int32_t vertical = 0;  // the high nibble of the column's attribute byte
};

// One cell's format, from its row or cell function.
struct CellFormat {
    int32_t column_span = 1;
    int32_t row_span = 1;
    int32_t span_flag = 0;
    int32_t alignment = 0;
    int32_t vertical_alignment = 0;
    int32_t vertical = 0;
    uint16_t border_word = 0;
    uint16_t attributes = 0;
    uint16_t attributes2 = 0;
    int32_t fill_percent = 0;
    std::vector<uint8_t> formula;
};

struct TableState {
    bool on = false;  // between a table-on function and the table's end
    TableColumn columns[kTableColumnsMax];
    int column_count = 0;
    int32_t left_edge = 0;
    std::vector<uint16_t> borders;  // one word per column of the row being built
    int border_slot = 0;            // the entry of the cell being written
    int32_t cell_position = 0;      // columns covered in the current row
    int32_t cells_written = 0;      // columns with a TableCell of their own
    int row_queue = -1;             // the open row's cells, diverted; -1 with no row open
    int32_t rows = 0;               // rows finished
    CellFormat previous;
    bool formula_pending = false;
    std::vector<std::pair<int32_t, int32_t>> spans;  // (first column, columns) of wide cells
    uint16_t border_word = 0;                        // the table's own: top, left, bottom, right
    int default_nibble = 1;                          // a side's line style when a cell names none
};

}  // namespace pvx::wp6
