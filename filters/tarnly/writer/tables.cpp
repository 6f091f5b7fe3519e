// Tables and text columns. A table becomes a frame whose "[tbl]" head, "[data]" cell lines
// and cell texts follow its "[frm]" lines; text columns become a page layout of their own.
#include <algorithm>
#include <cstdint>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/headers.h"
#include "writer/layouts.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/section_lines.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kTableFlag = 0x08;
constexpr int32_t kEqualColumns = 0x01;
constexpr int32_t kMostColumns = 32767;
constexpr char kTableKeptAsText[] =
    "a table inside a picture's frame, or inside tables nested deeper than a document keeps, "
    "was kept as paragraphs of the text around it";
constexpr char kTableNoRoom[] = "a table was kept as paragraphs: there was no room to collect it";
constexpr char kTooManyTables[] =
    "tables beyond the 200 a document holds were kept as paragraphs of the text around them";

// Callers multiply in 64 bits and narrow here, so a huge column value ends at the 32-bit limit
// instead of wrapping.
int64_t ClampValue(int64_t v) {
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// The column list of a table's ColumnDefinition; false when a value is missing.
bool ReadTableColumns(TarnlyWriter& w, int32_t flags, int32_t n) {
    // The columns come as two lists of three values each. The first list is scaled by 144, and the
    // second, already in twips, then overwrites those results. Without a second list the first one
    // stands. The third value of each column is read only to stay in step.
    TableState& t = w.fw.table;
    t.arrays = (flags & kEqualColumns) == 0;
    const auto count = static_cast<size_t>(n);
    if (t.arrays) {
        t.widths.assign(count, 0);
        t.gaps.assign(count, 0);
    }
    t.borders.assign(count, 0);
    t.row_borders.assign(count, 0);
    const int status = w.handler_status;
    int64_t sum = 0;
    int32_t previous_right = 0;
    int32_t first_left = 0;
    int32_t first_right = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t scale = pass == 0 ? 144 : 1;
        int64_t pass_sum = 0;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t c = ParamDec(w);
            const int32_t r = ParamDec(w);
            ParamDec(w);
            // A missing value is an expected end of the list, so the status from before the loop
            // is put back and the handler does not report a failure.
            if (w.handler_status != status) {
                w.handler_status = status;
                if (pass == 0 && (j == 0 || t.arrays)) {
                    if (j == 0) t.average_width = 0;
                    if (j > 0) t.average_width = static_cast<int32_t>(sum / n);
                    return j > 0;
                }
                if (pass == 1) {
                    // No twips list: the column values stand.
                    t.average_width = static_cast<int32_t>(sum / n);
                    return true;
                }
                // With equal columns the first one is enough, so the loop is left and the sum
                // below is worked out from that column alone.
                break;
            }
            if (j == 0) {
                first_left = c;
                first_right = r;
                t.first_left = static_cast<int32_t>(ClampValue(c * scale));
            }
            if (t.arrays) {
                const auto k = static_cast<size_t>(j);
                // A gap is stored with the column on its left. Columns 0 to 20 and 25 to 45 in the
                // first pass give gaps[0] = 5 * 144 = 720 and two widths of 20 * 144 = 2880.
                if (j > 0)
                    t.gaps[k - 1] = static_cast<int32_t>(ClampValue((c - previous_right) * scale));
                t.widths[k] = static_cast<int32_t>(ClampValue((int64_t{r} - c) * scale));
                pass_sum += t.widths[k];
            }
            previous_right = r;
        }
        // The last column has no neighbour to its right and repeats the gap before it; a single
        // column gets 0.
        if (t.arrays && n > 0) t.gaps[count - 1] = n > 1 ? t.gaps[count - 2] : 0;
        sum = pass_sum;
        // Equal columns are measured by the first one. From 10 to 30 with three columns, the first
        // pass gives 20 * 144 * 3 = 8640, hence an average of 2880.
        if (!t.arrays) sum = (int64_t{first_right} - first_left) * scale * n;
    }
    t.average_width = static_cast<int32_t>(ClampValue(sum / n));
    return true;
}

