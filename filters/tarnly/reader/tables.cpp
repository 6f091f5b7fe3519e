// Tables: a "[frm]" section of the table kind, converted while it is read into the table's
// queue. Cells may come in any order; each row is written once all its cells have come, or
// when the table ends, with empty cells for those that never came.
#include <algorithm>
#include <cstdint>
#include <string>

#include "output/output_queue_stack.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/body.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kTableLine = 255;
constexpr size_t kCellLine = 255;
constexpr int32_t kTableQueueSize = 250;

constexpr int32_t kCellCovered = 0x80;
constexpr int32_t kCellSpans = 0x100;
constexpr int32_t kCellSecondItem = 0x40;

constexpr char kTooManyTables[] = "tables beyond the 200 a document may hold were left out";
constexpr char kTableCut[] = "a table larger than 250 columns or 32767 rows was cut to that size";
constexpr char kCellsCut[] = "the empty cells of a table were cut short";

int32_t Nonnegative(int32_t v) {
    return v < 0 ? 0 : v;
}

// A cell with both bits set begins a span itself and is not counted as covered: 0x80 gives true,
// 0x180 false.
bool Covered(int32_t flags) {
    return (flags & kCellCovered) != 0 && (flags & kCellSpans) == 0;
}

// The row border word of a cell's flags: a nibble that is not 0 is a line on that side.
int BorderWordOfFlags(int32_t f) {
    // Only whether a nibble is 0 matters, not its value: 0x1001, with left and bottom set, becomes
    // 0x0100 | 0x0010 = 0x0110.
    int word = 0;
    if ((f & 0x000F) != 0) word |= 0x0100;  // left
    if ((f & 0x00F0) != 0) word |= 0x0001;  // right
    if ((f & 0x0F00) != 0) word |= 0x1000;  // top
    if ((f & 0xF000) != 0) word |= 0x0010;  // bottom
    return word;
}

// TableCell for a cell of the table being read: nothing for a covered cell outside a span
// that runs down from a row above.
void WriteTableCell(TableReading& t, int column, int32_t flags, int32_t rows, int32_t columns) {
    const auto c = static_cast<size_t>(column);
    const bool covered = Covered(flags);
    const bool in_merged = column < kMaxTableColumns && t.merged.test(c);
    if (covered && !in_merged) return;
    int32_t span_columns = 1;
    int32_t span_rows = 1;
    // The cell that begins a span leaves its extents under its column, where covered cells further
    // down look them up. It must therefore be read before them. Two rows or more also mark the
    // column as merged, which is what lets those covered cells be written at all.
    if ((flags & kCellSpans) != 0 && t.span_arrays) {
        span_columns = columns;
        span_rows = rows;
        t.span_columns[c] = columns;
        t.span_rows[c] = rows;
        if (rows >= 2) t.merged.set(c);
    } else if ((flags & kCellCovered) != 0 && t.span_arrays) {
        // For a covered cell the rows and columns fields are distances from the start of the span.
        // With 3 rows stored, a rows field of 1 writes 2 and a field of 2 writes 1, which is the
        // last row and ends the merge. The 64-bit subtraction keeps extreme field values from
        // overflowing.
        span_columns = static_cast<int32_t>(int64_t{t.span_columns[c]} - columns);
        span_rows = static_cast<int32_t>(int64_t{t.span_rows[c]} - rows);
        if (span_rows == 1) t.merged.reset(c);
    }
    CodeBegin(codes::TableCell);
    ParamDecWord(column + 1);
    ParamDecWord(span_columns);
    ParamDecWord(span_rows);
    ParamDecWord(covered ? 1 : 0);
    for (int v : {0, 2, 0})
        ParamDecWord(v);
    CodeEnd();
}

void WriteEmptyCell(TableReading& t, int column) {
    WriteTableCell(t, column, 0, 0, 0);
    CodeBare(codes::ColumnBreak);
}

// Takes empty cells from a budget in r.frames, which starting a new table does not reset. The
// first refusal sets it to -1, so the warning comes once and each later charge of one cell or more
// fails too, even if a smaller one would still have fitted.
bool Charge(TarnlyReader& r, int64_t cells) {
    if (r.frames.cell_budget < cells) {
        if (r.frames.cell_budget >= 0) Warn(kExitWarningPartial, kCellsCut);
        r.frames.cell_budget = -1;
        return false;
    }
    r.frames.cell_budget -= cells;
    return true;
}

