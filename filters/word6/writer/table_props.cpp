// Table rows and cells: the column definition gives the cells' boundaries, a row its borders
// and alignment, a cell its merging, borders and justification.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "writer/paragraph_rules.h"
#include "writer/paragraphs.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

// Ten columns to the inch, at 1440 twips an inch.
constexpr int64_t kTwipsPerColumn = 144;
// Half the space between cells for a row of one cell, which has no neighbour to measure it from.
constexpr int32_t kDefaultGapHalf = 108;

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void ClearCells(ParagraphProperties& pap) {
    for (CellDefinition& cell : pap.cells)
        cell = CellDefinition{};
}

// One hex digit a side, from the highest: 0x1234 gives top 1, left 2, bottom 3 and right 4.
void SetCellBorders(CellDefinition& cell, int word) {
    SetBorderKind(cell.top, (word >> 12) & 0xF, 0);
    SetBorderKind(cell.left, (word >> 8) & 0xF, 0);
    SetBorderKind(cell.bottom, (word >> 4) & 0xF, 0);
    SetBorderKind(cell.right, word & 0xF, 0);
}

}  // namespace

int HandleTableColumns(ParagraphProperties& pap, const SectionProperties& sep, bool in_text) {
    // Checked before any parameter is read; 0 tells the caller that nothing of the definition was
    // applied.
    if (EndParagraphFirst(pvx::codes::ColumnDefinition, in_text)) return 0;
    const int flags = pvx::ParamHexRead();
    switch (flags < 0 ? 0 : flags & 0xF0) {
        case 0x20:
            pap.row_alignment = 1;
            break;
        case 0x30:
            pap.row_alignment = 2;
            break;
        default:
            pap.row_alignment = 0;
            break;
    }
    int n = pvx::ParamDecRead();
    if (n < 0) n = 0;
    if (n > kMaxCells) ClearCells(pap);
    // Cells beyond the 32 a row holds are read and dropped.
    int64_t left[kMaxCells] = {};
    int64_t right[kMaxCells] = {};
    // Edges in whole columns. A missing edge cuts the row to the cells before it, and that shorter
    // count also governs the second list.
    for (int i = 0; i < n; ++i) {
        const int l = pvx::ParamDecRead();
        const int r = l < 0 ? -1 : pvx::ParamDecRead();
        pvx::ParamDecRead();
        if (l < 0 || r < 0) {
            n = i;
            break;
        }
        if (i < kMaxCells) {
            left[i] = l * kTwipsPerColumn;
            right[i] = r * kTwipsPerColumn;
        }
    }
    // The same cells again in twips, replacing the coarser column values. A list that stops at a
    // left edge leaves the remaining cells their column values; a missing right edge cuts the row
    // there.
    for (int i = 0; i < n; ++i) {
        const int l = pvx::ParamDecRead();
        if (l < 0) break;
        const int r = pvx::ParamDecRead();
        pvx::ParamDecRead();
        if (r < 0) {
            n = i;
            break;
        }
        if (i < kMaxCells) {
            left[i] = l;
            right[i] = r;
        }
    }
    n = std::min(n, kMaxCells);
    const int64_t margin = sep.left_margin.value;
    // Word has one boundary between neighbours where the input has two edges, so the space is
    // split in half. With a margin of 1440 and cells 1440 to 2800 and 3000 to 4400, the gap half
    // is 100 and the boundaries are -100, 1460 and 3060. The first pair's gap serves the whole
    // row's outer edges.
    const int64_t gap = n > 1 ? (left[1] - right[0]) / 2 : kDefaultGapHalf;
    pap.gap_half = Clamp32(gap);
    if (n > 0) {
        pap.boundaries[0] = Clamp32(left[0] - margin - gap);
        for (int i = 1; i < n; ++i)
            pap.boundaries[i] = Clamp32((right[i - 1] + left[i]) / 2 - margin);
        pap.boundaries[n] = Clamp32(right[n - 1] - margin + gap);
    }
    pap.cell_count = n;
    pap.in_table.value = 1;
    return 1;
}

int HandleTableRow(ParagraphProperties& pap) {
    pvx::ParamDecRead();  // the row's own count: the column definition's stands
    // Borders and merges of the row before must not carry over, as HandleTableCell only adds
    // merges.
    ClearCells(pap);
    pvx::ParamDecRead();  // the height in lines and in twips
    pvx::ParamDecRead();
    for (int i = 0; i < pap.cell_count && i < kMaxCells; ++i) {
        int word = pvx::ParamHexRead();
        SetCellBorders(pap.cells[i], word < 0 ? 0 : word);
    }
    // 1, 3 and 4 become 0, 1 and 2; other values keep the alignment the column definition set.
    switch (pvx::ParamDecRead()) {
        case 1:
            pap.row_alignment = 0;
            break;
        case 3:
            pap.row_alignment = 1;
            break;
        case 4:
            pap.row_alignment = 2;
            break;
        default:
            break;
    }
    return 1;
}

// Undoes what the last cell's own justification replaced. The saved value is -1 when there is
// nothing to undo, so a second call changes nothing.
void RestoreCellJustification(ParagraphProperties& pap) {
    WriterState& w = W();
    if (w.saved_cell_justification < 0) return;
    pap.justification.Set(static_cast<uint8_t>(w.saved_cell_justification));
    w.saved_cell_justification = -1;
}

int HandleTableCell(ParagraphProperties& pap) {
    WriterState& w = W();
    const int cell = pvx::ParamDecRead();
    const int span = pvx::ParamDecRead();
    const int bottom_off = pvx::ParamDecRead();
    const int both_off = pvx::ParamDecRead();
    // A cell number outside the row changes no cell.
    const bool in_row = cell >= 1 && cell <= pap.cell_count;
    if (in_row) {
        w.current_cell_index = cell - 1;
        CellDefinition& c = pap.cells[cell - 1];
        if (bottom_off > 1) c.bottom = Border{};
        if (both_off == 1) c.bottom = c.top = Border{};
        // Cell 3 with a span of 2 marks cells[2] as first and cells[3] as merged, and cells[3]
        // takes the right border of cells[2]. The limit keeps the last index, cell + span - 2,
        // inside the array; subtracting avoids overflow with a huge span.
        if (span > 1 && span - 1 <= kMaxCells - cell) {
            c.first_merged = 1;
            for (int i = cell; i < cell + span - 1; ++i)
                pap.cells[i].merged = 1;
            pap.cells[cell + span - 2].right = c.right;
        }
    }
    // Must come before the new value is saved, or the previous cell's justification would be kept
    // as the paragraph's own.
    RestoreCellJustification(pap);
    int value = -1;
    switch (pvx::ParamDecRead()) {
        case 0:
            value = 0;
            break;
        case 1:
            value = 3;
            break;
        case 2:
            value = 1;
            break;
        case 3:
            value = 2;
            break;
        default:
            break;
    }
    // Without a justification of its own the cell keeps the restored one, and nothing is saved.
    if (value >= 0) {
        w.saved_cell_justification = pap.justification.value;
        pap.justification.Set(static_cast<uint8_t>(value));
    }
    return 1;
}

}  // namespace word6::writer
