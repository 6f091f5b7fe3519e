// Tables: rows with their cell edges, borders and merged cells, and the breaks between
// cells.
#include "writer/tables.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/column_edges.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/paragraph_props.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// From index 30 on a cell's end is a paragraph end: RTF rows hold 31 cells here.
constexpr int kCellsWithWords = 30;

// The row definition, the cell breaks and the row end all use this count, so a row gets as many
// "\cell" words as "\cellx" edges. RTF readers rely on the two agreeing.
int32_t CellLimit() {
    return std::min(Writer().table.cell_count, kMaxTableCells);
}

void WriteCellWord() {
    WriteWord(kw::kCell);
    ++Writer().table.cells_written;
}

// The cells of the open row that no break has ended, and the row's end.
void FinishRow() {
    RtfTableState& t = Writer().table;
    // Bare "\cell" words, not WriteCellWord, because the count is set in one step below.
    for (int32_t i = t.cells_written; i < CellLimit(); ++i)
        WriteWord(kw::kCell);
    t.cells_written = CellLimit();
    WriteWord(kw::kRow);
}

// The line of a border kind.
int BorderLineWord(int kind) {
    switch (kind) {
        case 2:
            return kw::kBrdrdb;
        case 3:
        case 4:
            return kw::kBrdrdot;
        case 5:
        case 6:
            return kw::kBrdrth;
        case 7:
            return kw::kBrdrhair;
        case 8:
            return kw::kBrdrsh;
        // Kind 1 and the kinds above 8 become a single line. Kind 0, no border, is filtered out by
        // WriteCellBorders.
        default:
            return kw::kBrdrs;
    }
}

void WriteCellBorders(uint16_t border) {
    static constexpr int kSides[] = {kw::kClbrdrt, kw::kClbrdrl, kw::kClbrdrb, kw::kClbrdrr};
    for (int side = 0; side < 4; ++side) {
        // Four bits per side, from the top bits down: top, left, bottom, right. 0x1203 gives a
        // single line at the top, a double one at the left, none at the bottom and a dotted one at
        // the right.
        const int kind = (border >> (12 - 4 * side)) & 0x0F;
        if (kind == 0) continue;
        WriteWord(kSides[side]);
        WriteWord(BorderLineWord(kind));
    }
}

void WriteRowDefinition(int32_t cells, int32_t height) {
    RtfWriterState& w = Writer();
    RtfTableState& t = w.table;
    int64_t gaps = 0;
    for (int32_t i = 0; i + 1 < cells; ++i)
        gaps += static_cast<int64_t>(t.cells[i + 1].left) - t.cells[i].right;
    // RTF has one gap for the whole row, so the gaps between neighbouring cells are averaged;
    // overlapping cells give 0.
    const int64_t gap = cells > 1 ? std::max<int64_t>(gaps / (cells - 1), 0) : 0;
    WriteWord(kw::kTrowd);
    if (t.row_alignment == 2) WriteWord(kw::kTrqc);
    if (t.row_alignment == 3) WriteWord(kw::kTrqr);
    // RTF takes a positive height as a minimum, so a row can still grow with its text.
    if (height > 0) WriteKeyword(kw::kTrrh, height);
    const int64_t first_left = t.cells[0].left;
    const int64_t indent = std::max<int64_t>(first_left - w.left_margin, 0);
    // RTF insets cell text by "\trgaph" on both sides, so the row starts half a gap further left
    // to keep the text in place. Example with margin 1440 and cells 1440 to 4320 and 4560 to 9000:
    // the gap is 240, "\trleft" is -120, and the edges are 2880 - 120 + 240 = 3000 and 7560 - 120
    // + 240 = 7680.
    const int64_t row_left = ClampTwips(indent - gap / 2);
    WriteKeywordSigned(kw::kTrleft, row_left);
    WriteKeyword(kw::kTrgaph, gap / 2);
    int32_t merged_left = 0;
    for (int32_t i = 0; i < cells; ++i) {
        const RtfTableCell& cell = t.cells[i];
        // A span of 3 writes "\clmgf" here and "\clmrg" for the next two cells, whose own spans
        // are not looked at. Merged cells still get borders and an edge, since each cell of the
        // row needs its "\cellx".
        if (merged_left > 0) {
            WriteWord(kw::kClmrg);
            --merged_left;
        } else if (cell.span > 0) {
            WriteWord(kw::kClmgf);
            merged_left = cell.span - 1;
        }
        WriteCellBorders(cell.border);
        const int64_t width = std::max<int64_t>(cell.right - first_left, 0);
        WriteKeywordSigned(kw::kCellx, ClampTwips(width + row_left + gap));
    }
}

}  // namespace

void DefineTable(int n) {
    RtfTableState& t = Writer().table;
    // A count above 0 is what tells the column and cell handlers that a table is open; EndTable
    // sets it back to 0.
    t.cell_count = std::min(n, kMaxTableCells);
    RtfColumnEdges edges[kMaxTableCells];
    ReadColumnEdges(n, edges, kMaxTableCells);
    // Borders and spans are cleared in the unused slots too, the extra one at the end included, so
    // nothing of an earlier table shows through.
    for (int32_t i = 0; i < kMaxTableCells + 1; ++i) {
        if (i < t.cell_count) {
            t.cells[i].left = edges[i].left;
            t.cells[i].right = edges[i].right;
        }
        t.cells[i].border = 0;
        t.cells[i].span = 0;
    }
    t.alignment = kRtfAlignNone;
    t.row_alignment = 0;
}

