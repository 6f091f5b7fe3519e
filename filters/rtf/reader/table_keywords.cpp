/*
 * Handles the keywords that describe a table row and those that divide its text into cells, along
 * with paragraph borders. \trowd starts a fresh definition; the cell keywords then fill the cell
 * at current_cell until \cellx gives its right edge and moves on. Border keywords work in pairs: a
 * side is remembered first, and the kind that follows is applied to it. Row starts are mostly just
 * marked pending, but EndCell writes one itself when it is still due.
 */
#include <algorithm>
#include <cstdlib>

#include "pvx/catalogue.h"
#include "reader/attribute_flush.h"
#include "reader/frames.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/styles.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

struct BorderSide {
    int id;
    int shift;  // of the side's nibble; -1 for all four
    bool cell;  // a cell's border rather than the paragraph's
};

// Four nibbles make up a border word: from the top, they are top, left, bottom and right. The
// shifts here must agree with the masks in AddCell.
constexpr BorderSide kSides[] = {
    {kw::kClbrdrb, 4, true}, {kw::kBrdrb, 4, false},  {kw::kClbrdrt, 12, true},
    {kw::kBrdrt, 12, false}, {kw::kClbrdrl, 8, true}, {kw::kBrdrl, 8, false},
    {kw::kClbrdrr, 0, true}, {kw::kBrdrr, 0, false},  {kw::kBox, -1, false},
};

struct BorderKind {
    int id;
    int32_t kind;
};

// Each kind has to fit in one nibble, or it would spill into the neighbouring side.
constexpr BorderKind kKinds[] = {
    {kw::kBrdrs, 1},  {kw::kBrdrdb, 2},   {kw::kBrdrdot, 4},
    {kw::kBrdrth, 5}, {kw::kBrdrhair, 7}, {kw::kBrdrsh, 8},
};

// The row definition's cell being described, or null past the last one a row holds.
RtfTableCell* DescribedCell(TableState& t) {
    return t.current_cell < kMaxTableCells ? &t.current.cells[t.current_cell] : nullptr;
}

int32_t WithKind(int32_t word, int shift, int32_t kind) {
    // Kind 2 for all sides gives 0x2222 and replaces the old word. For one side the other nibbles
    // are kept: kind 5 at shift 8 turns 0x1000 into 0x1500.
    return shift < 0 ? kind * 0x1111 : (word | (kind << shift)) & 0xFFFF;
}

void BeginRowDefinition(RtfReader& r) {
    TableState& t = r.table;
    t.cell_note = false;
    // The old definition is kept as the previous row before it is cleared; the other order would
    // lose it.
    t.previous = t.current;
    t.current = RtfTableRow{};
    t.current_cell = 0;
    t.border_side = 0;
    t.cell_border = false;
    t.last_cellx = 0;
    MarkPending(r, pending::kTableRow);
}

void AddCell(RtfReader& r, int32_t n) {
    TableState& t = r.table;
    RtfTableCell* cell = DescribedCell(t);
    if (cell == nullptr) return;  // a row holds no more cells
    // An edge equal to the last one makes a cell of no width. Its left border and the right border
    // of the cell before it are dropped, since no space lies between them.
    if (n == t.last_cellx) {
        cell->width = 0;
        cell->border &= ~0x0F00;  // this cell's left border
        if (t.current_cell > 0) t.current.cells[t.current_cell - 1].border &= ~0x000F;
    } else {
        // The width is the distance between the edges less the gap on both sides: edges 2880 and
        // 5760 with a gap of 108 give 2664. The first cell is measured from the row's left edge
        // instead of 0. Gap and left edge are used at once, so they must be read before \cellx.
        int32_t width = n - t.last_cellx - 2 * t.current.gap;
        if (t.current_cell == 0) width -= t.current.left_edge;
        cell->width = std::max(width, 0);
    }
    ++t.current_cell;
    t.current.cell_count = std::min(t.current.cell_count + 1, kMaxTableCells);
    t.last_cellx = n;
}

void MergeCell(TableState& t, bool first) {
    RtfTableCell* cell = DescribedCell(t);
    if (cell == nullptr) return;
    if (first) {
        cell->merge = 1;
        return;
    }
    cell->merge = -1;
    // Adds this cell to the nearest merge start on its left, whose count includes itself: \clmgf
    // followed by two \clmrg cells gives 3, -1, -1. Without a start on the left, the cell is still
    // marked -1.
    for (int i = t.current_cell - 1; i >= 0; --i) {
        if (t.current.cells[i].merge >= 1) {
            ++t.current.cells[i].merge;
            break;
        }
    }
}

