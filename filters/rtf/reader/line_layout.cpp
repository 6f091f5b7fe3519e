#include "reader/line_layout.h"

#include <algorithm>

#include "pvx/align.h"
#include "pvx/char_widths.h"
#include "reader/later_hooks.h"
#include "reader/pending.h"

namespace pvx::rtf {

void ComputeLineLimit(RtfReader& r) {
    const ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    int32_t start = d.left_margin + p.left_indent;
    if (!p.continuation_line) start += p.first_indent;
    start = std::max(start, 0);
    int32_t end = std::max(d.right_margin + p.right_indent, 0);
    if (int32_t cell = TableCellWidth(r); cell >= 0) {
        d.line_width_limit = cell;
        return;
    }
    if (d.column_count > 1) {
        if (int32_t column = CurrentColumnWidth(r); column >= 0) {
            d.line_width_limit = column;
            return;
        }
    }
    d.line_width_limit = d.page_width - start - end;
}

int CountOutputLine(RtfReader& r) {
    RtfDocumentState& d = r.doc;
    if (r.later.header_mode) {
        CountHeaderFooterLine(r);
        return 0;
    }
    if (r.later.footnote_mode) {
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
