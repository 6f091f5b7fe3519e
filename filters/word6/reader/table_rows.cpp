// A table as one column region: the rows collected in a byte queue while the table is open,
// each with its definition, its row record and a record per cell, and laid out on one grid
// when the table (or a buffer of 100 rows) ends.
#include <algorithm>
#include <cstdlib>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "table_state.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// Turns the tables in the text into column records. StartTable opens a byte queue when the text
// enters a table and writes the first row's definition and first cell. HandleCellMark then steps
// from cell to cell and row to row, and FinishTable closes what is still open when the text leaves
// the table. The queue is the output target until CloseBuffer, so text converted in between lands
// among the row's records. All of them share Tables(), so the calls must follow the order of the
// text.
constexpr int32_t kQueueSize = 2048;

// The whole array is emptied before the copy, so a row with fewer cells than the last one keeps
// none of its shadings.
void SaveCellShadings(int count, const Shading* shadings) {
    TableState& t = Tables();
    t.shading_count = std::clamp(count, 0, kMaxCells);
    std::fill(std::begin(t.shadings), std::end(t.shadings), Shading{});
    std::copy(shadings, shadings + t.shading_count, t.shadings);
}

// With nothing saved or an index out of range, the saved shadings are emptied as well, so later
// look-ups also give an empty one until a row is saved again.
Shading CellShadingAt(int i) {
    TableState& t = Tables();
    if (t.shading_count >= 0 && i >= 0 && i < kSavedShadings) return t.shadings[i];
    std::fill(std::begin(t.shadings), std::end(t.shadings), Shading{});
    return t.shadings[0];
}

void ClearCellShadings() {
    TableState& t = Tables();
    std::fill(std::begin(t.shadings), std::end(t.shadings), Shading{});
    t.shading_count = -1;
}

// A level past the limit is pushed too, without a queue, so that CloseBuffer still finds a level
// of its own to pop.
void OpenBuffer() {
    TableState& t = Tables();
    TableBuffer b;
    if (static_cast<int>(t.levels.size()) < kMaxTableLevels) {
        b.queue = pvx::QueueNew(kQueueSize);
        if (b.queue < 0) Word6Abort(pvx::kExitNoMemory);
        PushOutputTarget(b.queue);
    }
    t.levels.push_back(std::move(b));
}

// Ends the innermost buffer: its rows laid out on one grid, or its bytes as they are.
void CloseBuffer() {
    TableState& t = Tables();
    if (t.levels.empty()) return;
    TableBuffer b = std::move(t.levels.back());
    t.levels.pop_back();
    if (b.queue < 0) return;
    // Output must return to the enclosing target first, or the bytes read from the queue below
    // would be written back into it.
    PopOutputTarget();
    bool laid = !b.rows.empty() &&
                LayoutTableRows(static_cast<int>(b.rows.size()), b.rows.data(), b.queue) != 0;
    if (!laid)
        for (int c; (c = pvx::QueueGet(b.queue)) >= 0;)
            pvx::OutByte(c);
    pvx::QueueFree(b.queue);
}

// The row_closed flag lets the last cell, the row-end mark and FinishTable each call this while
// the closing codes go out once.
void CloseRow() {
    TableState& t = Tables();
    if (!t.row_closed) {
        pvx::CodeBare(codes::ColumnBreak);
        pvx::CodeBare(codes::ColumnsEnd);
        t.row_closed = true;
    }
    t.row_open = false;
}

// Rounds to the nearest tenth of an inch (144 twips): 1000 twips give 1072 / 144 = 7.
int Column(int64_t twips) {
    return static_cast<int>(static_cast<uint32_t>(twips + 72) / 144);
}

// Packs four bits per side with the top highest, and a side without a border takes the table's.
// Cell kinds 1, 0, 2, 0 over table kinds 0, 3, 0, 0 give 0x1320.
int BorderWord(const CellDescriptor& cell, const Border* table) {
    const Border* sides[4] = {&cell.top, &cell.left, &cell.bottom, &cell.right};
    int word = 0;
    for (int side = 0; side < 4; ++side) {
        int kind = BorderKindOf(*sides[side]);
        if (kind == 0) kind = BorderKindOf(table[side]);
        word = word << 4 | kind;
    }
    return word;
}

