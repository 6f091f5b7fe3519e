/*
 * Builds cell formats from row and cell functions and writes them as records, with r.table
 * carrying the state from one cell to the next. A format starts from column and table defaults,
 * takes borders and fill from prefix packets, and is then refined by the embedded format records.
 * Writing a cell advances the row's counters and keeps the format as the previous cell, which the
 * column breaks behind it rely on, so those breaks must come before the next cell is written. When
 * the row is complete, the table's outer border is laid over the collected border words and the
 * row's spans are forgotten.
 */
#include "reader/table_cells.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/attribute_words.h"
#include "reader/style_packets.h"

namespace pvx::wp6 {
namespace {

constexpr int kBorderIds = 4;
constexpr int kFillId = 4;  // the fifth prefix ID
constexpr uint8_t kFormulaComputes = 7;

// Repeats one line style in all four nibbles, so 1 becomes 0x1111. The mask keeps larger values
// from spilling into a neighbouring side.
uint16_t AllSides(int nibble) {
    const auto n = static_cast<uint16_t>(nibble & 0x0F);
    return static_cast<uint16_t>(n << 12 | n << 8 | n << 4 | n);
}

// The border word from a cell function's prefix IDs: one line-style packet per side, top,
// left, bottom, right; an ID of 0 names no line.
uint16_t CellBorderWord(Wp6Reader& r, const FunctionRecord& f) {
    uint16_t word = 0;
    const int count = std::min(f.prefix_count(), kBorderIds);
    for (int i = 0; i < count; ++i) {
        const int32_t id = f.PrefixId(i);
        if (id <= 0) continue;
        // Side i lands 12 - 4 * i bits up: top at 12, left at 8, bottom at 4, right at 0. Sides
        // without an ID keep a zero nibble.
        word = static_cast<uint16_t>(word | (ReadLineStylePacket(r, id) & 0x0F) << (12 - 4 * i));
    }
    return word;
}

int AlignmentOf(int value) {
    if (value == 4) return 1;
    if (value == 5) return 4;
    return value;
}

// Only the low two bits count; 1 and 2 change places, 0 and 3 stay. The mask also keeps the index
// inside the table.
int VerticalAlignmentOf(int value) {
    static constexpr int kVertical[4] = {0, 2, 1, 3};
    return kVertical[value & 0x03];
}

// The cell-format records: by type byte, each of its own length.
void ReadCellFormat(CellFormat& c, ByteView v) {
    size_t at = 0;
    while (at < v.size()) {
        const int type = v.U8Or(at, 0);
        // An unknown type moves on by one byte, so the loop always advances.
        size_t length = 1;
        switch (type) {
            case 0x80:
                length = 5;
                break;
            case 0x81: {
                // At least 1, so that a stored size of 0 cannot hold the loop in place.
                length = static_cast<size_t>(std::max<int32_t>(v.U16Or(at + 1, 0), 1));
                const int32_t f = v.U16Or(at + 3, 0);
                ByteView formula = v.Sub(at + 5, static_cast<size_t>(f));
                c.formula.assign(formula.bytes().begin(), formula.bytes().end());
                break;
            }
            case 0x82:
            case 0x83:
                length = 4;
                break;
            case 0x84: {
                length = 9;
                const int flags = v.U8Or(at + 1, 0);
                // Bit 0x02 vouches for the two alignments and bit 0x01 for the attribute words.
                // Where a bit is clear, the value already in the format stands, such as the
                // column's alignment.
                if ((flags & 0x02) != 0) {
                    c.alignment = AlignmentOf(v.U8Or(at + 2, 0));
                    c.vertical_alignment = VerticalAlignmentOf(v.U8Or(at + 3, 0));
                }
                if ((flags & 0x01) != 0) {
                    c.attributes = static_cast<uint16_t>(v.U16Or(at + 4, 0));
                    c.attributes2 = static_cast<uint16_t>(v.U16Or(at + 6, 0));
                }
                break;
            }
            case 0x85: {
                length = 4;
                const int columns = v.U8Or(at + 1, 1);
                const int rows = v.U8Or(at + 2, 1);
                // The top bit of either byte sets the flag and the low seven bits hold the count:
                // 0x82 and 0x01 give flag 1, two columns and one row.
                c.span_flag = ((columns | rows) & 0x80) != 0 ? 1 : 0;
                c.column_span = columns & 0x7F;
                c.row_span = rows & 0x7F;
                break;
            }
            case 0x86:
                length = 10;
                break;
            case 0x87:
                length = 6;
                break;
            case 0x88:
                length = 6;
                c.vertical = v.U16Or(at + 1, 0) & 0x07;
                break;
            case 0x89:
                length = 11;
                break;
            case 0x8A:
                length = static_cast<size_t>(v.U16Or(at + 1, 0)) + 1;
                break;
            case 0x8B: {
                length = 3;
                const int clear = v.U8Or(at + 1, 0);
                // The flag bits do not follow the nibble order: 0x08 clears the bottom, 0x04 the
                // top, 0x02 the right and 0x01 the left. A value of 0x05 turns 0x1111 into 0x0011.
                if ((clear & 0x08) != 0) c.border_word &= 0xFF0F;
                if ((clear & 0x04) != 0) c.border_word &= 0x0FFF;
                if ((clear & 0x02) != 0) c.border_word &= 0xFFF0;
                if ((clear & 0x01) != 0) c.border_word &= 0xF0FF;
                break;
            }
            case 0x8C:
                length = 3;
                break;
            default:
                break;
        }
        at += length;
    }
}

// The first column of a span does not count as inside: a span of 3 from column 2 covers 3 and 4
// here, but not 2.
bool InsideSpan(const TableState& t, int32_t column) {
    return std::any_of(t.spans.begin(), t.spans.end(), [column](const auto& s) {
        return column > s.first && column < s.first + s.second;
    });
}

// The alignment of a TableCell: 0-3 as they are, 4 as 1, 5 as 4; a value WordPerfect does not
// define is the left alignment (the parameter is there all the same, for those behind it).
int CellAlignment(int alignment) {
    if (alignment == 4) return 1;
    if (alignment == 5) return 4;
    return alignment >= 0 && alignment <= 3 ? alignment : 0;
}

}  // namespace

CellFormat ReadCellFormatOf(Wp6Reader& r, const FunctionRecord& f, bool row) {
    TableState& t = r.table;
    CellFormat c;
    if (f.prefix_count() > 0) {
        c.border_word = CellBorderWord(r, f);
        if (f.prefix_count() > kFillId) {
            if (std::optional<int32_t> fill = FillPercentOf(r, f.PrefixId(kFillId)))
                c.fill_percent = *fill;
        }
    } else {
        c.border_word = AllSides(t.default_nibble);
    }
    const int column = row ? 0 : t.cells_written;
    if (column >= 0 && column < t.column_count) c.alignment = t.columns[column].alignment;
    const ByteView data = f.Data();
    const int32_t kept = f.U16At(f.data_offset() - 2).value_or(0);  // the non-deletable size
    const int32_t skipped = data.U16Or(0, 0);
    // The non-deletable part opens with a two-byte size and that many bytes to pass over; the
    // format records are what remains. With kept 20 and skipped 4, they are the 14 bytes from
    // offset 6.
    const int64_t length = int64_t{kept} - skipped - 2;
    // Without format records the column supplies both alignments and the table's default style
    // replaces any border word read from prefix IDs. A fill already read stays.
    if (length <= 0) {
        // A row's first cell stands in column 0; the place the last row reached is not it.
        const int32_t at = row ? 0 : t.cell_position;
        if (at >= 0 && at < t.column_count) {
            c.alignment = t.columns[at].alignment;
            c.vertical = t.columns[at].vertical;
        }
        c.border_word = AllSides(t.default_nibble);
        return c;
    }
    ReadCellFormat(c, data.Sub(2 + static_cast<size_t>(skipped), static_cast<size_t>(length)));
    // A cell over several rows gets style 1 on every side, whatever the packets or the clearing
    // record left.
    if (c.row_span > 1) c.border_word = 0x1111;
    return c;
}

// The format comes by value, so dropping the formula here leaves the caller's copy whole for
// BeginCellFormula, which runs next.
void EmitTableCell(Wp6Reader& r, CellFormat format) {
    TableState& t = r.table;
    CodeBegin(codes::TableCell);
    for (int32_t v : {t.cell_position + 1, format.column_span, format.row_span, format.span_flag,
                      CellAlignment(format.alignment), format.vertical, format.vertical_alignment})
        ParamDecWord(v);
    CodeEnd();
    EmitCellAttributeOnCodes(r, format.attributes, format.attributes2);
    // The span is noted before cell_position moves, so it holds the cell's first column.
    if (format.column_span > 1) t.spans.emplace_back(t.cell_position, format.column_span);
    t.cell_position += format.column_span;
    t.border_slot += format.column_span;
    // Goes up by one whatever the span: a cell over three columns leaves it two behind
    // cell_position, and BreakAfterCell makes up the difference.
    ++t.cells_written;
    const int32_t fill = format.fill_percent;
    format.formula.clear();
    t.previous = std::move(format);
    if (fill != 0) {
        CodeBegin(codes::Shading);
        ParamDecWord(3);
        ParamDecWord(fill);
        ParamHexByteUs(0);
        CodeEnd();
    }
}

void BeginCellFormula(Wp6Reader& r, CellFormat& format) {
    const bool computes = std::find(format.formula.begin(), format.formula.end(),
                                    kFormulaComputes) != format.formula.end();
    // The bytes are dropped whether or not they compute; only formula_pending outlives this call.
    format.formula.clear();
    if (!computes) return;
    CodeBegin(codes::TableCalculation);
    ParamDecWord(0);
    ParamHexWord(0);
    ParamDecWord(1);
    ParamDecWord(0);
    CodeEnd();
    r.table.formula_pending = true;
}

void EndCellFormula(Wp6Reader& r) {
    // The flag lets callers close at any cell, row or table end without checking, and a second
    // call writes nothing.
    if (!r.table.formula_pending) return;
    DecRecord(codes::TableCalculation, {1});
    r.table.formula_pending = false;
}

void BreakAfterCell(Wp6Reader& r) {
    TableState& t = r.table;
    const CellFormat& p = t.previous;
    // For a first cell over three columns, cell_position is 3 and cells_written 1: the passes
    // write a break and cell 2, a break and cell 3, then a break alone for the next real cell.
    for (int32_t i = 0; i < p.column_span; ++i) {
        CodeBare(codes::ColumnBreak);
        if (t.cells_written < t.cell_position) {
            DecRecord(codes::TableCell, {t.cells_written + 1, 1, 1, 1, p.alignment, p.vertical,
                                         p.vertical_alignment});
            ++t.cells_written;
        }
    }
}

void ApplyTableBorder(Wp6Reader& r, bool first_row, bool last_row) {
    TableState& t = r.table;
    const uint16_t word = t.border_word;
    const auto n = static_cast<int32_t>(t.borders.size());
    auto set_nibble = [&](int32_t column, int shift) {
        const int nibble = (word >> shift) & 0x0F;
        // A side the table leaves at 0 keeps the cell's own line. The range check also covers a
        // table without columns, where the last column is -1.
        if (nibble == 0 || column < 0 || column >= n) return;
        uint16_t& b = t.borders[static_cast<size_t>(column)];
        b = static_cast<uint16_t>((b & ~(0x0F << shift)) | nibble << shift);
    };
    if (first_row) {
        for (int32_t c = 0; c < n; ++c) {
            if (!InsideSpan(t, c)) set_nibble(c, 12);
        }
    }
    set_nibble(0, 8);
    int32_t last = n - 1;
    for (const auto& [first, count] : t.spans) {
        // When a wide cell reaches the right edge, its border word is that of its first column:
        // with five columns and a span of 2 from column 3, last goes from 4 to 3.
        if (last >= first && last < first + count) last = first;
    }
    set_nibble(last, 0);
    if (last_row) {
        for (int32_t c = 0; c < n; ++c) {
            if (!InsideSpan(t, c)) set_nibble(c, 4);
        }
    }
    // Spans belong to one row; left in place, they would hide columns of the next.
    t.spans.clear();
}

}  // namespace pvx::wp6
