// Cells to the mode's writer, row ends, and the ends of sheets and of the document.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "writer/row_queue.h"
#include "writer/row_writers.h"
#include "writer/sheet_output.h"
#include "writer/sheet_structure.h"

namespace pvx::excel {
namespace {

constexpr int32_t kMaxFillColumns = 257;

// The twips setting has to outlive the reset: BeginSheetOutput sets it once for the run.
void ClearTabs() {
    const int twips = Tabs().twips;
    Tabs() = TabTable{};
    Tabs().twips = twips;
}

void EndRow(ExcelRun& r) {
    SheetOutput& o = r.out;
    // The HardReturn must go into the row queue behind the row's text, so it comes before the pop.
    // After the pop, the tab stops reach the target below while the text still waits, and so stand
    // ahead of it.
    if (o.mode == kModeTabbed || o.mode == kModePlaced) CodeBare(codes::HardReturn);
    PopOutputTarget();
    if (o.mode == kModeTabbed) WriteRowTabStops(r);
    ClearTabs();
    if (o.mode == kModeTable || o.mode == kModeColumns) {
        WriteTableRow(r);
        PushRowQueue(r);
    } else {
        FlushRowQueue(r);
    }
    o.line_position = o.left_margin;
    o.row_cell_count = 0;
    o.row_non_empty = 0;
}

// The text repeated, the last copy cut, to fill the cell's width.
void FillText(const SheetOutput& o, int32_t column, CellText& text) {
    // One column of the width is left out here and one more by the loop: a default width of 1296
    // gives k = 8 and 7 characters, so "ab" becomes "abababa".
    int32_t k = (o.positions[column + 1] - o.positions[column] - kTwipsPerColumn) / kTwipsPerColumn;
    k = std::min(k, kMaxFillColumns);
    // An empty text has to leave here, as appending it would never end the loop below.
    if (k <= 1 || text.empty()) {
        text.Clear();
        return;
    }
    const std::string pattern(text.view());
    text.Clear();
    while (text.size() < k - 1) {
        const int room = k - 1 - text.size();
        text.Append(std::string_view(pattern).substr(0, static_cast<size_t>(room)));
    }
}

}  // namespace

void EmitCell(ExcelRun& r, const CellRecord& in, CellText& text) {
    SheetOutput& o = r.out;
    CellRecord cell = in;
    if (o.selection.on) {
        // Positions and row_counter count from the selection's corner, so the cell's place is
        // shifted to match.
        cell.column -= o.selection.first_column;
        cell.row -= o.selection.first_row;
    }
    if (o.mode == kModeBinary) {
        WriteCellRecord(r, cell, text.view());
        return;
    }
    // Each row passed over is ended too, so a first cell in row 3 puts three empty rows before it.
    // Cells must come in rising row order: one from an earlier row would join the current row.
    while (o.row_counter < cell.row) {
        EndRow(r);
        ++o.row_counter;
    }
    // The writers read positions[column + 1], which exists up to column 255.
    cell.column = std::clamp(cell.column, 0, kSheetColumns - 1);
    if (cell.alignment == kAlignFill) {
        FillText(o, cell.column, text);
        cell.alignment = kAlignLeft;
    }
    switch (o.mode) {
        case kModePlaced:
            WritePlacedCell(r, cell, text);
            break;
        case kModeTable:
        case kModeColumns:
            StoreTableCell(r, cell, text);
            break;
        default:
            WriteTabbedCell(r, cell, text);
            break;
    }
}

void EndSheetOutput(ExcelRun& r) {
    SheetOutput& o = r.out;
    if (o.mode == kModeBinary) {
        WriteEndOfSheet();
    } else {
        // EmitCell ends a row only when a later one begins, so the sheet's last row is ended here.
        // EndRow leaves the row queue pushed; the pop lets ColumnsEnd and a following page break
        // go below it.
        EndRow(r);
        PopOutputTarget();
        if (o.mode == kModeTable || o.mode == kModeColumns) CodeBare(codes::ColumnsEnd);
    }
    o.row_counter = 0;
    o.row_cell_count = 0;
    o.row_non_empty = 0;
}

void EndDocumentOutput(ExcelRun& r) {
    EndSheetOutput(r);
    if (r.out.mode == kModeBinary) {
        WriteEndOfFile();
    } else if (r.out.row_queue >= 0) {
        // EndSheetOutput has already taken the queue off the targets, so it can be freed; -1 keeps
        // PushRowQueue from using it again.
        QueueFree(r.out.row_queue);
        r.out.row_queue = -1;
    }
}

}  // namespace pvx::excel