void TextColumns(TarnlyWriter& w, int32_t flags, int32_t n) {
    // The caller has ruled out n below 1, so the first column and column kept - 1 exist. When no
    // layout can be had, nothing changes and the text stays in the current one.
    FrameWriting& fw = w.fw;
    const int index = NewLayout(w);
    if (index < 0) return;
    PageLayout& layout = w.layouts[static_cast<size_t>(index)];
    // The two flag bits change places on the way: 0x10 becomes 2 and 0x20 becomes 1, so both
    // together give 3.
    layout.column_flags = ((flags & 0x10) != 0 ? 2 : 0) | ((flags & 0x20) != 0 ? 1 : 0);
    const int kept = std::min<int32_t>(n, kMaxLayoutColumns);
    const int status = w.handler_status;
    for (int pass = 0; pass < 2; ++pass) {
        const int64_t scale = pass == 0 ? 144 : 1;
        bool missing = false;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t left = ParamDec(w);
            const int32_t right = ParamDec(w);
            ParamDec(w);
            if (w.handler_status != status) {
                missing = true;
                break;
            }
            // Columns beyond the layout's limit are still read, since the twips list begins only
            // after the last of them.
            if (j >= kMaxLayoutColumns) continue;
            LayoutColumn& c = layout.columns[static_cast<size_t>(j)];
            c.start = static_cast<int32_t>(ClampValue(left * scale));
            c.end = static_cast<int32_t>(ClampValue(right * scale));
            c.tab_count = 0;
        }
        if (missing) break;
    }
    w.handler_status = status;
    layout.column_count = kept;
    // The margins only give way: columns that start further left or end further right push them
    // outward, and narrower columns leave them alone. With a width of 12240 and a right margin of
    // 1440, a last end of 11520 lies past 10800 and the margin becomes 720.
    layout.left_margin = std::min(layout.left_margin, layout.columns[0].start);
    const int32_t last_end = layout.columns[static_cast<size_t>(kept - 1)].end;
    if (last_end > layout.width - layout.right_margin)
        layout.right_margin = std::max(0, layout.width - last_end);
    // The layout in force before is remembered so that HandleColumnsEnd can switch back to it,
    // while columns_layout tells HandleColumnsBegin that a switch is due.
    fw.previous_layout = w.current_layout;
    w.current_layout = index;
    fw.columns_layout = index;
    LayoutTabs(w, index);
}

// Whether the record that follows is a TableCell; it is then passed over.
bool SkipFollowingCell() {
    // Five bytes are enough to recognise the record: escape, group separator and the three that
    // make up the code.
    int bytes[5];
    int got = 0;
    for (; got < 5; ++got) {
        bytes[got] = InByte();
        if (bytes[got] < 0) break;
    }
    const bool cell = got == 5 && bytes[0] == kEsc && bytes[1] == kGs &&
                      CodePack(bytes[2], bytes[3], bytes[4]) == codes::TableCell;
    if (cell) {
        CodeSkip();
        return true;
    }
    // The bytes go back last one first, so that they are read again in their old order. An
    // end-of-input mark is not counted in got and is not pushed back.
    for (int i = got - 1; i >= 0; --i)
        UnreadByte(bytes[i]);
    return false;
}

void SetCellAlignment(TarnlyWriter& w, int32_t alignment) {
    // Left is the answer for 0 and for values other than 1, 2 and 3.
    int32_t bit = kAlignLeftBit;
    if (alignment == 1) bit = kAlignFullBit;
    if (alignment == 2) bit = kAlignCentreBit;
    if (alignment == 3) bit = kAlignRightBit;
    w.state.paragraph_alignment = bit;
}

bool NestingRoom(const TarnlyWriter& w) {
    return static_cast<int>(w.fw.outer.size()) < kMostNestedTables && DiversionRoom(w);
}

