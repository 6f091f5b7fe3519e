// Margins, text columns and tables: column-group functions (0xD2), the table definition and
// column functions of the character group (0xD4), the cell functions of the end-of-line group
// (0xD0) and the single-byte column and table ends.
#include <algorithm>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/output.h"
#include "writer/packets.h"
#include "writer/prefix.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// Definitions are cut to these counts before col.edges is filled. The table limit also bounds the
// cells written in a row and the border words kept for it.
constexpr int kMostTextColumns = 24;
constexpr int kMostTableColumns = 64;
// In twips, like the gaps that Inset() halves.
constexpr int32_t kDefaultInset = 120;
constexpr size_t kMostNestedTables = 16;
constexpr size_t kRowScanLimit = 1 << 20;
constexpr size_t kShadingScanLimit = 1 << 20;
// Longest text taken from one field of a Shading code while looking ahead.
constexpr size_t kShadingTextMax = 15;
constexpr char kNoColumns[] = "a table without columns was written as plain text";

int Units(int32_t twips) {
    return static_cast<int>(TwipsToWpu(twips) & 0xFFFF);
}

// Newer twips fields win; -1 means absent, and the column number is then scaled, so column 10
// gives 1440 twips.
int32_t TwipsOr(int32_t twips, int32_t columns) {
    return twips == -1 ? Scaled(columns, 144) : twips;
}

// Whether the source keeps every border of a cell (a WordPerfect document keeps them all).
bool SourceKeepsAllBorders() {
    // A true result makes StartTable skip the row count and WriteTableCell keep the inner borders.
    const int s = W().source_filter;
    return s == 48 || s == 60 || s == 7;
}

// Looks ahead from the end of the table definition without consuming input. StartRow numbers rows
// from 1, so the count can be compared directly with a row number in WriteTableCell.
int32_t CountTableRowsAhead() {
    ReadAhead scan(kRowScanLimit);
    int32_t rows = 0;
    for (;;) {
        const int b = scan.Get();
        if (b == -1) break;
        if (b != kEsc) continue;
        const int code = scan.Code();
        if (code == -1) continue;
        if (code == c::ColumnsEnd) break;
        if (code == c::TableRow) ++rows;
        scan.SkipRecord();
    }
    // Cut off by the limit, the count says nothing: every cell keeps its borders.
    return scan.Limited() ? -1 : rows;
}

// The digits of a number text from the last to the first: "0x" hexadecimal, another leading
// "0" octal, else decimal.
int32_t ParseNumberText(const std::string& text) {
    // Examples: "0x1F" gives 15 + 1 * 16 = 31, "017" gives 7 + 1 * 8 = 15, and an empty text gives
    // 0.
    int base = 10;
    size_t first = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        first = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    // Unsigned, so that a number that is too long wraps instead of overflowing a signed type.
    uint32_t value = 0;
    uint32_t place = 1;
    for (size_t i = text.size(); i-- > first;) {
        const char ch = text[i];
        int digit = -1;
        if (base == 16) {
            if (ch >= '0' && ch <= '9') digit = ch - '0';
            if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
            if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        } else if (base == 8) {
            if (ch >= '0' && ch <= '7') digit = ch - '0';
        } else {
            digit = ch - '0';
        }
        // A character that is no digit is passed over without moving the place, so the digits
        // around it close up.
        if (digit < 0) continue;
        value += static_cast<uint32_t>(digit) * place;
        place *= static_cast<uint32_t>(base);
    }
    return static_cast<int32_t>(value);
}

// The shading of the current cell: percent and colour of the first Shading before the cell
// ends.
void LookAheadCellShading(int32_t* percent, int32_t* colour) {
    *percent = 0;
    *colour = 0;
    // The shading stands behind the cell code, among the cell's content, yet the fill belongs in
    // the cell function written first. Reading ahead leaves that content in the stream for normal
    // handling.
    ReadAhead scan(kShadingScanLimit);
    for (;;) {
        const int b = scan.Get();
        if (b == -1) return;
        if (b != kEsc) continue;
        const int code = scan.Code();
        if (code == -1) continue;
        // The next cell, row, break or table end closes the search, and both results stay 0.
        if (code == c::ColumnsEnd || code == c::ColumnBreak || code == c::TableCell ||
            code == c::TableRow)
            return;
        if (code == c::Shading) {
            scan.Text(kShadingTextMax);
            const std::vector<uint8_t> p = scan.Text(kShadingTextMax);
            // The colour field has no prefix of its own and is hexadecimal, hence the "0x" put
            // before it: "70" gives 112.
            const std::vector<uint8_t> k = scan.Text(kShadingTextMax);
            *percent = ParseNumberText(std::string(p.begin(), p.end()));
            *colour = ParseNumberText("0x" + std::string(k.begin(), k.end()));
            return;
        }
        scan.SkipRecord();
    }
}

