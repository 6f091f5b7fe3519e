// The state tables and frames keep for the whole run: the stack of table buffers, the row
// being converted, the two kept row-end look-ups and the frame flags.
#pragma once

#include <cstdint>
#include <vector>

#include "properties.h"
#include "structure.h"

namespace word6::reader {

// At most this many rows are laid out together; a longer table goes out in several buffers.
inline constexpr int kMaxBufferedRows = 100;
// Tables nested through notes and text boxes inside cells, each with a buffer of its own.
inline constexpr int kMaxTableLevels = 8;
inline constexpr int kSavedShadings = kMaxCells + 1;

struct TableBuffer {
    int queue = -1;  // -1: a level past the limit, written straight through
    std::vector<LaidRow> rows;
};

// The last answer of a row-end look-up: for every position from start to end the same one,
// a row end found, or none (the search from there meets the table's end first).
struct KeptRowEnd {
    bool valid = false;
    bool found = false;
    int32_t start = 0, end = 0;
    ParagraphProperties row;
};

struct TableState {
    std::vector<TableBuffer> levels;
    bool row_open = false, row_closed = false, table_ended = false;
    int cell = 1;
    int cell_marks[6] = {1, 1, 1, 1, 1, 1};
    // The current row before its merged cells were collapsed.
    int cells_before_merge = -1;
    uint8_t continuation[kMaxCells + 1] = {};
    int shading_count = -1;  // -1: none saved
    Shading shadings[kSavedShadings] = {};
    KeptRowEnd ahead, behind;
    // A TableCell was written since the last paragraph's codes: it leaves the cell's text
    // left-aligned, so the next paragraph's justification is stated again.
    bool cell_left = false;
    bool frame_open = false, frame_in_table = false;
};
TableState& Tables();

}  // namespace word6::reader