// The table or frame being collected waits; the table that begins inside it gets a column
// queue of its own. False when no queue can be had.
bool BeginNestedTable(TarnlyWriter& w) {
    // The whole state of the waiting level is saved here and put back by EndNestedTable, so a
    // field added to one must be added to the other. Context, frame and texts_base are saved but
    // not cleared; HandleColumnDefinition sets them for the new table. The counts of tables and
    // anchors are left out because they run on across levels.
    FrameWriting& fw = w.fw;
    // The queue is requested before anything is changed, so on failure the caller can go on with
    // the outer table as it was.
    const int column_queue = QueueNew(kQueueSize);
    if (column_queue == kNoQueue) return false;
    // A cell that holds a table holds more than a picture: a picture waiting for the cell's
    // end is given up, as for text.
    if (InTable(w)) {
        GiveUpCellPicture(w);
        fw.picture_data_expected = false;
    }
    OuterLevel o;
    o.context = fw.context;
    o.frame = fw.frame;
    o.needs_size = fw.needs_size;
    o.height_so_far = fw.height_so_far;
    o.diverted = fw.diverted;
    o.texts_base = fw.texts_base;
    o.nested = fw.nested;
    o.table = std::move(fw.table);
    o.table_open = fw.table_open;
    o.first_row = fw.first_row;
    o.first_cell = fw.first_cell;
    o.row_pending = fw.row_pending;
    o.cell_line_pending = fw.cell_line_pending;
    o.span_counter = fw.span_counter;
    o.spans = fw.spans;
    o.span_count = fw.span_count;
    o.table_picture_state = fw.table_picture_state;
    o.cell_picture_pending = fw.cell_picture_pending;
    o.cell_picture_source = fw.cell_picture_source;
    o.column_queue = w.table_column_queue;
    fw.outer.push_back(std::move(o));
    w.table_column_queue = column_queue;
    fw.nested = true;
    fw.diverted = false;
    fw.needs_size = false;
    fw.height_so_far = 0;
    // The old table was moved out above, so a fresh one has to take its place before it is used
    // again.
    fw.table = TableState{};
    fw.table_open = false;
    fw.first_row = false;
    fw.first_cell = false;
    fw.row_pending = false;
    fw.cell_line_pending = false;
    fw.span_counter = 0;
    ResetSpans(w);
    fw.table_picture_state = 0;
    fw.cell_picture_pending = false;
    fw.cell_picture_source = -1;
    return true;
}

// The table inside has gone out: the one it stood in goes on.
void EndNestedTable(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (fw.outer.empty()) return;
    OuterLevel& o = fw.outer.back();
    // The inner table's column queue is freed before the outer one takes its place in the same
    // field; the other way round the outer queue would be lost.
    if (w.table_column_queue != kNoQueue) QueueFree(w.table_column_queue);
    w.table_column_queue = o.column_queue;
    fw.context = o.context;
    fw.frame = o.frame;
    fw.needs_size = o.needs_size;
    fw.height_so_far = o.height_so_far;
    fw.diverted = o.diverted;
    fw.texts_base = o.texts_base;
    fw.nested = o.nested;
    fw.table = std::move(o.table);
    fw.table_open = o.table_open;
    fw.first_row = o.first_row;
    fw.first_cell = o.first_cell;
    fw.row_pending = o.row_pending;
    fw.cell_line_pending = o.cell_line_pending;
    fw.span_counter = o.span_counter;
    fw.spans = o.spans;
    fw.span_count = o.span_count;
    fw.table_picture_state = o.table_picture_state;
    fw.cell_picture_pending = o.cell_picture_pending;
    fw.cell_picture_source = o.cell_picture_source;
    // The level is removed last, because o refers to it up to this point.
    fw.outer.pop_back();
}

}  // namespace

void EndUnbegunTable(TarnlyWriter& w) {
    CloseTextsBegunHere(w);
    // The text collected so far goes on in the text around the table.
    FlushParagraph(w, false, false);
    // The check and the move come before EndTableLevel, which ends the table's own queues. While
    // they are diverted, the back of w.diverted holds the queues of the surrounding text.
    const bool moved = w.fw.diverted && !w.diverted.empty() && QueueLength(w.text.body) > 0;
    if (moved) QueueMove(w.text.body, w.diverted.back().paragraph);
    EndTableLevel(w);
    // Set only after the level has ended, so that the mark lands in the state of the surrounding
    // text, which now holds the moved characters.
    if (moved) w.state.text_in_paragraph = true;
}

void EndTableLevel(TarnlyWriter& w) {
    // The table's queues, and those of the frame it stood in, end here.
    PopFormat(w);
    EndFrameDiversion(w);
    // A nested table returns to its saved level. Otherwise the table stood in the body, alone or
    // in a frame, and the context falls back to that.
    if (w.fw.nested) {
        EndNestedTable(w);
    } else {
        w.fw.context = Context::Body;
        w.fw.texts_base = 0;
    }
}

void FreeOuterLevels(TarnlyWriter& w) {
    // Each call removes one level, so the loop ends with the outermost state in place.
    while (!w.fw.outer.empty())
        EndNestedTable(w);
}

