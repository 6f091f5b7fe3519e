// Column regions: text columns, and tables, whose cells are columns of their own.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/column_edges.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/marked_text.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/tables.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kTableFlag = 0x08;
constexpr int kLineBetweenFlag = 0x10;
constexpr int kCountBits = 0x7F;

void EndLineWithPar() {
    RtfWriterState& w = Writer();
    if (w.doc.line_width <= 0) return;
    WriteWord(kw::kPar);
    w.doc.line_width = 0;
    w.soft_breaks = 0;
}

// A column break: the next column, or a new section after the last one.
void NextColumn() {
    RtfWriterState& w = Writer();
    RtfColumnState& c = w.columns;
    if (c.current >= c.count) {
        MarkSectionPending(0, 1);
        c.current = 1;
        return;
    }
    WriteWord(w.char_set == kRtfMac && w.output_level < 2 ? kw::kPage : kw::kColumn);
    ++c.current;
}

}  // namespace

int DefineColumns(int, int) {
    RtfWriterState& w = Writer();
    int flags = ParamHexRead();
    int n = ParamDecRead();
    // Without its count the record's rest reaches the text loop, which marks the run.
    if (n == -1) return 0;
    if (flags < 0) flags = 0;
    n &= kCountBits;
    if (n == 0) return CodeSkip();
    if ((flags & kTableFlag) != 0) {
        // A table in a note of a table cell has no rows of its own in RTF: its text stays,
        // as paragraphs of the note, and the cell around the note keeps its row.
        if (w.in_table_note) return CodeSkip();
        DefineTable(n);
        CodeSkip();
        ParagraphLookAhead(0);
        return 0;
    }
    if (w.in_note) return CodeSkip();
    RtfColumnState& c = w.columns;
    c.line_between = (flags & kLineBetweenFlag) != 0;
    c.count = std::min(n, kMaxTextColumns);
    ReadColumnEdges(n, c.edges, kMaxTextColumns);
    int64_t gaps = 0;
    for (int32_t i = 0; i + 1 < c.count; ++i)
        gaps += static_cast<int64_t>(c.edges[i + 1].left) - c.edges[i].right;
    c.gap = c.count > 1 ? ClampTwips(gaps / (c.count - 1)) : 0;
    return CodeSkip();
}

int BeginColumns(int, int) {
    RtfWriterState& w = Writer();
    CloseMarkedText();
    if (w.in_table_note) return CodeSkip();
    if (w.table.cell_count > 0) {
        TableColumnsBegin();
    } else if (!w.in_note && w.doc.in_header_footer == 0 && w.columns.count > 0) {
        w.columns.current = 1;
        w.columns_on = true;
        MarkSectionPending(0, 1);
    }
    return CodeSkip();
}

int EndColumns(int, int) {
    RtfWriterState& w = Writer();
    CodeSkip();
    if (w.in_table_note) return 0;
    if (w.table.cell_count > 0) {
        EndTable();
        return 0;
    }
    if (w.in_note || !w.columns_on) return 0;
    w.columns_on = false;
    MarkSectionPending(0, 0);
    EndLineWithPar();
    FlushSectionProps(0);
    return 0;
}

int ColumnOrCellBreak(int, int code) {
    RtfWriterState& w = Writer();
    CodeSkip();
    if (w.in_table_note) {
        // A cell's end in a note of a cell ends the note's paragraph.
        if (code != codes::SoftColumnBreak) EndLineWithPar();
        return 0;
    }
    if (w.table.cell_count > 0) {
        TableCellBreak(code);
        return 0;
    }
    if (w.in_note) return 0;
    WritePendingParagraph();
    if (!w.columns_on) {
        if (code != codes::SoftColumnBreak) {
            WriteWord(kw::kPar);
            w.doc.line_width = 0;
            w.soft_breaks = 0;
        }
        return 0;
    }
    RtfColumnState& c = w.columns;
    if (code == codes::SoftColumnBreak) {
        c.current = c.current >= c.count ? 1 : c.current + 1;
        return 0;
    }
    EndLineWithPar();
    if (code == codes::ColumnBreak) {
        NextColumn();
        return 0;
    }
    // The end of a row of text columns: every column left is passed.
    const int32_t left = std::max(c.count - c.current + 1, 1);
    for (int32_t i = 0; i < left; ++i)
        NextColumn();
    c.current = 1;
    return 0;
}

}  // namespace pvx
