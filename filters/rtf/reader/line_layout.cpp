#include "reader/line_layout.h"

#include <algorithm>

#include "pvx/align.h"
#include "pvx/char_widths.h"
#include "reader/pending.h"
#include "reader/sections.h"
#include "reader/sub_documents.h"
#include "reader/tables.h"

namespace pvx::rtf {

namespace {

// A limit below one column would break every line before its first character: whatever
// the margins, indents and cells say, a line holds at least that much.
constexpr int32_t kLeastLineWidth = 144;

int32_t LineLimit(const RtfReader& r) {
    const ParagraphState& p = r.para;
    const RtfDocumentState& d = r.doc;
    int32_t start = d.left_margin + p.left_indent;
    if (!p.continuation_line) start += p.first_indent;
    start = std::max(start, 0);
    int32_t end = std::max(d.right_margin + p.right_indent, 0);
    if (int32_t cell = TableCellWidth(r); cell >= 0) return cell;
    if (d.column_count > 1) {
        if (int32_t column = CurrentColumnWidth(r); column >= 0) return column;
    }
    return d.page_width - start - end;
}

}  // namespace

void ComputeLineLimit(RtfReader& r) {
    r.doc.line_width_limit = std::max(LineLimit(r), kLeastLineWidth);
}

int CountOutputLine(RtfReader& r) {
    RtfDocumentState& d = r.doc;
    if (InHeaderFooter(r)) {
        CountHeaderFooterLine(r);
        return 0;
    }
    if (InFootnote(r)) {
        ++d.footnote_lines;
        return 0;
    }
    d.line_count += d.lines_per_text_line;
    if (d.line_count < d.lines_per_page) return 0;
    d.line_count = 0;
    ++d.page_number;
    return d.columns_active ? 2 : 1;
}

void SoftLineBreak(RtfReader& r) {
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    p.continuation_line = true;
    // The take-back closes and reopens the alignment record around the break, so it is only
    // named while that record really stands open in the output.
    int kind = 0;
    if ((d.paragraph_flags & para::kCentred) != 0 && p.centre_open) {
        kind = 1;
    } else if ((d.paragraph_flags & para::kRight) != 0 && p.flush_right_open && !p.right_tab_open) {
        kind = 2;
    }
    int page_break = CountOutputLine(r);
    int moved = AlignTabInsert(page_break, kind, d.left_margin_column, d.right_edge_column);
    d.line_width = moved * CharWidth('x');
    ComputeLineLimit(r);
}

void MeasureBeforeWriting(RtfReader& r, int c) {
    int32_t width = CharWidth(c);
    r.doc.line_width += width;
    if (r.doc.line_width >= r.doc.line_width_limit && c != ' ') {
        SoftLineBreak(r);
        r.doc.line_width += width;
    }
}

void ResetLineWidth(RtfReader& r) {
    r.doc.line_width = 0;
}

void SaveLineWidth(RtfReader& r) {
    r.para.saved_line_width = r.doc.line_width;
    r.doc.line_width = 0;
}

void RestoreLineWidth(RtfReader& r) {
    r.doc.line_width = r.para.saved_line_width;
}

}  // namespace pvx::rtf