// The definition of a row from its row-end record: ColumnDefinition, ColumnsBegin and
// TableRow; the row goes into the open buffer's list.
void WriteRowDefinition(const ParagraphProperties& r, const SectionProperties& s) {
    TableState& t = Tables();
    const int n = std::clamp(r.itcMac.v, 0, kMaxCells);
    int64_t b[kMaxBoundaries] = {};
    for (int i = 0; i <= n; ++i)
        b[i] = r.boundaries[i];
    const int64_t gap = r.dxaGapHalf.v, left = s.dxaLeft.v;
    // A row starting left of the page is shifted right as a whole, keeping its cell widths. With
    // b[0] = -200, a gap of 108 and no margin, first is -92 and each boundary moves right by 92,
    // which puts the first left edge at 0.
    if (int64_t first = b[0] + gap + left; first < 0)
        for (int i = 0; i <= n; ++i)
            b[i] -= first;
    LaidRow row;
    row.cells = n;
    for (int j = 0; j < n; ++j) {
        row.left[j] = static_cast<int32_t>(b[j] + gap + left);
        row.right[j] = static_cast<int32_t>(b[j + 1] + left - gap);
    }
    const int jc = r.row_jc.v;
    pvx::CodeBegin(codes::ColumnDefinition);
    pvx::ParamHexByteUs(jc == 1 ? 0x2A : jc == 2 ? 0x3A : 0x0A);
    pvx::ParamDecWord(n);
    int previous = 0;
    // Keeps the column numbers strictly rising from edge to edge: two edges that both round to
    // column 15 go out as 15 and 16.
    auto raised = [&](int column) {
        if (column <= previous) column = previous + 1;
        previous = column;
        return column;
    };
    for (int j = 0; j < n; ++j) {
        pvx::ParamDecWord(raised(Column(row.left[j])));
        pvx::ParamDecWord(raised(Column(row.right[j])));
        pvx::ParamDecWord(0);
    }
    // The same edges again in twips, neither rounded nor raised.
    for (int j = 0; j < n; ++j) {
        pvx::ParamDecWord(row.left[j]);
        pvx::ParamDecWord(row.right[j]);
        pvx::ParamDecWord(0);
    }
    pvx::CodeEnd();
    // The row is listed in the buffer that receives its records, so a new buffer has to be opened
    // before the definition is written.
    if (!t.levels.empty() && t.levels.back().queue >= 0) t.levels.back().rows.push_back(row);
    pvx::CodeBare(codes::ColumnsBegin);
    t.row_open = true;
    t.row_closed = false;
    SaveCellShadings(n, r.cell_shadings);
    const int32_t h = r.dyaRowHeight.v;
    pvx::CodeBegin(codes::TableRow);
    pvx::ParamDecWord(n);
    // A negative height is rounded to lines of 240 twips here: -400 gives 520 / 240 = 2. The next
    // parameter carries the height without its sign.
    pvx::ParamDecWord(h < 0 ? (120 - h) / 240 : Lines(h));
    pvx::ParamDecWord(std::abs(h));
    for (int j = 0; j < n; ++j)
        pvx::ParamHexWord(BorderWord(r.cells[j], r.table_borders));
    pvx::ParamDecWord(jc == 0 ? 1 : jc == 1 ? 3 : jc == 2 ? 4 : 0);
    pvx::CodeEnd();
}

// Needs WriteRowDefinition to have run for this row, since that saves the shading read here.
void FirstCell(int& counter) {
    Tables().cell = 1;
    counter = 1;
    Dec(codes::TableCell, {1, 1, 1, 0, 0, 0, 0});
    Tables().cell_left = true;
    WriteShadingRecord(3, CellShadingAt(0));
}

int& CellMarks(int kind) {
    return Tables().cell_marks[std::clamp(kind, 0, 5)];
}

}  // namespace

int CurrentCellNumber() {
    return Tables().cell;
}

