// Tables: the definition and columns of the character group, the rows, cells and ends of the
// end-of-line group and the single-byte table ends.
//
// A table becomes a ColumnDefinition for table columns and ColumnsBegin, then per row a
// TableRow and the row's cells, each opened by TableCell and ended by ColumnBreak, and
// ColumnsEnd. TableRow carries every column's border word, known only when the row is done,
// so a row's cells are diverted into a byte queue and written behind their TableRow when the
// next row starts or the table ends. Row, cell and end functions outside a table are passed
// over; their text stays.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/attribute_words.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/function_table.h"
#include "reader/handlers.h"
#include "reader/open_constructs.h"
#include "reader/style_packets.h"
#include "reader/table_cells.h"
#include "reader/text_loop.h"
#include "shared/output_blocks.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kRowQueueSize = 1024;
constexpr int32_t kDefaultGap = 144;
constexpr int kSoftPageRow = 13;
constexpr int kHardPageRow = 16;
constexpr int kPageTableEnd = 0x13;

// The row's cells so far, behind their TableRow; the next row starts from the first column.
void WriteRow(Wp6Reader& r, bool last_row) {
    TableState& t = r.table;
    int32_t count = 0;
    const int queue = t.row_queue;
    PopOutputBlock(queue, &count);
    t.row_queue = -1;
    t.cell_position = 0;
    t.cells_written = 0;
    t.border_slot = 0;
    ApplyTableBorder(r, t.rows == 0, last_row);
    CodeBegin(codes::TableRow);
    ParamDecWord(t.column_count);
    ParamDecWord(0);
    ParamDecWord(0);
    for (int i = 0; i < t.column_count; ++i)
        ParamHexWord(i < static_cast<int>(t.borders.size()) ? t.borders[static_cast<size_t>(i)]
                                                            : 0);
    ParamDecWord(t.column_count > 0 ? t.columns[0].alignment : 0);
    CodeEnd();
    for (int b = QueueGet(queue); b != -1; b = QueueGet(queue))
        OutByte(b);
    QueueFree(queue);
    ++t.rows;
}

// The end of the cell before a new one: its formula, its attributes, its alignment, and the
// column breaks behind it.
void EndCell(Wp6Reader& r) {
    EndCellFormula(r);
    EmitCellAttributeOffCodes(r, r.table.previous.attributes, r.table.previous.attributes2);
    CloseLineAlignment(r);
    BreakAfterCell(r);
}

// Row, cell and end functions act only in a table of the text being read; a record opened
// since the table's row began (a cross-reference, a merge command) is closed first.
bool InTable(Wp6Reader& r) {
    return r.table.on && CloseConstructsAfter(r, ConstructKind::Table);
}

}  // namespace

void FinishTable(Wp6Reader& r) {
    TableState& t = r.table;
    EndCellFormula(r);
    if (t.row_queue != -1) {
        // The last cell's attributes end with the table, as at any other cell's end.
        EmitCellAttributeOffCodes(r, t.previous.attributes, t.previous.attributes2);
        CloseLineAlignment(r);
        while (t.cells_written < t.cell_position) {
            CodeBare(codes::ColumnBreak);
            const CellFormat& p = t.previous;
            DecRecord(codes::TableCell, {t.cells_written + 1, 1, 1, 1, p.alignment, p.vertical,
                                         p.vertical_alignment});
            ++t.cells_written;
        }
        WriteRow(r, true);
    } else {
        CloseLineAlignment(r);
    }
    CodeBare(codes::ColumnsEnd);
    t.on = false;
    t.cell_position = 0;
    t.cells_written = 0;
    t.border_word = 0;
    t.borders.clear();
    t.spans.clear();
}

int HandleTableDefinition(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    TableState& t = r.table;
    for (int i = 0; i < f->prefix_count(); ++i) {
        const int32_t id = f->PrefixId(i);
        const Wp6QueuedPacket* p = FindQueuedPacket(r, id);
        if (p == nullptr) continue;
        if (p->type == packet::kLineStyle) {
            t.default_nibble = ReadLineStylePacket(r, id);
        } else if (p->type == packet::kBorderStyle) {
            if (std::optional<uint16_t> word = BorderWordOf(r, id)) t.border_word = *word;
        }
    }
    const int32_t flags = f->Byte(1).value_or(0);
    t.left_edge = (flags & 0x04) != 0 ? f->Twips(2).value_or(0) : r.state.left_margin;
    t.columns[0] = TableColumn{};
    t.column_count = 0;
    return 0;
}