// A kind for \box goes to all four sides of the paragraph and of the cell; otherwise to the
// side last named, of the cell or of the paragraph.
void SetBorderKind(RtfReader& r, int32_t kind) {
    TableState& t = r.table;
    RtfTableCell* cell = DescribedCell(t);
    bool all = t.border_side < 0;
    if (all || !t.cell_border) r.para.border = WithKind(r.para.border, t.border_side, kind);
    if ((all || t.cell_border) && cell != nullptr) {
        cell->border = WithKind(cell->border, t.border_side, kind);
    }
}

// The end of a cell: its alignment and style close, the row start that is still due is
// written, and the next cell begins at once.
void EndCell(RtfReader& r) {
    ParagraphState& p = r.para;
    TableState& t = r.table;
    SkipRtfDelimiter();
    if (IsPending(r, pending::kAttributes)) FlushAttributesOff(r);
    int32_t flags = r.doc.paragraph_flags;
    // The alignment code is closed below, but the paragraph's flags still ask for it, so it is
    // marked to be written again in the next cell.
    if ((flags & (para::kCentred | para::kRight)) != 0) MarkPending(r, pending::kAlignment);
    if (p.centre_open) {
        CodeBare(codes::CenterEnd);
        p.centre_open = false;
    }
    if (p.flush_right_open) {
        CodeBare(codes::FlushRightEnd);
        p.flush_right_open = false;
        p.right_tab_open = false;
    }
    EndStyle(r);
    // In a cell that had no text to flush, the row start may still be pending; it has to stand
    // before the column break.
    if (IsPending(r, pending::kTableRow)) StartTableRow(r);
    if (r.frame.open && !t.in_frame) EndFrame(r);
    CodeBare(codes::ColumnBreak);
    ++t.current_cell;
    // A cell merged into one on its left gets no cell record of its own. The count is tested
    // first, so the index stays inside the row.
    if (t.current_cell < t.current.cell_count && t.current.cells[t.current_cell].merge != -1) {
        WriteTableCell(r);
    }
    ResetLineWidth(r);
    ComputeLineLimit(r);
}

}  // namespace

int TableKeyword(RtfReader& r, int id, int) {
    TableState& t = r.table;
    for (const BorderSide& side : kSides) {
        if (side.id != id) continue;
        t.border_side = side.shift;
        t.cell_border = side.cell;
        SkipRtfDelimiter();
        return 0;
    }
    for (const BorderKind& kind : kKinds) {
        if (kind.id != id) continue;
        SetBorderKind(r, kind.kind);
        SkipRtfDelimiter();
        return 0;
    }
    // In a note of a cell, the cell's own words end nothing and begin nothing.
    if (t.cell_note && (id == kw::kIntbl || id == kw::kCell || id == kw::kRow)) {
        SkipRtfDelimiter();
        return 0;
    }
    // These keywords take care of their own delimiter or read a number that stands before it, so
    // they come ahead of the common skip below.
    switch (id) {
        case kw::kCell:
            EndCell(r);
            return 0;
        case kw::kCellx:
            AddCell(r, ReadTwips());
            return 0;
        case kw::kTrgaph:
            t.current.gap = std::max(ReadTwips(), 0);
            return 0;
        case kw::kTrleft:
            t.current.left_edge = ReadTwips();
            return 0;
        case kw::kTrrh:
            // Only the size of the height is kept; -400 and 400 both store 400.
            t.current.row_height = std::abs(ReadTwips());
            return 0;
        default:
            break;
    }
    SkipRtfDelimiter();
    switch (id) {
        case kw::kTrowd:
            BeginRowDefinition(r);
            break;
        case kw::kIntbl:
            t.in_table = true;
            MarkPending(r, pending::kTableRow);
            ClearPending(r, pending::kLeaveTable);
            break;
        // The definition itself stays, so a following row without its own \trowd uses the same
        // cells.
        case kw::kRow:
            t.current_cell = 0;
            t.row_start_due = true;
            MarkPending(r, pending::kTableRow);
            break;
        case kw::kTrql:
            t.current.alignment = 0;
            break;
        case kw::kTrqc:
            t.current.alignment = 2;
            break;
        case kw::kTrqr:
            t.current.alignment = 3;
            break;
        case kw::kClmgf:
            MergeCell(t, true);
            break;
        case kw::kClmrg:
            MergeCell(t, false);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace pvx::rtf