void WritePendingCellLine(TarnlyWriter& w) {
    if (!w.fw.cell_line_pending) return;
    // Clearing the flag first means that a cell's line goes out once, whether its text or its end
    // asks for it.
    w.fw.cell_line_pending = false;
    WriteCellLine(w, w.text.body);
}

void FinishCell(TarnlyWriter& w) {
    // Ends the cell whose TableCell came last. It is called by the next TableCell or, for the last
    // cell, by HandleColumnsEnd. A cell with text is closed by ">" and followed by its span lines;
    // a cell taken by a picture gets neither.
    FrameWriting& fw = w.fw;
    TableState& t = fw.table;
    // A note or header begun in the cell ends with it.
    CloseTextsBegunHere(w);
    // A cell whose line went out with its text keeps the text; a picture placed after that
    // stays out of the cell.
    if (!fw.cell_line_pending) fw.cell_picture_source = -1;
    t.cell_picture_frame = fw.cell_picture_source;
    WritePendingCellLine(w);
    if (t.cell_picture_frame < 0) {
        if (FlushParagraph(w, false, false) != 0) QueueText("\r\n\r\n", w.text.body);
        QueueText(">\r\n", w.text.body);
        if (t.column_span > 1) {
            // The counter rises for each continued cell in a row of them and starts at 0 again
            // with a cell that is not continued.
            fw.span_counter = t.cell_continued != 0 ? fw.span_counter + 1 : 0;
            // One line for each column the span covers, naming that column.
            for (int32_t part = 1; part < t.column_span && part < kMostColumns; ++part)
                WriteSpanLine(w, t.row_number - 1, t.cell_number - 1 + part, part, fw.span_counter,
                              w.text.body);
        }
    } else {
        fw.cell_picture_source = -1;
        // Text still waiting in the paragraph is thrown away with its queue, since the picture
        // stands for the whole cell.
        QueueFree(w.text.paragraph);
        w.text.paragraph = QueueNew(kQueueSize);
        w.state.text_in_paragraph = false;
    }
}

int HandleColumnDefinition(TarnlyWriter& w) {
    // Decides what the columns become: a page layout, a table in the body, a table in the open
    // frame, a nested table, or plain paragraphs. Only the definition is taken in here; collecting
    // cells starts with HandleColumnsBegin.
    FrameWriting& fw = w.fw;
    const int32_t flags = ParamHex(w);
    const int32_t n = ParamDec(w);
    // Remembered so that the HandleColumnsBegin that belongs to this definition does nothing.
    w.no_columns = n < 1;
    if (w.no_columns) {
        CodeSkip();
        return w.handler_status;
    }
    if ((flags & kTableFlag) == 0) {
        // Text columns change the page, so they are honoured only in the body itself. In a
        // diverted text the definition is passed over and the text runs on.
        if (fw.context == Context::Body && !OutputDiverted(w)) TextColumns(w, flags, n);
        CodeSkip();
        return w.handler_status;
    }
    // kept_tables counts the tables being kept as text whose end has not come yet. A table inside
    // such a one is kept too and adds to the count, so that each ColumnsEnd takes off its own.
    const bool kept = w.kept_tables > 0;
    const bool from_body = fw.context == Context::Body && !kept;
    const bool from_frame = fw.context == Context::FrameOpened && !kept;
    // In a cell of a table, or in a frame that holds text already: a table of its own,
    // anchored there.
    const bool nested = !kept && !from_body && !from_frame && NestingRoom(w) &&
                        (fw.context == Context::FrameFilling || (InTable(w) && fw.table_open));
    if ((!from_body && !from_frame && !nested) || n > kMostColumns || fw.tables >= kMostTables) {
        // The cells' texts go on as paragraphs of the text around the table.
        Warn(kExitWarningPartial, fw.tables >= kMostTables ? kTooManyTables : kTableKeptAsText);
        ++w.kept_tables;
        CodeSkip();
        return w.handler_status;
    }
    // The outer state must be saved before DivertFrame and the lines after it replace queues,
    // context and frame.
    if (nested && !BeginNestedTable(w)) {
        Warn(kExitWarningPartial, kTableNoRoom);
        ++w.kept_tables;
        CodeSkip();
        return w.handler_status;
    }
    if (from_body || nested) {
        if (!DivertFrame(w)) {
            // The level just begun is undone, so the outer table carries on with its own state and
            // column queue.
            if (nested) EndNestedTable(w);
            Warn(kExitWarningPartial, kTableNoRoom);
            ++w.kept_tables;
            CodeSkip();
            return w.handler_status;
        }
        fw.context = Context::TableInBody;
        // Texts opened from here on belong to the table; those below this mark belong to the text
        // around it.
        fw.texts_base = w.open_texts.size();
        PushFormat(w);
        ResetFormat(w);
        fw.frame = FrameRecord{};
    } else {
        fw.context = Context::TableInFrame;
    }
    // This count does not go down when a table ends, so the limit holds for the tables of the
    // whole document and not for those open at once.
    ++fw.tables;
    fw.table = TableState{};
    fw.table.column_count = n;
    fw.table.row_number = 0;
    ReadTableColumns(w, flags, n);
    // A table in the text stands where its first column begins.
    if (fw.context == Context::TableInBody) fw.frame.left = fw.table.first_left;
    CodeSkip();
    return w.handler_status;
}

