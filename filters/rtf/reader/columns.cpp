/*
 * Collects a section's column settings and writes them as column records. ColumnKeyword and
 * ResetColumns only change r.doc and r.section and mark the section pending; FlushColumns then
 * compares the request with what was last written and chooses between a plain break, a new region
 * and closing the old one. columns_active tells whether a region is open. LayOutColumns has to run
 * before WriteColumnDefinition, which reads the edges it computes.
 */
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/frames.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/sections.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

void MarkColumnsChanged(RtfReader& r) {
    r.section.columns_changed = true;
    MarkPending(r, pending::kSection);
}

RtfColumn& DescribedColumn(RtfReader& r) {
    return r.section.columns[std::clamp(r.section.described_column, 0, kMaxColumns)];
}

bool ColumnsDiffer(const RtfReader& r) {
    const SectionState& s = r.section;
    const RtfDocumentState& d = r.doc;
    if (d.column_count != s.written_count) return true;
    // With equal widths the gap alone decides, since the count is already known to match.
    if (!s.explicit_widths) return d.column_gap != s.written_spacing;
    for (int i = 0; i < d.column_count; ++i) {
        if (s.columns[i].given_width != s.columns[i].written_width) return true;
    }
    return false;
}

// The columns' edges from the left margin on: equal widths, or the widths the document
// gives; the last column always ends at the right margin.
void LayOutColumns(RtfReader& r) {
    SectionState& s = r.section;
    const RtfDocumentState& d = r.doc;
    int count = d.column_count;
    int32_t text = d.page_width - d.right_margin - d.left_margin;
    // There is one gap fewer than columns, so one is added before dividing. On a page of 12240
    // with margins of 1440 and a gap of 720, two columns get (9360 + 720) / 2 - 720 = 4320: 1440
    // to 5760 and 6480 to 10800.
    int32_t equal = (text + d.column_gap) / count - d.column_gap;
    int32_t x = d.left_margin;
    for (int i = 0; i < count; ++i) {
        RtfColumn& c = s.columns[i];
        c.left = x;
        if (i == count - 1) {
            c.right = d.page_width - d.right_margin;
        } else {
            c.right = x + (s.explicit_widths ? c.given_width : equal);
        }
        x = c.right + (s.explicit_widths ? c.space_after : d.column_gap);
        c.written_width = c.given_width;
    }
    s.written_count = count;
    s.written_spacing = d.column_gap;
    s.laid_out = true;
}

void WriteColumnDefinition(const RtfReader& r) {
    const SectionState& s = r.section;
    int count = r.doc.column_count;
    CodeBegin(codes::ColumnDefinition);
    ParamHexByteUs(s.line_between ? 21 : 5);
    ParamDecWord(count);
    // The whole list of edges goes out twice, first converted by Columns and then in twips.
    for (bool twips : {false, true}) {
        for (int i = 0; i < count; ++i) {
            ParamDecWord(twips ? s.columns[i].left : Columns(s.columns[i].left));
            ParamDecWord(twips ? s.columns[i].right : Columns(s.columns[i].right));
            ParamDecWord(0);
        }
    }
    CodeEnd();
}

void EndColumnRegion(RtfReader& r) {
    // A frame opened inside the columns has to end before their region does.
    if (r.frame.open) EndFrame(r);
    CodeBare(codes::ColumnsEnd);
    r.doc.columns_active = 0;
}

}  // namespace

void ResetColumns(RtfReader& r) {
    RtfDocumentState& d = r.doc;
    SectionState& s = r.section;
    s.columns_changed = true;
    d.current_column = 1;
    d.column_count = 1;
    // The widths given earlier stay in the array; clearing this flag is what makes the layout
    // ignore them.
    s.explicit_widths = false;
    s.line_between = false;
    d.column_gap = 720;
    MarkPending(r, pending::kSection);
    ComputeLineLimit(r);
}

void FlushColumns(RtfReader& r) {
    RtfDocumentState& d = r.doc;
    // The same columns requested again while their region is open need only a break, not a new
    // definition.
    if (d.column_count > 1 && d.columns_active && !ColumnsDiffer(r)) {
        CodeBare(codes::ColumnBreak);
        ComputeLineLimit(r);
        return;
    }
    if (d.column_count > 1) {
        if (d.columns_active) EndColumnRegion(r);
        LayOutColumns(r);
        d.current_column = 1;
        WriteBreakIfPending(r);
        // EndColumnRegion closes a frame only when a region was open, so one opened outside
        // columns is still to be ended here.
        if (r.frame.open) EndFrame(r);
        WriteColumnDefinition(r);
        CodeBare(codes::ColumnsBegin);
        d.columns_active = 1;
        ComputeLineLimit(r);
        return;
    }
    if (d.columns_active) {
        EndColumnRegion(r);
        ComputeLineLimit(r);
    }
}

int ColumnKeyword(RtfReader& r, int id, int) {
    RtfDocumentState& d = r.doc;
    SectionState& s = r.section;
    // This word takes no number, so it is handled before ReadTwips.
    if (id == kw::kLinebetcol) {
        s.line_between = true;
        SkipRtfDelimiter();
        MarkColumnsChanged(r);
        return 0;
    }
    int32_t n = ReadTwips();
    switch (id) {
        case kw::kCols:
            // At least one column is kept, because LayOutColumns divides by the count.
            d.column_count = std::clamp(n, 1, kMaxColumns);
            break;
        case kw::kColsx:
            d.column_gap = std::max(n, 0);
            break;
        case kw::kColno:
            // The document counts columns from 1 and the array from 0: \colno2 selects index 1,
            // which the \colw and \colsr that follow then describe.
            s.described_column = std::clamp(n - 1, 0, kMaxColumns);
            s.explicit_widths = true;
            break;
        case kw::kColsr:
            DescribedColumn(r).space_after = std::max(n, 0);
            s.explicit_widths = true;
            break;
        case kw::kColw:
            DescribedColumn(r).given_width = std::max(n, 0);
            s.explicit_widths = true;
            break;
        default:
            break;
    }
    MarkColumnsChanged(r);
    return 0;
}

int BreakColumn(RtfReader& r, int, int) {
    RtfDocumentState& d = r.doc;
    SkipRtfDelimiter();
    CodeBare(d.columns_active ? codes::ColumnBreak : codes::HardPageBreak);
    // With two columns the number goes 1, 2, 1. It must be settled before ComputeLineLimit runs
    // below.
    if (++d.current_column > d.column_count) d.current_column = 1;
    d.line_count = 0;
    ResetLineWidth(r);
    ComputeLineLimit(r);
    return 0;
}

int32_t CurrentColumnWidth(const RtfReader& r) {
    const RtfDocumentState& d = r.doc;
    // Until a layout exists and its region is open the edges mean nothing, so the answer is -1, as
    // it is for a column without positive width.
    if (!r.section.laid_out || !d.columns_active) return -1;
    int i = std::clamp(d.current_column, 1, d.column_count) - 1;
    int32_t width = r.section.columns[i].right - r.section.columns[i].left;
    return width > 0 ? width : -1;
}

}  // namespace pvx::rtf