// Returns the width of a span that starts in this column and still reaches the row, or 0. A span
// from row 2 over 3 rows reaches row 4 but not row 5, since 2 + 3 is not greater than 5.
int32_t FindCellSpan(int32_t row, int32_t cell) {
    for (const CellSpan& s : W().columns.spans)
        if (s.cell == cell && Plus(s.row, s.rows) > row) return s.columns;
    return 0;
}

// The span that covers the cell, or null.
const CellSpan* CellCoveredBySpan(int32_t row, int32_t cell) {
    // Both ranges leave out their end: row 2, cell 3 with 2 rows and 2 columns covers rows 2 and
    // 3, cells 3 and 4. The pointer goes into col.spans and holds only until that vector changes.
    for (const CellSpan& s : W().columns.spans) {
        const bool rows = row >= s.row && row < Plus(s.row, s.rows);
        if (rows && cell >= s.cell && cell < Plus(s.cell, s.columns)) return &s;
    }
    return nullptr;
}

void StartTextColumns() {
    Run& w = W();
    auto& col = w.columns;
    FormatState& s = w.state;
    const int m = col.count;
    // Saved before WriteMarginFunctions overwrites them; HandleColumnCode restores them at
    // ColumnsEnd.
    col.text_left = s.left_margin;
    col.text_right = s.right_margin;
    WriteMarginFunctions(col.edges[0][0], col.edges[m - 1][1]);
    if ((col.flags & 0x10) != 0) WriteBorderFunction(3, 0, 1);
    int type = 0;
    // When both flags are set, 0x02 wins, as it is tested last.
    if ((col.flags & 0x20) != 0) type = 1;
    if ((col.flags & 0x02) != 0) type = 2;
    Bytes b;
    // The length covers 6 bytes of header, 3 for each column and 3 for each gap between columns: 6
    // + 3m + 3(m - 1) = 6m + 3, or 15 for two columns. The seven zeros at the end are not counted.
    b.U16(6 * m + 3).U8(type).U16(0).U16(0).U8(m);
    for (int j = 0; j < m; ++j) {
        // Edges that overlap or run backwards give a width of 0 rather than a negative one.
        b.U8(1).U16(Units(std::max(Minus(col.edges[j][1], col.edges[j][0]), 0)));
        if (j + 1 < m) b.U8(1).U16(Units(std::max(Minus(col.edges[j + 1][0], col.edges[j][1]), 0)));
    }
    for (int i = 0; i < 7; ++i)
        b.U8(0);
    WriteFunction(0xD2, 2, 0, b);
    col.column = 0;
    s.text_columns = m;
}

// Each neighbour takes half the gap: 200 gives 100. A gap of 1 or less leaves no half and gets the
// default.
int32_t Inset(int32_t gap) {
    const int32_t half = gap / 2;
    return half <= 0 ? kDefaultInset : half;
}