int HandleColumnsBegin(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    CodeSkip();
    if (w.no_columns) return w.handler_status;
    // Text columns reuse table_open as their mark for an open column area. HandleColumnsEnd tells
    // them from a table by InTable.
    if (fw.columns_layout >= 0 && fw.context == Context::Body && !InTable(w)) {
        SwitchLayout(w, fw.columns_layout, false);
        fw.columns_layout = -1;
        fw.table_open = true;
        return w.handler_status;
    }
    // A second begin for the same table is ignored, as are begins inside a table that is kept as
    // text.
    if (!InTable(w) || fw.table_open || w.kept_tables > 0) return w.handler_status;
    fw.first_row = true;
    fw.first_cell = true;
    ResetSpans(w);
    if (fw.context == Context::TableInBody) {
        // The anchor goes into the paragraph around the table.
        fw.frame.anchor_tag = fw.anchor_count;
        const TextQueues& outer = w.diverted.back();
        // Without a line end of its own: one behind it would give the paragraph around the
        // table an empty one after it.
        QueueText("<:t" + ShortDecimal(fw.anchor_count) + ">", outer.paragraph);
        ++fw.anchor_count;
    }
    fw.table_open = true;
    return w.handler_status;
}

int HandleTableRow(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (!fw.table_open || !InTable(w) || w.kept_tables > 0) {
        CodeSkip();
        return w.handler_status;
    }
    // Three leading values are read only to reach the border words.
    ParamDec(w);
    ParamDec(w);
    ParamDec(w);
    TableState& t = fw.table;
    // The first row's borders apply at once. Those of a later row wait in row_borders until
    // HandleTableCell has written the column line that comes before it.
    std::vector<int32_t>& target = fw.first_row ? t.borders : t.row_borders;
    const int status = w.handler_status;
    // If the list is short, the columns without a word keep the borders they had.
    for (size_t c = 0; c < target.size(); ++c) {
        const int32_t word = ParamHex(w);
        if (w.handler_status != status) break;
        target[c] = word;
    }
    w.handler_status = status;
    // The row itself starts with its first TableCell, so a row record without cells does not raise
    // the row number.
    fw.row_pending = true;
    CodeSkip();
    return w.handler_status;
}

int HandleTableCell(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (!fw.table_open || !InTable(w) || w.kept_tables > 0) {
        CodeSkip();
        return w.handler_status;
    }
    // A cell has no end record of its own here, so the next one closes it. A waiting picture is
    // placed first, because FinishCell then decides between picture and text.
    if (!fw.first_cell) {
        if (fw.cell_picture_pending && fw.table_picture_state == 2) PlaceCellPicture(w);
        FinishCell(w);
    }
    fw.first_cell = false;
    fw.cell_line_pending = true;
    fw.table_picture_state = 0;
    fw.cell_picture_pending = false;
    TableState& t = fw.table;
    const int status = w.handler_status;
    // The values are held within the table: in one of four columns, cell 0 becomes 1 and a span of
    // 9 becomes 4.
    t.cell_number = std::clamp(ParamDec(w), 1, std::max(1, t.column_count));
    t.column_span = std::clamp(ParamDec(w), 1, std::max(1, t.column_count));
    t.span_countdown = t.column_span;
    t.row_span = std::clamp(ParamDec(w), 1, kMostColumns);
    t.cell_continued = ParamDec(w);
    t.cell_alignment = ParamDec(w);
    // Missing trailing parameters are no error for the cell, so the earlier status returns.
    w.handler_status = status;
    if (fw.row_pending) {
        ++t.row_number;
        // The column line goes out before the new borders are taken over, so it is written while
        // t.borders still holds those of the row above.
        WriteColumnLine(w);
        if (!fw.first_row) t.borders = t.row_borders;
        fw.row_pending = false;
    }
    fw.first_row = false;
    SetCellAlignment(w, t.cell_alignment);
    CodeSkip();
    return w.handler_status;
}