void WriteRowHead(const TableReading& t, const PendingRow* row) {
    CodeBegin(codes::TableRow);
    ParamDecWord(t.columns);
    ParamDecWord(0);
    ParamDecWord(0);
    std::vector<int32_t> flags(static_cast<size_t>(t.columns), 0);
    if (row != nullptr) {
        flags = row->borders;
        for (int c = 0; c < t.columns; ++c) {
            const int32_t span = row->spans[static_cast<size_t>(c)];
            if (span < 2) continue;
            const int32_t own = row->borders[static_cast<size_t>(c)];
            // A span's borders come from its first cell, not from the covered ones. With own flags
            // 0x1111 and a span of 3 from column 1, columns 1 to 3 get 0x1101, 0x1100 and 0x1110:
            // left on the first, right on the last, top and bottom on all three. A span that runs
            // past the table is cut at its last column.
            flags[static_cast<size_t>(c)] = own & 0xFF0F;
            const int64_t last = std::min<int64_t>(int64_t{c} + span - 1, t.columns - 1);
            for (int64_t k = c + 1; k <= last; ++k)
                flags[static_cast<size_t>(k)] = own & (k == last ? 0xFFF0 : 0xFF00);
        }
    }
    for (int32_t f : flags)
        ParamHexWord(BorderWordOfFlags(f));
    ParamDecWord(0);  // the row's alignment: left
    CodeEnd();
}

// Writes a row into the table queue: its head, its cell groups in column order and an
// empty cell for every column no cell came for.
void WriteRow(TarnlyReader& r, int32_t number, PendingRow* row) {
    TableReading& t = r.table;
    PushOutputQueue(t.queue);
    WriteRowHead(t, row);
    int column = 0;
    if (row != nullptr) {
        // Groups were added in the order of reading. Filling the gaps from left to right needs
        // them in column order.
        std::sort(row->groups.begin(), row->groups.end(),
                  [](const CellGroup& a, const CellGroup& b) { return a.first < b.first; });
        for (CellGroup& g : row->groups) {
            for (; column < g.first; ++column) {
                if (!Charge(r, 1)) break;
                WriteEmptyCell(t, column);
            }
            for (int b = QueueGet(g.queue); b != -1; b = QueueGet(g.queue))
                OutByte(b);
            QueueFree(g.queue);
            g.queue = -1;
            // A cell that came twice can leave overlapping groups, such as 0-3 and 1-1. The
            // maximum keeps column at 4 there instead of falling back to 2 and adding empty cells
            // for columns already written.
            column = std::max(column, g.last + 1);
        }
    }
    // When the budget runs out the row ends early, though its head has already named the full
    // number of columns.
    for (; column < t.columns; ++column) {
        if (!Charge(r, 1)) break;
        WriteEmptyCell(t, column);
    }
    PopOutputQueue();
    t.last_row = number;
}

// Rows leave in number order only. If row 5 fills up while row 4 still lacks a cell, both wait;
// the cell that completes row 4 then lets this loop write the two together.
void WriteCompleteRows(TarnlyReader& r) {
    TableReading& t = r.table;
    for (;;) {
        auto it = t.pending.find(t.last_row + 1);
        if (it == t.pending.end() || it->second.missing > 0) return;
        WriteRow(r, it->first, &it->second);
        t.pending.erase(it);
    }
}

// The end of a table: every row still to come is written in order.
void CompleteTable(TarnlyReader& r) {
    TableReading& t = r.table;
    int32_t end = t.rows;
    // Cells may name rows beyond the count in the table line, so the table reaches at least to its
    // last pending row.
    if (!t.pending.empty()) end = std::max(end, t.pending.rbegin()->first + 1);
    while (t.last_row + 1 < end) {
        const int32_t next = t.last_row + 1;
        auto it = t.pending.find(next);
        if (it != t.pending.end()) {
            WriteRow(r, next, &it->second);
            t.pending.erase(it);
        } else {
            // The 1 stands for the row's head. Without it, a table of 0 columns could write all
            // its rows at no charge.
            if (!Charge(r, 1 + int64_t{t.columns})) break;
            WriteRow(r, next, nullptr);
        }
    }
    // Rows are left here when the loop stopped on the budget. Their groups still own queues, which
    // are freed without being written.
    for (auto& [number, row] : t.pending) {
        for (CellGroup& g : row.groups) {
            if (g.queue != -1) QueueFree(g.queue);
        }
    }
    t.pending.clear();
}