// Acts on the step from a paragraph outside a table to one inside. When no row end is found ahead
// nothing is opened, and HandleCellMark then meets an empty stack of levels.
void StartTable(const ParagraphProperties& a, const ParagraphProperties& b,
                const SectionProperties& s, int32_t p) {
    if (!b.fInTable.v || a.fInTable.v) return;
    ParagraphProperties row;
    if (FindRowEndAhead(p + 1, row) != 0) return;
    OpenBuffer();
    WriteRowDefinition(row, s);
    int first = 1;
    FirstCell(first);
    ResetLineTracker();
}

void HandleCellMark(const ParagraphProperties& p, int kind, int32_t position,
                    const SectionProperties& s) {
    TableState& t = Tables();
    if (t.levels.empty()) {
        // A cell outside any table that could be opened (no row end in its story) ends as
        // a paragraph.
        if (!p.fTtp.v) pvx::CodeBare(codes::HardReturn);
        return;
    }
    int& counter = CellMarks(kind);
    if (p.fTtp.v) {
        ParagraphProperties row, next;
        bool this_row = FindRowEndBehind(position + 1, row) == 0;
        bool next_row = FindRowEndAhead(position + 1, next) == 0;
        if (this_row) CloseRow();
        // This reference dies with CloseBuffer, which pops the level, so it must not be read after
        // that call.
        const TableBuffer& buffer = t.levels.back();
        // Rows whose right edges lie 144 twips or more apart go into separate buffers, so they are
        // not forced onto one grid. The 64-bit difference cannot overflow.
        bool edges_differ =
            this_row && next_row &&
            std::abs(static_cast<int64_t>(row.boundaries[std::clamp(row.itcMac.v, 0, kMaxCells)]) -
                     next.boundaries[std::clamp(next.itcMac.v, 0, kMaxCells)]) >= 144;
        if (edges_differ || static_cast<int>(buffer.rows.size()) >= kMaxBufferedRows) {
            CloseBuffer();
            OpenBuffer();
        }
        // No row follows, so the counter is made ready for the next table of this kind; the buffer
        // stays open for FinishTable.
        if (!next_row) {
            counter = 1;
        } else {
            WriteRowDefinition(next, s);
            FirstCell(counter);
        }
        ResetLineTracker();
        WriteShadingRecord(3, CellShadingAt(counter - 1));
        return;
    }
    t.row_closed = false;
    ParagraphProperties row;
    FindRowEndAhead(position, row);
    // Past the row's cells the count only says so; it never wraps.
    int k = counter <= kMaxCells ? ++counter : counter + 1;
    // The mark ended the row's last cell. If the text just beyond is outside the table, the buffer
    // is closed here; otherwise the row-end mark closes the row.
    if (k > t.cells_before_merge) {
        ParagraphProperties after;
        GetPapAt(position + 3, after);
        if (!after.fInTable.v) {
            CloseRow();
            CloseBuffer();
            t.table_ended = true;
        }
    } else if (!t.continuation[k]) {
        pvx::CodeBare(codes::ColumnBreak);
        // Cells merged into their left neighbour are not counted: at k = 3 with cell 2 a
        // continuation, the record gets cell number 2.
        int v = 0;
        for (int i = 1; i <= k; ++i)
            v += t.continuation[i] ? 0 : 1;
        Dec(codes::TableCell, {v, 1, 1, 0, 0, 0, 0});
        t.cell = v;
        t.cell_left = true;
        WriteShadingRecord(3, CellShadingAt(k - 1));
    }
    ResetLineTracker();
}

void FinishTable(const ParagraphProperties& a, const ParagraphProperties& b) {
    if (!a.fInTable.v || b.fInTable.v) return;
    TableState& t = Tables();
    // HandleCellMark has already closed this table's buffer, and closing again would end the
    // buffer of an enclosing table.
    if (t.table_ended) {
        t.table_ended = false;
    } else if (!t.levels.empty()) {
        CloseRow();
        CloseBuffer();
    }
    t.row_open = false;
    ClearCellShadings();
    ResetLineTracker();
    if (t.frame_in_table) {
        FinishFrame();
        t.frame_in_table = false;
    }
}

}  // namespace word6::reader