void TableColumnsBegin() {
    RtfWriterState& w = Writer();
    if (w.doc.line_width <= 0) return;
    WriteWord(kw::kPar);
    w.doc.line_width = 0;
}

int BeginTableRow(int, int) {
    RtfWriterState& w = Writer();
    RtfTableState& t = w.table;
    ParamReader p;
    const int count = p.Dec();
    p.Dec();
    const int height = p.Dec();
    t.cell_index = 0;
    // Borders past the last slot are still read, because the alignment comes behind them. A border
    // of -1 leaves the cell the one it had, and a short record ends the loop early.
    for (int i = 0; i < count && !p.Ended(); ++i) {
        const int border = p.Hex();
        if (i < kMaxTableCells && border != -1) t.cells[i].border = static_cast<uint16_t>(border);
    }
    const int alignment = p.Dec();
    CodeSkip();
    if (w.in_table_note) return 0;  // a row in a note of a cell: none of the cell's table
    // A row outside any table definition has no cells to place. The cells are the table's:
    // a reader that changes them writes a new definition first.
    if (t.cell_count <= 0) return 0;
    t.row_alignment = alignment == 2 || alignment == 3 ? alignment : 0;
    WritePendingParagraph();
    WriteWord(kw::kIntbl);
    // A row is closed only when the next one begins or the table ends. FinishRow needs the old
    // cells_written, so the count is reset after it.
    if (t.row_open) {
        FinishRow();
    } else {
        t.row_open = true;
    }
    WriteRowDefinition(CellLimit(), height);
    t.cells_written = 0;
    // The look-ahead before the row read all of it, for the merged cells; the first cell's
    // paragraph has properties of its own.
    ParagraphLookAhead(0);
    WriteParagraphProps(0);
    return 0;
}

int BeginTableCell(int, int) {
    RtfWriterState& w = Writer();
    ParamReader p;
    int values[5];
    for (int& v : values)
        v = p.Dec();
    // The record is consumed before the test for a note, so that both ways out leave the input
    // behind it.
    CodeSkip();
    if (w.in_table_note) return 0;
    int32_t& flags = w.doc.writer_paragraph_flags;
    // Only the last of the five parameters is used, the cell's alignment.
    switch (values[4]) {
        case 1:
            WriteWord(kw::kQj);
            w.alignment_override = kRtfAlignJustify;
            SetParaFlags(kParaJustified);
            w.doc.writer_paragraph_pending = 1;
            break;
        case 2:
            WriteWord(kw::kQc);
            w.alignment_override = kRtfAlignCentre;
            SetParaFlags(kParaCentred);
            w.doc.writer_paragraph_pending = 1;
            break;
        case 3:
            WriteWord(kw::kQr);
            w.alignment_override = kRtfAlignRight;
            SetParaFlags(kParaFlushRight);
            w.doc.writer_paragraph_pending = 1;
            break;
        default:
            // A cell without an alignment of its own drops the one left by the cell before; the
            // loop stops at the first flag it finds set.
            for (int32_t flag : {kParaCentred, kParaFlushRight, kParaJustified}) {
                if (TestClearParaFlags(flags, flag) != 0) {
                    w.doc.writer_paragraph_pending = 1;
                    break;
                }
            }
            w.alignment_override = kRtfAlignNone;
            break;
    }
    w.table.alignment = w.alignment_override;
    return 0;
}

void TableCellBreak(int code) {
    RtfWriterState& w = Writer();
    RtfTableState& t = w.table;
    w.doc.line_width = 0;
    const int32_t previous = t.cell_index;
    // Stops at INT32_MAX instead of overflowing, since surplus breaks keep counting up.
    if (t.cell_index < INT32_MAX) ++t.cell_index;
    // In a row of 3 cells the first three breaks write "\cell" and a fourth only "\par", so
    // surplus text stays in the row as paragraphs.
    if (previous < kCellsWithWords && t.cell_index <= CellLimit()) {
        WriteCellWord();
    } else {
        WriteWord(kw::kPar);
    }
    if (code == codes::TableRowEnd) {
        // A row end at the second of 4 cells writes the two missing "\cell" words here. "\row" is
        // left to FinishRow, which then finds no cell to add.
        while (t.cells_written < CellLimit())
            WriteCellWord();
    }
    ParagraphLookAhead(0);
}

void EndTable() {
    RtfWriterState& w = Writer();
    RtfTableState& t = w.table;
    // Has to come before cell_count is cleared, or CellLimit would be 0 and the missing cells
    // would not be written.
    if (t.row_open) FinishRow();
    // "\pard" takes "\intbl" off, without which the following text would still belong to the
    // table. It resets the other paragraph properties too, so they are written again below.
    WriteWord(kw::kPard);
    t.cell_count = 0;
    t.row_open = false;
    WriteParagraphProps(0);
    ParagraphLookAhead(0);
}

void EndOpenTableAtDocumentEnd() {
    // After a normal table end the count is 0, so nothing is closed twice.
    if (Writer().table.cell_count > 0) EndTable();
}

}  // namespace pvx