// The queue a cell is written into: its group in its pending row, or the table's own
// queue once a row or group could not be made.
int CellQueue(TableReading& t, int32_t row_number, int column, int32_t borders, int32_t flags,
              int32_t columns) {
    if (t.overflow) return t.queue;
    auto [it, made] = t.pending.try_emplace(row_number);
    PendingRow& row = it->second;
    const auto n = static_cast<size_t>(t.columns);
    if (made) {
        row.missing = t.columns;
        row.borders.assign(n, 0);
        row.spans.assign(n, 0);
        row.present.assign(n, false);
    }
    const auto c = static_cast<size_t>(column);
    row.borders[c] = borders;
    if ((flags & kCellSpans) != 0) row.spans[c] = columns;
    // A repeated cell must not lower the count twice, or the row would pass for complete while a
    // column is still to come.
    if (!row.present[c]) {
        row.present[c] = true;
        --row.missing;
    }
    // A cell just right of a group joins its queue, so a row read from left to right needs a
    // single queue. Columns read as 0, 2, 1 make two groups, 0-1 and 2-2.
    for (CellGroup& g : row.groups) {
        if (g.last == column - 1) {
            g.last = column;
            return g.queue;
        }
    }
    CellGroup g{column, column, QueueNew(kTableQueueSize)};
    // The mark lasts for the rest of the table: later cells go to the table queue in the order of
    // reading, without being sorted into rows.
    if (g.queue == -1) {
        t.overflow = true;
        return t.queue;
    }
    row.groups.push_back(g);
    return g.queue;
}

void WriteShading(int32_t colour) {
    if (colour == 0 || colour == 0xFFFFFF) return;
    const int red = (colour >> 16) & 0xFF;
    const int green = (colour >> 8) & 0xFF;
    const int blue = colour & 0xFF;
    // Red counts in three steps, green and blue as soon as they are not 0. So 0xFF0000 gives 12,
    // 0x00FF00 gives 10, and 0x404040 gives 4 | 10 | 9 = 15.
    int hex = red > 128 ? 12 : red > 32 ? 4 : 0;
    if (green != 0) hex |= 10;
    if (blue != 0) hex |= 9;
    CodeBegin(codes::Shading);
    ParamDecWord(3);
    ParamDecWord(30);
    ParamHexByteUs(hex);
    CodeEnd();
}

void SkipCellText(TarnlyReader& r) {
    std::string rest;
    if (SkipTag(r)) ReadLine(r, rest, kCellLine);
}