// The order is fixed: packets first, because the definition carries their ids, then margins, the
// definition, one function for each column, and 0x2B to open the table.
void StartTable() {
    Run& w = W();
    auto& col = w.columns;
    FormatState& s = w.state;
    const int m = col.count;
    Bytes counter;
    counter.U16(col.table_counter);
    const int id1 = AddWp6Packet(0, 0x66, 1, counter);
    const std::string name = "Table_" + std::to_string(col.table_counter);
    ++col.table_counter;
    Bytes named;
    named.U16(2 * static_cast<int>(name.size()) + 6).U16(0).Chars(name).U16(0);
    const int id2 = AddWp6Packet(0, 0x61, 1, named);
    // EndTable goes back to these margins, so they are saved before the table's own are written.
    col.table_left = s.left_margin;
    col.table_right = s.right_margin;
    WriteMarginFunctions(col.edges[0][0], col.edges[m - 1][1]);
    // Bits 4 to 11 of the flags: 0x48 has the table bit 0x08 and position 4. Only position 4 is
    // followed by the left edge.
    const int position = (col.flags >> 4) & 0xFF;
    Bytes def;
    def.U8(4).U16(id1).U16(0).U16(0).U16(id2).U16(12).U8(position);
    if (position == 4) def.U16(Units(col.edges[0][0]));
    def.U8(0).U8(0).U8(0).U8(100).U16(2);
    // The bytes so far are 18, or 20 with the left edge; the padding brings both forms to 23.
    while (def.size() < 23)
        def.U8(0);
    WriteFunction(0xD4, 0x2A, 0x83, def);
    for (int i = 0; i < m; ++i) {
        // The outer sides of the first and last column have no neighbour and take the default. Two
        // columns that share a gap get the same inset from it.
        const int32_t left =
            i > 0 ? Inset(Minus(col.edges[i][0], col.edges[i - 1][1])) : kDefaultInset;
        const int32_t right =
            i + 1 < m ? Inset(Minus(col.edges[i + 1][0], col.edges[i][1])) : kDefaultInset;
        Bytes b;
        b.U16(17).U8(0).U16(Units(std::max(Minus(col.edges[i][1], col.edges[i][0]), 0)));
        b.U16(Units(left)).U16(Units(right));
        for (int k = 0; k < 18; ++k)
            b.U8(0);
        WriteFunction(0xD4, 0x2C, 0, b);
    }
    Bytes on;
    on.U16(0);
    WriteFunction(0xD4, 0x2B, 3, on);
    // Row and cell start at 0 because StartRow and HandleTableCode add one before use, so the
    // first of each is 1.
    col.row = 0;
    col.cell = 0;
    col.cell_index = -1;
    col.borders.clear();
    col.spans.clear();
    col.in_table = true;
    col.row_count = SourceKeepsAllBorders() ? -1 : CountTableRowsAhead();
}

void EndTable() {
    Run& w = W();
    auto& col = w.columns;
    OutByte(0xBF);
    col.borders.clear();
    col.spans.clear();
    col.in_table = false;
    // Must come before the outer table is restored, as that replaces col together with the saved
    // margins.
    WriteMarginFunctions(col.table_left, col.table_right);
    if (w.outer_tables.empty()) return;
    // A table inside a cell: the outer table goes on.
    const int32_t counter = col.table_counter;
    // The counter survives the restore: the inner table has used a number, and going back would
    // give two tables the same name.
    col = std::move(w.outer_tables.back());
    w.outer_tables.pop_back();
    col.table_counter = counter;
}

