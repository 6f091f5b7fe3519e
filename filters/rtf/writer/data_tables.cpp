// Rows of data tables (one record a row, one field a cell) and sum fields in table cells.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int32_t kFieldScanQueue = 512;
// The number of cells in a data row that get a "\cell" of their own; later ones run together,
// parted by spaces.
constexpr int kCellsWithWords = 30;

// The fields of the record that follows, counted by their US at the record's own level;
// every byte is given back. -1 without a queue.
int32_t CountFields() {
    // The cell edges must be written before any cell text, so DataRowStart needs the count before
    // it reads the row for real.
    const int queue = QueueNew(kFieldScanQueue);
    if (queue == -1) return -1;
    int32_t fields = 0;
    int level = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1) break;
        QueuePut(byte, queue);
        // An ESC opens a nested record and an RS closes it, so a US inside one is not counted. The
        // RS met at level 0 ends the row.
        if (byte == kEsc) ++level;
        if (byte == kUs && level == 0) ++fields;
        if (byte == kRs) {
            if (level == 0) break;
            --level;
        }
    }
    // Bytes are popped last first and each is put back in front of the one before, which restores
    // the original order for the next read.
    for (int byte = QueuePop(queue); byte != -1; byte = QueuePop(queue))
        UnreadByte(byte);
    QueueFree(queue);
    return fields;
}

// DataCellEnd and DataRowEnd share this bound, so both agree on which cell is the last.
int32_t CellLimit() {
    return std::min(Writer().table.cell_count, kMaxTableCells);
}

}  // namespace

int DataRowStart(int, int) {
    RtfWriterState& w = Writer();
    const int32_t fields = CountFields();
    // A row without cells has nothing RTF could hold.
    if (fields <= 0) return CodeSkip();
    // Stands only while this row is being written; the records dispatched from inside its cells
    // run with it set.
    w.fields.data_row = true;
    RtfTableState& t = w.table;
    t.cell_count = std::min(fields, kMaxTableCells);
    // More fields mean narrower cells: up to 20 get 1440 twips, 21 to 25 get 1080, and more get
    // 720. With 22 fields the third cell starts 2160 twips right of the margin.
    const int32_t width = fields <= 20 ? 1440 : fields <= 25 ? 1080 : 720;
    for (int32_t i = 0; i < t.cell_count; ++i) {
        t.cells[i].left = w.left_margin + i * width;
        t.cells[i].right = t.cells[i].left + width;
    }
    WritePendingParagraph();
    WriteWord(kw::kTrowd);
    WriteKeyword(kw::kTrgaph, 108);
    WriteKeyword(kw::kTrleft, 108);
    for (int32_t i = 0; i < t.cell_count; ++i)
        WriteKeywordSigned(kw::kCellx, t.cells[i].right);
    WriteWord(kw::kPard);
    if (!w.in_table_note) WriteWord(kw::kIntbl);
    t.cells_written = 0;
    t.cell_index = 0;

    int32_t ended = 0;
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kRs) break;
        if (byte == kUs) {
            if (ended < kCellsWithWords) {
                WriteWord(kw::kCell);
            } else {
                OutRtfText(' ');
            }
            ++ended;
            continue;
        }
        if (byte == kEsc) {
            // A record inside a cell is handled by its own handler, which consumes it up to its
            // RS; the RS seen by this loop is therefore the row's.
            if (RtfDispatchCode() != 0) w.error = 12;
            continue;
        }
        if (byte < 32) continue;
        if (byte == '\\' || byte == '{' || byte == '}') OutRtfByte('\\');
        OutRtfText(byte);
        ++w.doc.line_width;
    }
    // Closes the run of cells that were parted by spaces, as none of them wrote a "\cell".
    if (ended > kCellsWithWords) WriteWord(kw::kCell);
    WriteWord(kw::kRow);
    WriteCrLf();
    w.doc.line_width = 0;
    w.fields.data_row = false;
    return 0;
}

// Writes "\cell" for each cell but the last, where a further end only starts a new paragraph. With
// three cells, indexes 0 and 1 write "\cell" and index 2 writes "\par", leaving the third "\cell"
// to DataRowEnd.
int DataCellEnd(int, int) {
    RtfWriterState& w = Writer();
    CodeSkip();
    if (w.table.cell_count <= 0) return 0;
    CodeTakeIf(codes::AdvanceToNextStop);
    RtfTableState& t = w.table;
    if (t.cell_index < CellLimit() - 1) {
        WriteWord(kw::kCell);
        ++t.cells_written;
    } else {
        WriteWord(kw::kPar);
    }
    ++t.cell_index;
    return 0;
}

int DataRowEnd(int, int) {
    RtfWriterState& w = Writer();
    CodeSkip();
    if (w.table.cell_count <= 0) return 0;
    CodeTakeIf(codes::HardReturn);
    RtfTableState& t = w.table;
    // Supplies the "\cell" words not yet written, the last cell's among them, so that the row has
    // as many as its cell count before "\row".
    for (int32_t i = t.cells_written; i < CellLimit(); ++i)
        WriteWord(kw::kCell);
    WriteWord(kw::kRow);
    WriteCrLf();
    t.cells_written = 0;
    t.cell_index = 0;
    return 0;
}

// A first parameter of 0 begins a sum field and any other value ends it. The text between the two
// records lands in the field result, which the closing braces end; an end without a begin writes
// nothing.
int TableFormula(int, int) {
    RtfWriterState& w = Writer();
    if (w.table.cell_count <= 0) return CodeSkip();
    const int first = ParamDecRead();
    if (first == 0) {
        ParamDecRead();
        const int kind = ParamDecRead();
        const int direction = ParamDecRead();
        // One sum field at a time: a second begin before the end would leave a group open.
        if (kind == 1 && (direction == 0 || direction == 1) && !w.fields.formula) {
            WritePendingParagraph();
            OutRtfString(direction == 0 ? "{\\field{\\*\\fldinst =SUM(LEFT) }{\\fldrslt "
                                        : "{\\field{\\*\\fldinst =SUM(ABOVE) }{\\fldrslt ");
            w.fields.formula = true;
        }
    } else if (w.fields.formula) {
        w.fields.formula = false;
        OutRtfString("}}");
    }
    return CodeSkip();
}

}  // namespace pvx