// Converts one cell line, and the text that may follow it, into the queue CellQueue picks, then
// writes the rows this cell completed. The text of a cell that is left out must still be skipped,
// or ReadTable would take it for the next cell line.
void ReadCell(TarnlyReader& r, const std::string& line) {
    TableReading& t = r.table;
    const int32_t row = FieldValue(line, 0);
    const int32_t column = FieldValue(line, 1);
    const int32_t flags = FieldValue(line, 2);
    const int32_t rows = FieldValue(line, 3);
    const int32_t columns = FieldValue(line, 4);
    const int32_t borders = FieldValue(line, 6);
    bool text = FieldValue(line, 7) != 0;
    const int32_t shading = FieldValue(line, 9);
    const bool object = !text && FieldValue(line, 10) != 0;
    const int32_t object_anchor = FieldValue(line, 11);

    if (text && Covered(flags)) {
        SkipCellText(r);
        // Cleared because the text is already consumed; the check below would otherwise skip a
        // second one.
        text = false;
    }
    // Rows up to last_row are already in the table queue and can take no more cells. Passing this
    // test also makes column a valid index for the widths and the row's vectors.
    if (column < 0 || column >= t.columns || row <= t.last_row || row >= kMaxTableRows) {
        if (row >= kMaxTableRows) Warn(kExitWarningPartial, kTableCut);
        if (text) SkipCellText(r);
        return;
    }

    const int queue = CellQueue(t, row, column, borders, flags, columns);
    PushOutputQueue(queue);
    // What the cell changes in formatting state, text width and style must not reach the text
    // outside it, so they are kept here and put back before the queue is popped.
    StateSave(r);
    const int64_t width = r.text_width;
    const int current_style = r.current_style;
    int64_t cell_width = t.widths[static_cast<size_t>(column)];
    if (text && (flags & kCellSpans) != 0) {
        cell_width = 0;
        // Text in a spanning cell may use the widths of all its columns, gaps not counted: widths
        // of 1000 and 500 give 1500. The sum stops at the table's edge, and the 64-bit bound holds
        // even for an extreme columns field.
        for (int64_t k = column; k < int64_t{column} + columns && k < t.columns; ++k)
            cell_width += t.widths[static_cast<size_t>(k)];
    }
    r.text_width = cell_width;
    r.line_x = 0;
    WriteTableCell(t, column, flags, rows, columns);
    if (text) {
        WriteShading(shading);
        if (r.table_text_style >= 0) r.current_style = r.table_text_style;
        int count = 0;
        r.run_error = BodyLoop(r, count, false, false);
        std::string rest;
        // Reads off the rest of the line on which the text ended, so that the next read starts on
        // a new line.
        if (r.run_error == 0) ReadLine(r, rest, kCellLine);
    } else if (object) {
        FrameSet& fs = r.frames;
        // The first entry whose object is -1 ends the list. The written mark keeps an object from
        // going out again when another cell names the same anchor.
        for (size_t i = 0; i < fs.objects.size() && fs.objects[i].object != -1; ++i) {
            if (fs.objects[i].sequence == object_anchor) {
                if (!fs.objects[i].written) EmitObject(r, i, true);
                fs.objects[i].written = true;
                break;
            }
        }
    }
    if ((flags & kCellSecondItem) != 0 && r.run_error == 0) SkipCellText(r);
    CodeBare(codes::ColumnBreak);
    r.current_style = current_style;
    r.text_width = width;
    StateRestore(r);
    PopOutputQueue();
    // Must come after the pop: if the cell completed its row, this copies the cell's queue into
    // the table queue and frees it.
    WriteCompleteRows(r);
}

void WriteColumnDefinition(const TableReading& t, int32_t x) {
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(0x0E);
    ParamDecWord(t.columns);
    // Each column takes its width, and its gap lies between it and the next.
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes give the same edges, first through Columns, then in twips. From x 1440 with
        // a width of 2000 and a gap of 200, the first column runs from 1440 to 3440 and the second
        // starts at 3640. The running sum stays unclamped; only the written values are clamped.
        int64_t left = x;
        for (int i = 0; i < t.columns; ++i) {
            const auto c = static_cast<size_t>(i);
            const int32_t l = ClampTwips(left);
            const int32_t rt = ClampTwips(left + t.widths[c]);
            ParamDecWord(pass == 0 ? Columns(l) : l);
            ParamDecWord(pass == 0 ? Columns(rt) : rt);
            ParamDecWord(0);
            left += int64_t{t.widths[c]} + t.gaps[c];
        }
    }
    CodeEnd();
}

// Reads the table line and the column widths; the line that follows them.
void ReadTableHead(TarnlyReader& r, std::string& line) {
    // The line left in the caller's string is the result: "[data]" tells ReadTable that cells
    // follow, and with anything else the table is filled with empty ones.
    TableReading& t = r.table;
    ReadLine(r, line, kTableLine);
    int32_t rows = Nonnegative(FieldValue(line, 0));
    int32_t columns = Nonnegative(FieldValue(line, 1));
    const int32_t width = ClampTwips(FieldValue(line, 4));
    int32_t gap = ClampTwips(FieldValue(line, 5));
    if (width < gap) gap = 1;
    if (rows > kMaxTableRows || columns > kMaxTableColumns) {
        Warn(kExitWarningPartial, kTableCut);
        rows = std::min(rows, kMaxTableRows);
        columns = std::min(columns, kMaxTableColumns);
    }
    t.rows = rows;
    t.columns = columns;
    // The table line gives each column the same width and gap; lines under "[w]" then replace them
    // for single columns.
    t.widths.assign(static_cast<size_t>(columns), width);
    t.gaps.assign(static_cast<size_t>(columns), gap);
    // A table with the full number of columns, or cut to it, goes without span arrays.
    // WriteTableCell then writes its spanning cells as 1 by 1 and leaves out the covered ones.
    t.span_arrays = columns < kMaxTableColumns;
    if (t.span_arrays) {
        t.span_columns.assign(static_cast<size_t>(columns), 0);
        t.span_rows.assign(static_cast<size_t>(columns), 0);
    }
    for (;;) {
        if (!ReadLine(r, line, kTableLine)) return;
        if (line == "[h]") {
            if (!SkipToLine(r, "[e]", "[data]")) return;
        } else if (line == "[w]") {
            while (ReadLine(r, line, kTableLine) && line != "[e]" && line != "[data]") {
                const int32_t c = FieldValue(line, 0);
                if (c < 0 || c >= columns) continue;
                t.widths[static_cast<size_t>(c)] = ClampTwips(FieldValue(line, 1));
                t.gaps[static_cast<size_t>(c)] = ClampTwips(FieldValue(line, 2));
            }
            // "[data]" can end the widths without an "[e]" before it. Reading on would then
            // consume the first cell line.
            if (line == "[data]") return;
        } else {
            return;
        }
    }
}

}  // namespace