// Works out the cell's number and span, looks ahead for its fill, and then writes one 0xD0
// function made of border and fill ids, a length, and tagged blocks for row start, alignment and
// span.
void WriteTableCell() {
    Run& w = W();
    auto& col = w.columns;
    int32_t p[7];
    for (int32_t& v : p)
        v = ReadDec();
    SkipToCodeEnd();
    // Checked only after the record is consumed, so cell codes outside a table vanish while their
    // text stays.
    if (!col.in_table) return;
    // An explicit number wins over the running one and is stored, so counting goes on from it:
    // after a cell numbered 5, the next without a number is 6.
    int32_t cell = p[0] > 0 ? p[0] : col.cell;
    col.cell = cell;
    // A missing or zero span counts as one column or row.
    const int32_t columns = std::max(p[1], 1);
    const int32_t rows = std::max(p[2], 1);
    const int32_t row = col.row;
    int32_t span = 0;
    if (columns > 1 || rows > 1) {
        span = FindCellSpan(row, cell);
        // Cells past the last column are not written, and a span of theirs covers only such.
        if (span == 0 && cell <= kMostTableColumns)
            col.spans.push_back(CellSpan{cell, row, rows, columns});
    } else if (const CellSpan* cover = CellCoveredBySpan(row, cell)) {
        // Covered from the spanning cell's own row: nothing. In a later row the span's first
        // column is written as a covered cell (its span marked 0x80), as WordPerfect writes
        // them, so that a row whose first cells are covered still starts a row of its own.
        if (cover->row == row || cover->cell != cell) return;
        span = cover->columns;
    } else {
        span = FindCellSpan(row, cell);
    }
    int32_t percent = 0;
    int32_t colour = 0;
    LookAheadCellShading(&percent, &colour);
    // With colour 0x70 the cell is written without a fill.
    if (colour == 0x70) percent = 0;
    percent = std::clamp(percent, 0, 100);
    if (cell > kMostTableColumns) return;
    col.cell_index = cell - 1;
    uint16_t word = 0;
    if (!col.borders.empty()) {
        // A column beyond the row's border list takes the first entry; an empty list means no
        // lines.
        const size_t i = static_cast<size_t>(cell - 1);
        word = i < col.borders.size() ? col.borders[i] : col.borders[0];
    }
    // One nibble a side, highest first: 0x1203 gives 1, 2, 0, 3.
    const int nibbles[4] = {(word >> 12) & 0xF, (word >> 8) & 0xF, (word >> 4) & 0xF, word & 0xF};
    const bool any =
        nibbles[0] != 0 || nibbles[1] != 0 || nibbles[2] != 0 || nibbles[3] != 0 || percent != 0;
    Bytes ids;
    if (any) {
        const bool trim = !SourceKeepsAllBorders() && col.row_count >= 0;
        int count = 0;
        Bytes slots;
        // A side's slot stands when it or a later side has a line, or the cell a fill.
        for (int side = 0; side < 4; ++side) {
            // Slots are known by position, so only trailing sides may be missing: 0x1000 needs one
            // slot, 0x0010 needs three. A fill makes all four stand, because its own id comes
            // fifth.
            bool present = percent != 0;
            for (int k = side; k < 4; ++k)
                if (nibbles[k] != 0) present = true;
            if (!present) break;
            bool keep = true;
            // Lines on inner edges are dropped for sides 2 and 3 unless the cell, with its span,
            // reaches the last row or column. In a table of 3 rows, a cell in row 2 spanning 2
            // keeps side 2, since 2 + 2 - 1 = 3.
            if (trim && side == 2) keep = Plus(row, rows) - 1 >= col.row_count;
            if (trim && side == 3) keep = Plus(cell, columns) - 1 >= col.count;
            if (keep) {
                const int style = LineStyleOfNibble(nibbles[side]);
                slots.U16(w.line_index[style]);
                ++w.line_uses[style];
            } else {
                // A dropped line still fills its slot with 0, or the later sides would move up.
                slots.U16(0);
            }
            ++count;
        }
        if (percent != 0) {
            slots.U16(AddFillStylePacket(percent));
            ++count;
        }
        ids.U8(count).Append(slots.data());
    }
    Bytes rest;
    rest.U16(0);
    // Cell 1 opens the row: it carries this extra block and is written below as subgroup 11
    // instead of 10.
    if (cell == 1) rest.U8(0x80).U8(0).U8(0).U8(0).U8(0x80);
    // The source's values 1 and 2 change places in the output; 3 stays, and anything else gives 0.
    int v = 0;
    if (p[6] == 1) v = 2;
    if (p[6] == 2) v = 1;
    if (p[6] == 3) v = 3;
    // Values 0 to 3 pass unchanged, a missing one gives 0, and 4 or more gives 5.
    const int j = p[4] < 0 ? 0 : p[4] < 4 ? p[4] : 5;
    rest.U8(0x84).U8(2).U8(j).U8(v).U8(0).U8(0).U8(0).U8(0).U8(0x84);
    if (columns > 1 || rows > 1 || span != 0)
        rest.U8(0x85).U8(span != 0 ? (span | 0x80) : columns).U8(rows).U8(0x85);
    Bytes data = ids;
    // The length covers only the blocks in rest. The id list stands before it, and flag 0x80 is
    // what announces that list, so flag and list must both depend on the same test.
    data.U16(static_cast<int>(rest.size())).Append(rest.data());
    WriteFunction(0xD0, cell == 1 ? 11 : 10, any ? 0x80 : 0, data);
}

