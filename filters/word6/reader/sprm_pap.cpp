// Paragraph modifiers (opcodes 2-51 and the table-row modifiers 182-200).
#include <algorithm>
#include <iterator>

#include "le_bytes.h"
#include "modifiers.h"
#include "reader_state.h"

namespace word6::reader {
namespace {

// Applies one paragraph or table-row modifier at a time to a ParagraphProperties. ApplyPapSprm
// reads the opcode, has PapLength work out the size of the whole modifier, holds that to the bytes
// available, and then sets a field or hands the operand to a helper. Modifiers build on what
// earlier ones left behind: row definitions take their default borders from table_borders, and the
// cell edits work on the itcMac, boundaries and cells that a row definition filled in. Order
// within a run therefore matters. The result is the number of bytes consumed, with 0 when nothing
// was applied.
void TakeNumbering(const uint8_t* d, NumberingDescription& n) {
    n.nfc = d[0];
    n.text_before = d[1];
    n.text_after = d[2];
    n.jc = d[3] & 3;
    n.previous = (d[3] >> 2) & 1;
    n.set_bold = (d[3] >> 4) & 1;
    n.bold = (d[3] >> 5) & 1;
    n.set_italic = (d[3] >> 6) & 1;
    n.italic = (d[3] >> 7) & 1;
    n.set_small_caps = d[4] & 1;
    n.small_caps = (d[4] >> 1) & 1;
    n.set_caps = (d[4] >> 2) & 1;
    n.caps = (d[4] >> 3) & 1;
    n.set_strike = (d[4] >> 4) & 1;
    n.strike = (d[4] >> 5) & 1;
    n.set_underline = (d[4] >> 6) & 1;
    // The four-bit value straddles two bytes: bit 7 of d[4] is its lowest bit and bits 0-2 of d[5]
    // are the upper three. With d[4] = 0x80 and d[5] = 0x01 it becomes 1 | 1 << 1 = 3.
    n.underline = static_cast<uint8_t>(((d[4] >> 7) & 1) | (d[5] & 7) << 1);
    n.colour = (d[5] >> 3) & 31;
    n.ftc = S16(d + 6);
    n.hps = U16(d + 8);
    n.start_at = U16(d + 10);
    n.indent = S16(d + 12);
    n.space = U16(d + 14);
    // The text is 32 raw bytes with no terminator added. It ends at d + 52, which with the two
    // bytes the caller skips makes up the fixed length of 54 in PapLength.
    std::copy(d + 20, d + 52, n.text);
}

void MarkTabs(TabList& t) {
    t.count_given = t.positions_given = t.descriptors_given = 1;
}

// Both ends of the range are included. The list is compacted in place, which works because kept
// never runs ahead of i, so no stop is overwritten before it has been looked at.
void RemoveTabsWithin(TabList& t, int32_t low, int32_t high) {
    int kept = 0;
    for (int i = 0; i < t.count; ++i) {
        if (t.positions[i] >= low && t.positions[i] <= high) continue;
        t.positions[kept] = t.positions[i];
        t.descriptors[kept] = t.descriptors[i];
        ++kept;
    }
    t.count = kept;
}

// A stop goes in behind the stops at or before its position; past 50 stops it is dropped.
void InsertTab(TabList& t, int32_t position, uint8_t descriptor) {
    if (t.count >= kMaxTabs) return;
    int at = 0;
    // The <= puts a new stop behind one at the same position; an equal stop is not replaced, so
    // replacing one takes a deletion in the same or an earlier modifier.
    while (at < t.count && t.positions[at] <= position)
        ++at;
    // Runs from the end downwards so that each stop is moved before its slot is overwritten.
    for (int i = t.count; i > at; --i) {
        t.positions[i] = t.positions[i - 1];
        t.descriptors[i] = t.descriptors[i - 1];
    }
    t.positions[at] = position;
    t.descriptors[at].alignment = descriptor & 7;
    t.descriptors[at].leader = (descriptor >> 3) & 7;
    ++t.count;
}

// Opcodes 15 and 23; the operand's lengths are checked against the modifier's own length.
void ChangeTabs(const uint8_t* b, int length, bool tolerances, ParagraphProperties& p) {
    TabList& t = p.tabs;
    // The count is brought into the array's range first, since the removal and insertion below
    // index by it.
    t.count = std::clamp(t.count, 0, kMaxTabs);
    int at = 2;
    auto left = [&](int n) { return at + n <= length; };
    if (!left(1)) return;
    // Layout from b[2]: the deletion count, that many position words, for opcode 23 as many
    // tolerance words, the addition count, the added positions, then one descriptor byte for each
    // addition.
    int deletions = b[at++];
    int del_at = at;
    int tol_at = at + 2 * deletions;
    at += (tolerances ? 4 : 2) * deletions;
    // Once the addition count is known to lie inside the modifier, the deletion arrays in front of
    // it do too. An operand cut short before that point returns with the list and its given flags
    // untouched.
    if (!left(1)) return;
    for (int i = 0; i < deletions; ++i) {
        int32_t position = S16(b + del_at + 2 * i);
        // Opcode 15 removes exact matches only. With opcode 23 a position of 720 and a tolerance
        // of 25 removes the stops from 695 to 745; the absolute value keeps a negative tolerance
        // from turning the range round.
        int32_t tolerance =
            tolerances ? std::abs(static_cast<int32_t>(S16(b + tol_at + 2 * i))) : 0;
        RemoveTabsWithin(t, position - tolerance, position + tolerance);
    }
    int additions = b[at++];
    // Additions that do not all fit are dropped together, while the deletions already made stand
    // and the list is still marked as given.
    if (!left(3 * additions)) additions = 0;
    for (int i = 0; i < additions; ++i)
        InsertTab(t, S16(b + at + 2 * i), b[at + 2 * additions + i]);
    MarkTabs(t);
}

// Limits the exclusive end of a cell range from an operand byte (0-255) to the array size, not to
// itcMac, so entries behind the row's last cell may be written. A first index at or past the
// result gives an empty loop.
int CellIndexLimit(int limit) {
    return std::clamp(limit, 0, kMaxCells);
}

void RowDefinition(const uint8_t* b, int declared, ParagraphProperties& p) {
    // b[3] itcMac, boundaries from 4, descriptors behind them.
    int total = declared + 2;
    if (total < 4) return;  // not even the cell count
    // The unclamped count is kept for finding the descriptors, because they lie behind every
    // boundary stored in the operand, even those beyond what the arrays take.
    int cells = b[3];
    int boundaries = std::min(cells + 1, kMaxBoundaries);
    if (4 + 2 * boundaries > total) return;
    p.itcMac.Set(std::min(cells, kMaxCells));
    for (int i = 0; i < boundaries; ++i)
        p.boundaries[i] = S16(b + 4 + 2 * i);
    // With 2 cells the three boundaries fill offsets 4-9 and the descriptors start at 10. A
    // declared length of 28 gives (28 - 1 - 6) / 10 = 2 descriptors. A length too small for the
    // cell count gives zero or less, and the cells then keep the default borders.
    int descriptors = (declared - 1 - 2 * (cells + 1)) / 10;
    int first_descriptor = 4 + 2 * (cells + 1);
    const Border* outer = p.table_borders;
    for (int i = 0; i < p.itcMac.v; ++i) {
        CellDescriptor& c = p.cells[i];
        // Each cell starts afresh with the table's outer borders; a descriptor, where the operand
        // has one, replaces all four, even with empty ones.
        c = CellDescriptor{};
        c.top = outer[0];
        c.left = outer[1];
        c.bottom = outer[2];
        c.right = outer[3];
        int d = first_descriptor + 10 * i;
        // The division above may round in favour of a last descriptor that is cut short, so its
        // end is also held to the operand.
        if (i < descriptors && d + 10 <= total) {
            uint16_t flags = U16(b + d);
            c.first_merged = flags & 1;
            c.merged = (flags >> 1) & 1;
            c.top = BorderFromWord(U16(b + d + 2));
            c.left = BorderFromWord(U16(b + d + 4));
            c.bottom = BorderFromWord(U16(b + d + 6));
            c.right = BorderFromWord(U16(b + d + 8));
        }
    }
    // Neighbours share an edge: where just one side has a border, the other side takes it over.
    // When both have one, each keeps its own.
    for (int i = 0; i + 1 < p.itcMac.v; ++i) {
        CellDescriptor& c = p.cells[i];
        CellDescriptor& n = p.cells[i + 1];
        if (c.right.width == 0 && n.left.width != 0)
            c.right = n.left;
        else if (c.right.width != 0 && n.left.width == 0)
            n.left = c.right;
    }
    p.boundaries_set = p.cells_set = 1;
}

// Puts count cells in front of cell first, or at the row's end when first lies beyond it. With
// boundaries 0, 1000, 2000, inserting one cell of width 500 at 1 gives 0, 1000, 1500, 2500. Cells
// pushed past the array size are lost, and the new ones have default descriptors.
void InsertCells(int first, int count, int32_t width, ParagraphProperties& p) {
    int cells = std::clamp(p.itcMac.v, 0, kMaxCells);
    first = std::clamp(first, 0, cells);
    int grown = std::min(cells + count, kMaxCells);
    // Built in separate arrays because the old boundaries and cells are still read while their new
    // places are filled.
    int32_t b[kMaxBoundaries] = {};
    CellDescriptor c[kMaxCells] = {};
    for (int j = 0; j <= first; ++j)
        b[j] = p.boundaries[j];
    for (int k = 1; k <= count && first + k < kMaxBoundaries; ++k)
        b[first + k] = b[first + k - 1] + width;
    for (int j = first + 1; j <= cells && j + count < kMaxBoundaries; ++j)
        b[j + count] = p.boundaries[j] + count * width;
    for (int j = 0; j < first; ++j)
        c[j] = p.cells[j];
    for (int j = first; j < cells && j + count < kMaxCells; ++j)
        c[j + count] = p.cells[j];
    std::copy(std::begin(b), std::end(b), p.boundaries);
    std::copy(std::begin(c), std::end(c), p.cells);
    p.itcMac.Set(grown);
    p.boundaries_set = p.cells_set = 1;
}

// Removes the cells from first up to, not including, limit. The remaining edges keep their
// positions: deleting cell 1 from 0, 1000, 2000, 3000 leaves 0, 2000, 3000, so cell 0 now reaches
// to 2000.
void DeleteCells(int first, int limit, ParagraphProperties& p) {
    int cells = std::clamp(p.itcMac.v, 0, kMaxCells);
    first = std::clamp(first, 0, cells);
    limit = std::clamp(limit, first, cells);
    int n = limit - first;
    if (n <= 0) return;
    for (int j = first; j + n <= cells; ++j) {
        p.boundaries[j] = p.boundaries[j + n];
        if (j + n < kMaxCells) p.cells[j] = p.cells[j + n];
    }
    p.itcMac.Set(cells - n);
    p.boundaries_set = p.cells_set = 1;
}

// Gives the cells from first up to limit the same width and moves the edges behind them along. For
// 0, 1000, 2000, 3000 with first 0, limit 2 and width 600, the edges become 0, 600, 1200 and the
// last moves by -800 to 2200. A range outside the row changes nothing; it is not clamped as in
// DeleteCells.
void CellWidths(int first, int limit, int32_t width, ParagraphProperties& p) {
    int cells = std::clamp(p.itcMac.v, 0, kMaxCells);
    if (limit > cells || first < 0 || first >= limit) return;
    // Has to be read before the loop overwrites it, as the shift of the later edges is measured
    // from it.
    int32_t old_limit = p.boundaries[limit];
    for (int j = first + 1; j <= limit; ++j)
        p.boundaries[j] = p.boundaries[j - 1] + width;
    int32_t change = p.boundaries[limit] - old_limit;
    for (int j = limit + 1; j <= cells; ++j)
        p.boundaries[j] += change;
    p.boundaries_set = 1;
}

// Lengths count the opcode byte. A result of 1 << 30 stands for a length that cannot be read from
// the bytes at hand; it exceeds what is available, so ApplyPapSprm returns 0. An unknown opcode
// gives -1.
int PapLength(int op, const uint8_t* b, size_t available) {
    switch (op) {
        case 2:
        case 16:
        case 17:
        case 18:
        case 19:
        case 21:
        case 22:
        case 26:
        case 27:
        case 28:
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 38:
        case 39:
        case 40:
        case 41:
        case 42:
        case 43:
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
        case 64:
        case 182:
        case 183:
        case 184:
        case 189:
        case 195:
        case 197:
        case 198:
        case 57:
        case 58:
            return 3;
        // 52-56 and 57-58: the line-breaking rules of the Far East editions of Word 95, with a
        // byte and a word operand; nothing here uses them.
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 13:
        case 14:
        case 24:
        case 25:
        case 29:
        case 37:
        case 44:
        case 50:
        case 51:
        case 185:
        case 186:
            return 2;
        case 12:
            return 54;
        case 20:
        case 192:
        case 194:
        case 196:
        case 200:
            return 5;
        case 187:
            return 13;
        case 193:
        case 199:
            return 6;
        case 15:
        case 23: {
            if (available < 3) return 1 << 30;
            if (b[1] != 255) return b[1] + 2;
            // A length byte of 255 says nothing: the counts give the operand's size.
            int d = b[2];
            // Offset of the addition count. For opcode 15 with 2 deletions it is 3 + 4 = 7; with
            // one addition the whole modifier is 7 + 1 + 3 = 11 bytes.
            size_t add_at = 3 + static_cast<size_t>((op == 23 ? 4 : 2) * d);
            if (add_at >= available) return 1 << 30;
            return 2 + static_cast<int>(add_at - 2) + 1 + 3 * b[add_at];
        }
        case 190:
            if (available < 3) return 1 << 30;
            return U16(b + 1) + 2;
        case 191:
            if (available < 2) return 1 << 30;
            return b[1] + 2;
        default:
            return -1;
    }
}

}  // namespace

int ApplyPapSprm(const uint8_t* b, size_t available, ParagraphProperties& p) {
    if (available == 0) return 0;
    int op = b[0];
    if (op == 0 || op == 3 || op == 188) return 0;
    int length = PapLength(op, b, available);
    if (length < 0) Word6Abort(9);
    // The operand reads in the switch rely on this test. It also catches a length of -1, which
    // becomes a huge value as size_t.
    if (static_cast<size_t>(length) > available) return 0;
    const uint8_t* o = b + 1;
    // Set ahead of the switch, so it holds even when the row edit itself turns out to change
    // nothing.
    if (op >= 182 && op != 185 && op != 186 && op != 192 && op != 199) p.row_changed = 1;
    switch (op) {
        case 2:
            p.istd.Set(U16(o));
            break;
        case 5:
            p.jc.Set(o[0]);
            break;
        case 7:
            p.fKeep.Set(o[0]);
            break;
        case 8:
            p.fKeepFollow.Set(o[0]);
            break;
        case 9:
            p.fPageBreakBefore.Set(o[0]);
            break;
        case 12:
            TakeNumbering(b + 2, p.anld);
            p.anld_set = 1;
            break;
        case 13:
            p.nLvlAnm.Set(o[0]);
            break;
        case 15:
            ChangeTabs(b, length, false, p);
            break;
        case 23:
            ChangeTabs(b, length, true, p);
            break;
        case 16:
            p.dxaRight.Set(S16(o));
            break;
        case 17:
            p.dxaLeft.Set(S16(o));
            break;
        case 19:
            p.dxaLeft1.Set(S16(o));
            break;
        // Relative to the indent reached so far and never below zero: 360 with an operand of -720
        // gives 0.
        case 18:
            p.dxaLeft.Set(std::max(0, p.dxaLeft.v + S16(o)));
            break;
        case 20:
            p.dyaLine = S16(o);
            p.fMultLinespace = S16(o + 2);
            p.line_set = 1;
            break;
        case 21:
            p.dyaBefore.Set(U16(o));
            break;
        case 22:
            p.dyaAfter.Set(U16(o));
            break;
        case 24:
            p.fInTable.Set(o[0]);
            break;
        case 25:
            p.fInTable.Set(o[0]);
            p.fTtp.Set(o[0]);
            break;
        case 26:
            p.dxaAbs.Set(S16(o));
            break;
        case 27:
            p.dyaAbs.Set(S16(o));
            break;
        case 28:
            p.dxaWidth.Set(U16(o));
            break;
        // Two fields of two bits, where 3 means leave the current value alone: 0xD0 keeps pcHorz
        // and sets pcVert to 1.
        case 29:
            if (((o[0] >> 6) & 3) != 3) p.pcHorz.Set((o[0] >> 6) & 3);
            if (((o[0] >> 4) & 3) != 3) p.pcVert.Set((o[0] >> 4) & 3);
            break;
        case 30:
            p.brcTop.Set({2, 1, 0, 0});
            break;
        case 31:
            p.brcLeft.Set({2, 1, 0, 0});
            break;
        case 32:
            p.brcBottom.Set({2, 1, 0, 0});
            break;
        case 33:
            p.brcRight.Set({2, 1, 0, 0});
            break;
        case 36:
        case 49:
            p.dxaFromText.Set(S16(o));
            break;
        case 37:
            p.wr.Set(o[0]);
            break;
        case 38:
            p.brcTop.Set(BorderFromWord(U16(o)));
            break;
        case 39:
            p.brcLeft.Set(BorderFromWord(U16(o)));
            break;
        case 40:
            p.brcBottom.Set(BorderFromWord(U16(o)));
            break;
        case 41:
            p.brcRight.Set(BorderFromWord(U16(o)));
            break;
        case 44:
            p.fNoAutoHyph.Set(o[0]);
            break;
        // The top bit is the minimum flag and the other 15 are the height: 0x8168 gives a height
        // of 360 with fMinHeight 1.
        case 45:
            p.dyaHeight = U16(o) & 0x7FFF;
            p.fMinHeight = U16(o) >> 15;
            p.height_set = 1;
            break;
        case 47:
            p.shd.Set(ShadingFromWord(U16(o)));
            break;
        case 48:
            p.dyaFromText.Set(S16(o));
            break;
        case 51:
            p.fWidowControl.Set(o[0]);
            break;
        case 182:
            p.row_jc.Set(U16(o));
            break;
        // Moves the whole row so that boundaries[0] + dxaGapHalf equals the operand. With a first
        // edge of -108, a half gap of 108 and an operand of 500, every edge moves by 500 and the
        // first lands on 392.
        case 183: {
            int32_t shift = S16(o) - (p.dxaGapHalf.v + p.boundaries[0]);
            for (int i = 0; i <= std::clamp(p.itcMac.v, 0, kMaxCells); ++i)
                p.boundaries[i] += shift;
            p.boundaries_set = 1;
            break;
        }
        // Only the first edge moves, by the change in the half gap, so their sum stays as it was:
        // -108 with 108 becomes -70 with 70. The old gap must be used before it is replaced.
        case 184:
            p.boundaries[0] += p.dxaGapHalf.v - S16(o);
            p.dxaGapHalf.Set(S16(o));
            p.boundaries_set = 1;
            break;
        // The first four serve as cell defaults in RowDefinition, so they affect row definitions
        // applied after this one; existing cells are not revisited.
        case 187:
            for (int i = 0; i < 6; ++i)
                p.table_borders[i] = BorderFromWord(U16(o + 2 * i));
            p.table_borders_set = 1;
            break;
        case 189:
            p.dyaRowHeight.Set(S16(o));
            break;
        case 190:
            RowDefinition(b, U16(o), p);
            break;
        // One word for each cell, stopping at the row's cell count or the operand's end, whichever
        // comes first.
        case 191: {
            int cells = std::clamp(p.itcMac.v, 0, kMaxCells);
            for (int i = 0; i < cells && 2 + 2 * i + 1 < length; ++i)
                p.cell_shadings[i] = ShadingFromWord(U16(b + 2 + 2 * i));
            p.cell_shadings_set = 1;
            break;
        }
        // The operand is first cell, exclusive limit, edge mask and border word. A mask of 5 sets
        // top and bottom; edges whose bit is clear keep their border.
        case 193:
            for (int i = o[0]; i < CellIndexLimit(o[1]); ++i) {
                Border border = BorderFromWord(U16(b + 4));
                if (o[2] & 1) p.cells[i].top = border;
                if (o[2] & 2) p.cells[i].left = border;
                if (o[2] & 4) p.cells[i].bottom = border;
                if (o[2] & 8) p.cells[i].right = border;
            }
            p.cells_set = 1;
            break;
        case 194:
            InsertCells(o[0], o[1], S16(o + 2), p);
            break;
        case 195:
            DeleteCells(o[0], o[1], p);
            break;
        case 196:
            CellWidths(o[0], o[1], S16(o + 2), p);
            break;
        // The limit is exclusive: operands 1 and 4 make cell 1 the first of the merged group and
        // mark cells 2 and 3 as merged into it.
        case 197:
            if (o[0] < kMaxCells) p.cells[o[0]].first_merged = 1;
            for (int i = o[0] + 1; i < CellIndexLimit(o[1]); ++i)
                p.cells[i].merged = 1;
            p.cells_set = 1;
            break;
        case 198:
            for (int i = o[0]; i < CellIndexLimit(o[1]); ++i)
                p.cells[i].first_merged = p.cells[i].merged = 0;
            p.cells_set = 1;
            break;
        case 200:
            for (int i = o[0]; i < CellIndexLimit(o[1]); ++i)
                p.cell_shadings[i] = ShadingFromWord(U16(o + 2));
            p.cell_shadings_set = 1;
            break;
        // Opcodes with a known length but no effect here still return that length, so that the
        // caller can step over them.
        default:
            break;  // ignored
    }
    return length;
}

}  // namespace word6::reader