void ReadTable(TarnlyReader& r, int32_t flags, int32_t number) {
    if (static_cast<int>(r.frames.tables.size()) >= kMaxTables) {
        Warn(kExitWarningPartial, kTooManyTables);
        return;
    }
    // Starting afresh drops the merges, spans, pending rows and row position of the table before.
    r.table = TableReading{};
    TableReading& t = r.table;
    const int32_t x = ReadTwips(r);
    const int32_t y = ReadTwips(r);
    t.queue = QueueNew(kTableQueueSize);
    if (t.queue == -1) return;
    TableFrame frame;
    frame.queue = t.queue;
    frame.number = number;
    SkipLines(r, 5);
    ReadNumber(r);
    if ((flags & kFrameInText) != 0) {
        SkipLines(r, 3);
        frame.anchor = ReadNumber(r);
    } else {
        ++r.frames.page_frames;
    }
    // The anchor decides, not the flag: an in-text table whose number reads as kNoAnchor also gets
    // a frame on the page.
    const bool on_page = frame.anchor == kNoAnchor;
    bool begun = false;
    bool frame_open = false;
    if (r.run_error == 0 && SkipToLine(r, "[frmlay]", "[tbl]")) {
        // The first number is measured from the same edge as y: 5000 with y at 1440 gives a height
        // of 3560. It must be read before the width.
        const int32_t height = ClampTwips(int64_t{ReadTwips(r)} - y);
        const int32_t width = ReadTwips(r);
        if (on_page) {
            PushOutputQueue(t.queue);
            CodeBegin(codes::FrameBegin);
            ParamHexByteUs(0);
            for (int v : {1, 4, 0, 2, (flags & kFramePassedOn) != 0 ? 1 : 0, width, height, x, y,
                          240, 0, 240, 240})
                ParamDecWord(v);
            ParamHexWord(0);
            for (int v : {5050, 0, 0})
                ParamDecWord(v);
            CodeEnd();
            PopOutputQueue();
            frame_open = true;
        }
        if (r.run_error == 0 && SkipToLine(r, "[tbl]", "[data]")) {
            begun = true;
            std::string line;
            ReadTableHead(r, line);
            PushOutputQueue(t.queue);
            if ((flags & kFrameGenerated) != 0) DecRecord(codes::GeneratedTextBegin, {0});
            WriteColumnDefinition(t, x);
            CodeBare(codes::ColumnsBegin);
            PopOutputQueue();
            if (line != "[data]") {
                // A table without cells: its rows of empty cells.
                CompleteTable(r);
            } else {
                while (r.run_error == 0 && ReadLine(r, line, kCellLine) && line != "[e]")
                    ReadCell(r, line);
            }
        }
    }
    // After a table without cells this finds the rows written or the budget closed, and adds
    // nothing.
    CompleteTable(r);
    PushOutputQueue(t.queue);
    // Closes only what was opened, the inner codes first. A section that ends before its "[tbl]"
    // may have an open frame but no columns.
    if (begun) {
        CodeBare(codes::ColumnsEnd);
        if ((flags & kFrameGenerated) != 0) CodeBare(codes::GeneratedTextEnd);
    }
    if (frame_open) CodeBare(codes::FrameEnd);
    PopOutputQueue();
    // Recorded even if no table began, so that the queue made above stays reachable through the
    // frame.
    r.frames.tables.push_back(frame);
    r.table = TableReading{};
}

}  // namespace pvx::tarnly