void StartRow() {
    auto& col = W().columns;
    ++col.row;
    col.cell = 0;
    // Spans that ended above this row cover nothing more: the spans kept are those of the
    // columns (one a column at most), not of every row so far, so every cell costs the same.
    std::erase_if(col.spans, [&](const CellSpan& s) { return Plus(s.row, s.rows) <= col.row; });
    const int32_t n = ReadDec();
    // Bounds the allocation whatever the record claims; surplus border words are left to
    // SkipToCodeEnd.
    const int32_t kept = std::clamp(n, 0, kMostTableColumns);
    ReadDec();
    ReadDec();
    col.borders.assign(static_cast<size_t>(kept), 0);
    for (int32_t i = 0; i < kept; ++i) {
        const int v = ReadHex();
        // A missing word means a cell without lines.
        col.borders[static_cast<size_t>(i)] = v < 0 ? 0 : static_cast<uint16_t>(v & 0xFFFF);
    }
    col.cell_index = -1;
    SkipToCodeEnd();
}

}  // namespace

// Writes a function only for a margin that changes and keeps the state in step, so callers may
// pass both margins freely.
void WriteMarginFunctions(int32_t left, int32_t right) {
    FormatState& s = W().state;
    if (left != s.left_margin) {
        Bytes b;
        b.U16(2).U16(Units(left));
        WriteFunction(0xD2, 0, 0, b);
        s.left_margin = left;
    }
    if (right != s.right_margin) {
        Bytes b;
        // The right margin is held as a position from the left of the page but written as the
        // distance from the right edge: width 12240 and position 10800 give 1440 twips. A position
        // at or past the edge gives 0.
        b.U16(2).U16(right < s.page_width ? Units(Minus(s.page_width, right)) : 0);
        WriteFunction(0xD2, 1, 0, b);
        s.right_margin = right;
    }
}

void HandleLeftRightMargins(int /*code*/) {
    int32_t v[6];
    for (int32_t& value : v)
        value = ReadDec();
    SkipToCodeEnd();
    // Twips come from the last two fields, with the column numbers in fields 2 and 3 as fallback,
    // each side on its own.
    WriteMarginFunctions(TwipsOr(v[4], v[2]), TwipsOr(v[5], v[3]));
}

