/*
 * Turns a pending table row start or table end into records. StartTableRow drives it: it either
 * leaves the table, or opens a column region when none is open or the definition differs, and then
 * writes the row and cell records that the due flags ask for. OpenRegion sets those flags and
 * keeps a copy of the definition, which decides whether a later row can go on in the same region.
 * Saving and restoring set this state aside together with its pending bits.
 */
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/sub_documents.h"
#include "reader/tab_stops.h"
#include "reader/tables.h"

namespace pvx::rtf {
namespace {

// Rows lower than this carry no height.
constexpr int32_t kLeastRowHeight = 300;

// Unequal cell counts return early, so one loop bound serves both rows. Borders are not compared,
// since each TableRow record carries its own.
bool DefinitionChanged(const RtfTableRow& a, const RtfTableRow& b) {
    if (a.row_height != b.row_height || a.cell_count != b.cell_count || a.gap != b.gap) {
        return true;
    }
    for (int i = 0; i < a.cell_count; ++i) {
        if (a.cells[i].width != b.cells[i].width) return true;
    }
    return false;
}

// The free space beside a centred or right-aligned row: the text width less the row's.
int32_t AlignmentSpace(const RtfReader& r) {
    const RtfTableRow& row = r.table.current;
    if (row.alignment != 2 && row.alignment != 3) return 0;
    int32_t width = 0;
    for (int i = 0; i < row.cell_count; ++i)
        width += row.cells[i].width + 2 * row.gap;
    const RtfDocumentState& d = r.doc;
    // On a 12240-twip page with 1800 margins, two 2000-twip cells at gap 100 take 4400 and leave
    // 4240: centred the row moves by 2120, right-aligned by 4240. A row wider than the text gets
    // 0, not a negative shift.
    int32_t space = std::max(d.page_width - d.right_margin - d.left_margin - width, 0);
    return row.alignment == 2 ? space / 2 : space;
}

// The cells as text columns, each at its own width: first in tenth-inch columns, then in
// twips. A merged run keeps the width of every cell it covers, so the cells behind it stay
// where the document puts them.
void WriteColumnDefinition(const RtfReader& r) {
    const RtfTableRow& row = r.table.current;
    int flags = row.alignment == 2 ? 0x2E : row.alignment == 3 ? 0x3E : 0x0E;
    int32_t start = row.left_edge + row.gap + AlignmentSpace(r) + r.doc.left_margin;
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(flags);
    ParamDecWord(row.cell_count);
    for (bool twips : {false, true}) {
        int32_t x = start;
        for (int i = 0; i < row.cell_count; ++i) {
            // From a start of 1900, widths of 2000 and gap 100 give 1900 to 3900, then 4100 to
            // 6100.
            int32_t left = x;
            x += row.cells[i].width;
            ParamDecWord(twips ? left : Columns(left));
            ParamDecWord(twips ? x : Columns(x));
            ParamDecWord(0);
            x += 2 * row.gap;
        }
    }
    CodeEnd();
}

void WriteTableRowRecord(RtfReader& r) {
    const RtfTableRow& row = r.table.current;
    CodeBegin(codes::TableRow);
    ParamDecWord(row.cell_count);
    bool tall = row.row_height >= kLeastRowHeight;
    // Height in 240-twip lines, halves rounded up: 300 gives 1 and 360 gives 2.
    ParamDecWord(tall ? (row.row_height + 120) / 240 : 0);
    ParamDecWord(tall ? row.row_height : 0);
    for (int i = 0; i < row.cell_count; ++i)
        ParamHexWord(row.cells[i].border);
    ParamDecWord(row.alignment);
    CodeEnd();
    if (InHeaderFooter(r)) CountHeaderFooterLine(r);
}

void OpenRegion(RtfReader& r) {
    TableState& t = r.table;
    ParagraphState& p = r.para;
    // The old region has to end first, so that regions follow one another and do not nest.
    if (t.region_open) CodeBare(codes::ColumnsEnd);
    if (p.tabs_defined || IsPending(r, pending::kTabs)) {
        ClearPending(r, pending::kTabs);
        EmitTabTable(r);
    }
    if (p.full_justification && (r.doc.paragraph_flags & para::kJustified) == 0) {
        CodeBare(codes::JustifyLeft);
        p.full_justification = false;
    }
    t.region_open = true;
    // The cell index reached so far becomes the cell count, held to kMaxTableCells; at index 0 the
    // defined count stands. WriteColumnDefinition reads the count, so this comes before it.
    if (t.current_cell != 0) t.current.cell_count = std::min(t.current_cell, kMaxTableCells);
    if (r.frame.open) t.in_frame = true;
    WriteColumnDefinition(r);
    CodeBare(codes::ColumnsBegin);
    t.row_start_due = true;
    t.cell_start_due = true;
    t.previous = t.current;
}

}  // namespace

// Cells are numbered from 1 in the record. Index 1 with merge 3 goes out as cell 2, run 3; an
// index past the definition gets run 1.
void WriteTableCell(RtfReader& r) {
    const TableState& t = r.table;
    int32_t run = 1;
    if (t.current_cell < t.current.cell_count)
        run = std::max(t.current.cells[t.current_cell].merge, 1);
    DecRecord(codes::TableCell, {t.current_cell + 1, run, 1, 0, 0, 2, 0});
}

void StartTableRow(RtfReader& r) {
    TableState& t = r.table;
    if (IsPending(r, pending::kLeaveTable)) {
        LeaveTable(r);
        return;
    }
    if (!t.region_open || DefinitionChanged(t.current, t.previous)) OpenRegion(r);
    // The row record precedes its first cell, and the index reset here makes WriteTableCell number
    // that cell 1.
    if (t.row_start_due) {
        WriteTableRowRecord(r);
        t.row_start_due = false;
        t.current_cell = 0;
        t.cell_start_due = true;
    }
    if (t.cell_start_due) {
        WriteTableCell(r);
        t.cell_start_due = false;
    }
    ClearPending(r, pending::kTableRow);
}

void LeaveTable(RtfReader& r) {
    TableState& t = r.table;
    if (t.region_open) CodeBare(codes::ColumnsEnd);
    t.in_table = false;
    t.region_open = false;
    t.in_frame = false;
    t.row_start_due = false;
    t.cell_start_due = false;
    ClearPending(r, pending::kLeaveTable | pending::kTableRow);
}

void SaveTableState(RtfReader& r, TableSnapshot& into) {
    into.state = r.table;
    // Copied before ClearPending below takes these bits away.
    into.pending = r.doc.pending_changes & (pending::kTableRow | pending::kLeaveTable);
    r.table.in_table = false;
    r.table.region_open = false;
    r.table.in_frame = false;
    r.table.row_start_due = false;
    r.table.cell_start_due = false;
    ClearPending(r, pending::kTableRow | pending::kLeaveTable);
}

void RestoreTableState(RtfReader& r, const TableSnapshot& from) {
    r.table = from.state;
    MarkPending(r, from.pending);
}

int32_t TableCellWidth(const RtfReader& r) {
    const TableState& t = r.table;
    // A cell past the definition has no width either, and the count check keeps the index within
    // the defined cells.
    if (!t.in_table || !t.region_open || t.current_cell >= t.current.cell_count) return -1;
    int32_t width = t.current.cells[t.current_cell].width;
    return width > 0 ? width : -1;
}

}  // namespace pvx::rtf