int HandleTableColumn(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    TableState& t = r.table;
    if (t.column_count >= kTableColumnsMax) return 0;
    const int base = f->prefix_count() > 0 ? 13 : 8;
    const int32_t w = f->U16At(base).value_or(0);
    const int32_t g = f->U16At(base + 2).value_or(0);
    const int32_t a = f->ByteAt(base + 10).value_or(0);
    const int32_t gap = g != 0 ? WpuToTwips(g) : kDefaultGap;
    const int32_t width = w != 0 ? WpuToTwips(w) : kDefaultGap;
    const int i = t.column_count;
    TableColumn& c = t.columns[i];
    if (i == 0) {
        if (c.left == 0) c.left = gap + t.left_edge;
    } else {
        c.left = gap + t.columns[i - 1].right;
    }
    c.right = c.left + width;
    c.vertical = a >> 4;
    const int align = a & 0x0F;
    if (align <= 3)
        c.alignment = align;
    else if (align == 4)
        c.alignment = 1;
    else if (align == 5)
        c.alignment = 4;
    ++t.column_count;
    if (t.column_count < kTableColumnsMax) t.columns[t.column_count] = TableColumn{};
    return 0;
}

int HandleTableOn(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // A table that never ended gives way to the next.
    if (r.table.on) CloseConstruct(r, ConstructKind::Table);
    TableState& t = r.table;
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(8);
    ParamDecWord(t.column_count);
    for (int i = 0; i < t.column_count; ++i) {
        ParamDecWord(t.columns[i].left / 144);
        ParamDecWord(t.columns[i].right / 144);
        ParamDecWord(0);
    }
    for (int i = 0; i < t.column_count; ++i) {
        ParamDecWord(t.columns[i].left);
        ParamDecWord(t.columns[i].right);
        ParamDecWord(0);
    }
    CodeEnd();
    CodeBare(codes::ColumnsBegin);
    t.borders.assign(static_cast<size_t>(t.column_count), 0);
    t.border_slot = 0;
    t.rows = 0;
    t.cell_position = 0;
    t.cells_written = 0;
    t.row_queue = -1;
    t.formula_pending = false;
    t.spans.clear();
    t.on = true;
    OpenConstructOf(r, ConstructKind::Table);
    return 0;
}

int HandleTableRow(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f || !InTable(r)) return 0;
    TableState& t = r.table;
    CellFormat format = ReadCellFormatOf(r, *f, true);
    EndCellFormula(r);
    if (t.row_queue != -1) {
        EmitCellAttributeOffCodes(r, t.previous.attributes, t.previous.attributes2);
        CloseLineAlignment(r);
        BreakAfterCell(r);
        WriteRow(r, false);
    } else {
        t.previous = CellFormat{};
    }
    std::fill(t.borders.begin(), t.borders.end(), 0);
    if (!t.borders.empty()) t.borders[0] = format.border_word;
    t.row_queue = QueueNew(kRowQueueSize);
    if (t.row_queue == -1) AbortWp6Document(kExitNoMemory, nullptr);
    if (PushOutputBlock(t.row_queue) != 0) AbortWp6Document(kExitNoMemory, nullptr);
    EmitTableCell(r, format);
    BeginCellFormula(r, format);
    const int s = f->subgroup();
    if (s == kSoftPageRow) {
        CodeBare(codes::SoftPageBreak);
    } else if (s == kHardPageRow) {
        CodeBare(codes::HardPageBreak);
        ++r.page_breaks;
    }
    r.state.line_start = 1;
    return 0;
}

int HandleTableCell(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f || !InTable(r)) return 0;
    TableState& t = r.table;
    if (t.row_queue == -1) return 0;  // a cell before any row has no row to stand in
    CellFormat format = ReadCellFormatOf(r, *f, false);
    if (t.border_slot >= 0 && t.border_slot < static_cast<int>(t.borders.size()))
        t.borders[static_cast<size_t>(t.border_slot)] = format.border_word;
    EndCell(r);
    EmitTableCell(r, format);
    BeginCellFormula(r, format);
    r.state.line_start = 1;
    return 0;
}

int HandleTableEnd(Wp6Reader& r) {
    const bool variable = r.current_code >= kFirstVariableFunction;
    std::optional<FunctionRecord> f;
    if (variable) {
        f = ReadWp6FunctionRecord(r);
        if (!f) return 0;
    }
    if (!InTable(r)) return 0;
    FinishTable(r);
    DropConstruct(r, ConstructKind::Table);
    if (variable) {
        if (f->subgroup() == kPageTableEnd) {
            CodeBare(codes::HardPageBreak);
            ++r.page_breaks;
        }
        return 0;
    }
    switch (r.current_code) {
        case 0xBD:
            CodeBare(codes::SoftColumnBreak);
            CodeBare(codes::SoftPageBreak);
            ++r.page_breaks;
            break;
        case 0xBE:
            CodeBare(codes::SoftColumnBreak);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace pvx::wp6