void HandleColumnDefinition(int /*code*/) {
    Run& w = W();
    auto& col = w.columns;
    const int32_t flags = std::max(ReadHex(), 0);
    const bool table = (flags & 0x08) != 0;
    // A table inside a table's cell: the outer one is kept for the inner one's end (as deep
    // as WordPerfect nests them).
    if (table && col.in_table && w.outer_tables.size() < kMostNestedTables) {
        w.outer_tables.push_back(col);
        // Besides starting afresh, this tells the branch for a table without columns that the
        // outer table was pushed and has to be taken back.
        col.in_table = false;
    }
    col.flags = flags;
    const int32_t n = ReadDec();
    if (n < 2 && !table) {
        // A count of 0 makes HandleColumnCode ignore the breaks and the end that belong to this
        // definition.
        col.count = 0;
        SkipToCodeEnd();
        return;
    }
    if (n < 1) {
        // No column to lay the table out on: its cells write nothing, their text stays.
        if (!w.outer_tables.empty() && !col.in_table) {
            const int32_t counter = col.table_counter;
            col = std::move(w.outer_tables.back());
            w.outer_tables.pop_back();
            col.table_counter = counter;
            SkipToCodeEnd();
            NoteWarning(kExitWarningDamaged, kNoColumns);
            return;
        }
        col.count = 0;
        col.in_table = false;
        SkipToCodeEnd();
        NoteWarning(kExitWarningDamaged, kNoColumns);
        return;
    }
    const int m = std::min(n, table ? kMostTableColumns : kMostTextColumns);
    // Evenly spaced columns: the record gives only the first column's edges, and the others are
    // laid out from its width and a computed gap.
    if ((col.flags & 0x01) != 0) {
        const int32_t left = ReadDec();
        const int32_t right = ReadDec();
        ReadDec();
        const int32_t width = Minus(right, left);
        int32_t gap = 1;
        if (m > 1) {
            const FormatState& s = w.state;
            // Margins are in twips but width is in columns, hence the factor 144; 64 bits keep the
            // product from overflowing. With 9360 twips of text and two columns of 30, 9360 - 8640
            // = 720, which is a gap of 5.
            const int64_t text = static_cast<int64_t>(s.right_margin) - s.left_margin;
            const int64_t q = (text - static_cast<int64_t>(width) * m * 144) / (m - 1);
            gap = q < 0 ? 1 : Within32(q / 144);
            if (gap == 0) gap = 1;
        }
        col.edges[0][0] = left;
        col.edges[0][1] = right;
        for (int i = 1; i < m; ++i) {
            col.edges[i][0] = Plus(col.edges[i - 1][1], gap);
            col.edges[i][1] = Plus(col.edges[i][0], width);
        }
        for (int i = 0; i < m; ++i) {
            // Scaled only after the layout, because width and gap are both in columns until here.
            col.edges[i][0] = Scaled(col.edges[i][0], 144);
            col.edges[i][1] = Scaled(col.edges[i][1], 144);
        }
    } else {
        for (int i = 0; i < m; ++i) {
            col.edges[i][0] = ReadDec();
            col.edges[i][1] = ReadDec();
            ReadDec();
        }
        // Columns beyond the limit are read and dropped so that the twips list is met at its
        // start. The test for the record's end stops an inflated count from looping on.
        for (int32_t i = m; i < n && !AtRecordEnd(); ++i) {
            ReadDec();
            ReadDec();
            ReadDec();
        }
        const int32_t t1 = ReadDec();
        const int32_t t2 = ReadDec();
        ReadDec();
        // The first pair decides for the whole list: if either value is missing, all edges come
        // from the column numbers. Otherwise a later gap in the list falls back for that edge
        // alone.
        if (t1 != -1 && t2 != -1) {
            col.edges[0][0] = t1;
            col.edges[0][1] = t2;
            for (int i = 1; i < m; ++i) {
                const int32_t l = ReadDec();
                const int32_t r = ReadDec();
                ReadDec();
                // The fallback reads the old column number from the same element it then
                // overwrites.
                col.edges[i][0] = TwipsOr(l, col.edges[i][0]);
                col.edges[i][1] = TwipsOr(r, col.edges[i][1]);
            }
        } else {
            for (int i = 0; i < m; ++i) {
                col.edges[i][0] = Scaled(col.edges[i][0], 144);
                col.edges[i][1] = Scaled(col.edges[i][1], 144);
            }
        }
    }
    SkipToCodeEnd();
    col.count = m;
    if (table) {
        StartTable();
    } else {
        StartTextColumns();
    }
}

// Serves text columns and tables alike, since both close with ColumnsEnd; in_table decides which
// one ends.
void HandleColumnCode(int code) {
    Run& w = W();
    auto& col = w.columns;
    SkipToCodeEnd();
    const bool text_columns = col.count >= 2 && (col.flags & 0x08) == 0;
    switch (code) {
        case c::ColumnsEnd: {
            w.state.text_columns = 0;
            if (col.in_table) {
                EndTable();
                return;
            }
            if (!text_columns) return;
            Bytes b;
            // A definition of one column with type 0 switches the columns off; the saved margins
            // are restored after it.
            b.U16(6).U8(0).U32(0).U8(1);
            WriteFunction(0xD2, 2, 0, b);
            WriteMarginFunctions(col.text_left, col.text_right);
            return;
        }
        case c::ColumnBreak:
        case c::SoftColumnBreak:
            if (!text_columns) return;
            OutByte(code == c::ColumnBreak ? 0xC9 : 0x80);
            // A break in the last column leads back to the first.
            if (++col.column >= col.count) col.column = 0;
            return;
        case c::TableRowEnd:
            // One break for each column not yet reached: with 3 columns and the current one 1, two
            // are written.
            for (int32_t i = col.column; i < col.count; ++i)
                OutByte(0xC9);
            col.column = 0;
            return;
        default:
            return;
    }
}

void HandleTableCode(int code) {
    Run& w = W();
    if (code == c::TableRow) {
        // Without an open table there is no row state to start, so the record is only consumed.
        if (!w.columns.in_table) {
            SkipToCodeEnd();
            return;
        }
        StartRow();
        return;
    }
    // Raised before the record is read, so a cell without its own number gets the next one,
    // starting from 1.
    ++w.columns.cell;
    WriteTableCell();
}

}  // namespace pvx::wp6::writer