// ColumnBreak inside a table: the cell ends with the next TableCell; the cells a span
// covers may stand as TableCell records of their own, which are passed over.
void TableColumnBreak(TarnlyWriter& w) {
    TableState& t = w.fw.table;
    // A span of 3 passes over at most two covered cells: the first break counts down to 2, the
    // second to 1, and a third break leaves the following TableCell to be handled as a new cell.
    // The count drops even if no TableCell follows.
    if (t.span_countdown > 1) {
        --t.span_countdown;
        SkipFollowingCell();
    }
}

int HandleColumnsEnd(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    CodeSkip();
    // The end of a table kept as text closes nothing, as no level or queue was opened for it.
    if (w.kept_tables > 0) {
        --w.kept_tables;
        return w.handler_status;
    }
    if (fw.table_open && InTable(w)) {
        CloseTextsBegunHere(w);
        if (fw.context == Context::TableInFrame) {
            FrameRecord& f = fw.frame;
            // A frame that was left without a size takes the text width and the height collected
            // so far plus 720; sizes that were given stay.
            if (fw.needs_size) {
                if (f.width == 0) f.width = static_cast<int32_t>(w.text_width);
                if (f.height == 0) f.height = static_cast<int32_t>(fw.height_so_far + 720);
            }
            if (f.anchor == 0 || f.anchor == 2) fw.context = Context::TableInFrameAnchored;
        }
        if (fw.cell_picture_pending && fw.table_picture_state == 2) PlaceCellPicture(w);
        // A table in the body sets the width of its frame from its columns, gaps not included.
        // With equal columns that is the average times the count: 2880 * 3 = 8640.
        if (fw.context == Context::TableInBody && fw.frame.width == 0) {
            int64_t width = 0;
            for (int32_t v : fw.table.widths)
                width += v;
            if (!fw.table.arrays) width = int64_t{fw.table.average_width} * fw.table.column_count;
            fw.frame.width = static_cast<int32_t>(ClampValue(width));
        }
        // The order in frame_queue makes the section: frame lines, table head, "[data]", the
        // cells, then "[e]" and "[tble]". The cells were gathered in the body queue because the
        // head has to stand before them.
        WriteFrameSection(w);
        WriteTableHead(w);
        {
            Lines lines(w, w.frame_queue);
            lines.At(2).Text("[data]");
        }
        // No further TableCell comes to close the last cell. A table without cells has nothing to
        // finish.
        if (!fw.first_cell) FinishCell(w);
        QueueMove(w.text.body, w.frame_queue);
        {
            Lines lines(w, w.frame_queue);
            lines.At(2).Text("[e]").At(1).Text("[tble]");
        }
        // Read before EndTableLevel, which puts the context of the surrounding level back.
        const bool anchored = fw.context == Context::TableInFrameAnchored;
        fw.table_picture_state = 0;
        fw.cell_line_pending = false;
        fw.table_open = false;
        fw.needs_size = false;
        // Back to the body, or to the table or frame the table stood in, with its own state.
        EndTableLevel(w);
        // By now the queues are those of the surrounding text, which is where the anchor has to
        // stand.
        if (anchored) WriteAnchorTag(w);
        w.para.line_break_before_style = false;
        return w.handler_status;
    }
    // The table was defined but its columns did not begin, so there are no cells and any text
    // gathered goes back to the surroundings.
    if (!fw.table_open && InTable(w)) {
        EndUnbegunTable(w);
        return w.handler_status;
    }
    // What remains are text columns, which end by returning to the layout that was in force before
    // them.
    if (fw.table_open && fw.previous_layout >= 0) {
        SwitchLayout(w, fw.previous_layout, false);
        fw.previous_layout = -1;
    }
    fw.table_open = false;
    fw.needs_size = false;
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
