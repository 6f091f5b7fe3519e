// The table state machine: the intermediate table codes become Word 6 cell and row marks.
// A row yields each cell's paragraphs ended by character 7, and one more 7, the row's end,
// whose paragraph carries the row's definition.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/dispatch.h"
#include "writer/input.h"
#include "writer/paragraphs.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int kCellMark = 7;

// Ends the open cell, or the row after its last cell: the code comes again after the mark.
// -1 when neither is due.
int CloseCellOrRow(int code_again) {
    WriterState& w = W();
    const int n = w.para_pending.cell_count;
    if (n >= w.current_cell) {
        PushBackCode(code_again);
        ++w.current_cell;
        return kCellMark;
    }
    if (n + 1 == w.current_cell) {
        PushBackCode(code_again);
        w.para_pending.row_end_value = 1;
        w.para_pending.row_end = 1;
        ++w.current_cell;
        return kCellMark;
    }
    return -1;
}

int Handle(int code) {
    WriterState& w = W();
    w.para_changed |= HandleParagraphCode(code, w.para_pending, w.section_pending, true);
    pvx::CodeSkip();
    return -1;
}

int TableCell() {
    WriterState& w = W();
    const int cell = pvx::ParamDecRead();
    if (cell < 1 || cell > w.para_pending.cell_count) {
        // A cell the row does not have opens nothing.
        pvx::CodeSkip();
        return -1;
    }
    w.current_cell = cell;
    UnreadDecimalParam(static_cast<uint32_t>(cell));
    if (cell > w.cells_opened) {
        // The cell before it ends first.
        PushBackCode(c::TableCell);
        ++w.cells_opened;
        w.indents_computed = 0;
        return kCellMark;
    }
    return Handle(c::TableCell);
}

}  // namespace

int TableStateCode(int code) {
    WriterState& w = W();
    switch (code) {
        case c::TableRow: {
            int mark = CloseCellOrRow(c::TableRow);
            if (mark >= 0) return mark;
            Handle(code);
            w.cells_opened = 1;
            w.current_cell = 1;
            return -1;
        }
        case c::TableCell:
            return TableCell();
        default:  // TableRowEnd, ColumnsEnd
            if (w.table_mode != 1) {
                // The end of text columns.
                w.section_changed |= HandleSectionCode(code, w.section_pending);
                pvx::CodeSkip();
                return -1;
            }
            if (int mark = CloseCellOrRow(c::ColumnsEnd); mark >= 0) return mark;
            Handle(code);
            w.cells_opened = -1;
            w.current_cell = -1;
            w.table_mode = 0;
            return -1;
    }
}

}  // namespace word6::writer
