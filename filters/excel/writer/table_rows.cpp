// Modes 2 and 3: a table, each sheet row a TableRow whose cells begin with TableCell, and
// plain columns, each cell a column ended by a ColumnBreak. A row's cells are kept while its
// text goes into the row queue, each non-empty cell's text after a zero byte that marks its
// start; at the row's end the queue is copied with each mark replaced by the cell's start.
// A left-aligned text spans the empty cells after it, up to the next text (the last text of
// a row up to the row's end), as a spreadsheet lets it run on.
#include <algorithm>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "writer/row_writers.h"
#include "writer/sheet_output.h"

namespace pvx::excel {
namespace {

constexpr char kOutsideTable[] = "cells outside the sheet's used range were left out of the table";
constexpr char kOutOfOrder[] =
    "cells given again for a column, or out of their row's column order, were left out of "
    "the table";
constexpr int kStartMark = 0;

void DecRecord(int code, std::initializer_list<int32_t> values) {
    CodeBegin(code);
    for (int32_t v : values)
        ParamDecWord(v);
    CodeEnd();
}

int AlignmentCode(int32_t alignment) {
    if (alignment == kAlignCentre) return 2;
    if (alignment == kAlignRight) return 3;
    return 0;
}

class RowWriter {
  public:
    explicit RowWriter(SheetOutput& o) : o_(o), table_(o.mode == kModeTable) {}

    void Begin() {
        if (!table_) return;
        CodeBegin(codes::TableRow);
        ParamDecWord(o_.columns);
        ParamDecWord(0);
        ParamDecWord(0);
        int k = 0;
        for (int32_t column = 0; column < o_.columns; ++column) {
            while (k < o_.row_cell_count && o_.row_cells[k].column < column)
                ++k;
            const bool here = k < o_.row_cell_count && o_.row_cells[k].column == column;
            ParamHexByte(here ? o_.row_cells[k].top_left : 0, 0);
            ParamHexByte(here ? o_.row_cells[k].bottom_right : 0, 1);
        }
        ParamDecWord(0);
        CodeEnd();
    }

    // The next cell with a text begins: the cell before it ends, the empty ones between go.
    void StartCell() {
        while (next_ < o_.row_cell_count && o_.row_cells[next_].continuation)
            ++next_;
        if (next_ >= o_.row_cell_count) return;
        const RowCell& cell = o_.row_cells[next_];
        EndCell();
        EmptyCellsUpTo(cell.column);
        const int32_t span = Span(next_);
        if (table_)
            DecRecord(codes::TableCell,
                      {cell.column + 1, span, 1, 0, AlignmentCode(cell.alignment), 0, 2});
        span_ = span;
        reached_ = cell.column + span;
        ++next_;
    }

    void End() {
        EndCell();
        EmptyCellsUpTo(o_.columns);
        CodeBare(codes::TableRowEnd);
    }

  private:
    void EndCell() {
        for (; span_ > 0; --span_)
            CodeBare(codes::ColumnBreak);
    }

    void EmptyCellsUpTo(int32_t column) {
        for (; reached_ < column; ++reached_) {
            if (table_) DecRecord(codes::TableCell, {reached_ + 1, 1, 1, 0, 0, 0, 2});
            CodeBare(codes::ColumnBreak);
        }
    }

    int32_t Span(int index) const {
        const RowCell& cell = o_.row_cells[index];
        if (!table_ || cell.alignment == kAlignCentre || cell.alignment == kAlignRight) return 1;
        for (int k = index + 1; k < o_.row_cell_count; ++k) {
            if (!o_.row_cells[k].continuation) return o_.row_cells[k].column - cell.column;
        }
        return o_.columns - cell.column;
    }

    SheetOutput& o_;
    const bool table_;
    int next_ = 0;         // the next kept cell to look at
    int32_t span_ = 0;     // the columns the open cell spans
    int32_t reached_ = 0;  // the first column no cell has covered
};

}  // namespace

void StoreTableCell(ExcelRun& r, const CellRecord& cell, const CellText& text) {
    SheetOutput& o = r.out;
    if (cell.column >= o.columns) {
        Warn(kExitWarningPartial, kOutsideTable);
        return;
    }
    if (o.row_cell_count >= kSheetColumns) {
        Warn(kExitWarningPartial, kRowFull);
        return;
    }
    if (o.row_cell_count > 0 && cell.column <= o.row_cells[o.row_cell_count - 1].column) {
        Warn(kExitWarningPartial, kOutOfOrder);
        return;
    }
    RowCell& kept = o.row_cells[o.row_cell_count++];
    kept.column = cell.column;
    kept.top_left = cell.top_left;
    kept.bottom_right = cell.bottom_right;
    kept.alignment = cell.alignment;
    kept.continuation = text.empty();
    if (text.empty()) return;
    ++o.row_non_empty;
    OutByte(kStartMark);
    WriteAttributeChanges(r);
    WriteCellText(o.text_code_page, text.view());
    WriteAttributeChanges(r, DefaultCellFont(), o.said);
}

void WriteTableRow(ExcelRun& r) {
    SheetOutput& o = r.out;
    RowWriter row(o);
    row.Begin();
    uint8_t block[1024];
    for (int32_t n; (n = QueueGetBytes(o.row_queue, block, sizeof block)) > 0;) {
        int32_t from = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (block[i] != kStartMark) continue;
            if (i > from) OutBytes(kNoFile, block + from, i - from);
            row.StartCell();
            from = i + 1;
        }
        if (n > from) OutBytes(kNoFile, block + from, n - from);
    }
    row.End();
}

}  // namespace pvx::excel
