/*
 * Handles the control words that shape a paragraph: page margins, alignment, indents, spacing,
 * keep codes, shading, annotations and the reset by \pard. Most handlers read a number, store it
 * in r.para or r.doc and mark a pending bit; FlushPendingChanges later has the layout functions
 * write the records. Page margins, keep codes and the end of an open alignment go out at once
 * instead. A handler that ignores its value has still read it, so that input goes on behind the
 * control word.
 */
#include <algorithm>

#include "pvx/catalogue.h"
#include "reader/frames.h"
#include "reader/line_layout.h"
#include "reader/paragraph.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// The alignment records that stand open are closed before another alignment begins.
void EndOpenAlignment(RtfReader& r) {
    ParagraphState& p = r.para;
    int32_t& flags = r.doc.paragraph_flags;
    if (p.centre_open) {
        CodeBare(codes::CenterEnd);
        p.centre_open = false;
    }
    // The flag goes even when no record is open, which also cancels centring that was requested
    // but not yet flushed.
    flags &= ~para::kCentred;
    if (p.flush_right_open) {
        CodeBare(codes::FlushRightEnd);
        p.flush_right_open = false;
        p.right_tab_open = false;
    }
    flags &= ~para::kRight;
    if ((flags & para::kJustified) != 0) {
        flags &= ~para::kJustified;
        CodeBare(codes::JustifyLeft);
        p.full_justification = false;
    }
}

}  // namespace

int SetPageMargin(RtfReader& r, int id, int) {
    int v = ReadTwips();
    if (v < 0) return 0;
    RtfDocumentState& d = r.doc;
    int old_left = d.left_margin_column;
    int old_right = d.right_edge_column;
    if (id == kw::kMargl) {
        d.left_margin = v;
        d.left_margin_column = Columns(v);
        if (d.left_margin_column >= d.right_edge_column) {
            // A left margin that reaches the right edge pushes the edge out, so the line keeps
            // five columns.
            d.right_edge_column = d.left_margin_column + 5;
        }
    } else {
        d.right_margin = v;
        // A page of 12240 twips with a right margin of 1440 gives (12240 - 1440 - 72) / 144 = 74.
        d.right_edge_column = (d.page_width - v - 72) / 144;
        if (d.right_edge_column < d.left_margin_column) {
            d.right_edge_column = d.left_margin_column + 5;
        }
    }
    d.paragraph_flags |= para::kTabsChanged;
    MarkPending(r, pending::kLayout);
    int32_t right_edge = d.page_width - d.right_margin;
    DecRecord(codes::LeftRightMargins, {old_left, old_right, d.left_margin_column,
                                        d.right_edge_column, d.left_margin, right_edge});
    ComputeLineLimit(r);
    // The record is already out; noting its edges keeps WriteMarginsIfChanged from writing the
    // same margins again at the next flush.
    d.last_left_margin_written = d.left_margin;
    d.last_right_edge_written = right_edge;
    return 0;
}

int AlignLeft(RtfReader& r, int, int) {
    EndOpenAlignment(r);
    SkipRtfDelimiter();
    return 0;
}

int AlignCenter(RtfReader& r, int, int) {
    // AlignLeft closes what is open, clears all three alignment flags and takes the delimiter, so
    // centring is then the only alignment requested.
    AlignLeft(r, 0, 0);
    r.doc.paragraph_flags |= para::kCentred;
    MarkPending(r, pending::kAlignment);
    return 0;
}

int AlignRight(RtfReader& r, int, int) {
    AlignLeft(r, 0, 0);
    r.doc.paragraph_flags |= para::kRight;
    MarkPending(r, pending::kAlignment);
    return 0;
}

int AlignJustify(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    r.doc.paragraph_flags |= para::kJustified;
    MarkPending(r, pending::kAlignment);
    return 0;
}

int ResetParagraph(RtfReader& r, int, int) {
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    SkipRtfDelimiter();
    // Inside a number text the reset is ignored, and the paragraph's own settings survive it.
    if (p.in_number_text) return 0;
    p.style_carried_over = false;
    // Only the flags are cleared below, and no record is closed here. The pending bit lets the
    // flush end full justification, unless \qj sets the flag again first; then JustifyFull simply
    // stays in force. Open centre and flush right records are left to EndAlignment.
    if (p.centre_open || p.flush_right_open || p.full_justification) {
        MarkPending(r, pending::kAlignment);
    }
    d.paragraph_flags &= ~(para::kCentred | para::kRight | para::kJustified);
    p.border = 0;
    if (TestClearParaFlags(d.paragraph_flags, para::kTabsChanged)) {
        ResetTabStops(r);
        MarkPending(r, pending::kTabs);
    }
    ResetParagraphStyle(r);
    p.tabs_defined = false;
    p.first_indent = 0;
    p.left_indent = 0;
    p.right_indent = 0;
    d.space_after = 0;
    p.space_before = 0;
    p.shading = 0;
    // The indents are zero now, so an older request is void; WriteParagraphLayout marks them
    // pending again after the layout.
    ClearPending(r, pending::kIndents);
    // Single spacing, in agreement with the layout's own sums: (240 + 60) / 120 = 2 half lines,
    // and (2 + 1) / 2 = 1 line.
    d.line_spacing = 240;
    d.lines_per_text_line = 1;
    MarkPending(r, pending::kLayout);
    if (r.table.in_table) MarkPending(r, pending::kLeaveTable);
    ResetParagraphFrame(r);
    return 0;
}

// While this is set, ResetParagraph does nothing and the flush holds back the start of a style
// carried over from the paragraph before.
void BeginNumberText(RtfReader& r) {
    r.para.in_number_text = true;
}

int SetRightIndent(RtfReader& r, int, int) {
    int v = ReadTwips();
    // Once the paragraph's margins are written its right indent is settled, and a later one is
    // dropped.
    if (r.para.margins_written) return 0;
    r.para.right_indent = v;
    MarkPending(r, pending::kLayout);
    return 0;
}

int SetLeftIndent(RtfReader& r, int, int) {
    r.para.left_indent = ReadTwips();
    // After the indent records are out the value is still stored, but it no longer asks for a new
    // layout.
    if (!r.para.indent_written) MarkPending(r, pending::kLayout);
    return 0;
}

int SetFirstIndent(RtfReader& r, int, int) {
    r.para.first_indent = ReadTwips();
    if (!r.para.indent_written) MarkPending(r, pending::kLayout);
    return 0;
}

int SetLineSpacing(RtfReader& r, int, int) {
    int v = ReadTwips();
    if (v == 0 || v == -1) return 0;
    if (v < 0) v = -v;  // exact spacing
    // Spacing smaller than the character size falls back to single spacing.
    if (v < r.chars.size) v = 240;
    r.doc.line_spacing = v;
    if (v != r.doc.last_line_spacing_written) MarkPending(r, pending::kLayout);
    return 0;
}

int SetParaSpacing(RtfReader& r, int id, int) {
    int v = ReadTwips();
    if (v < 0) return 0;
    if (id == kw::kSa) {
        r.doc.space_after = v;
        if (v != 0) MarkPending(r, pending::kLayout);
    } else if (v > 0) {
        r.para.space_before = v;
        MarkPending(r, pending::kLayout);
    }
    return 0;
}

// The annotation's text goes out as hidden text: the attribute flush opens the wrapper, so
// the attributes are marked pending even when nothing else changed before the text.
int BeginAnnotation(RtfReader& r, int, int) {
    r.chars.annotation_mode = true;
    r.chars.annotation_ended = false;
    MarkPending(r, pending::kAttributes);
    return 0;
}

// Keeping with the next paragraph and keeping together are written at once.
int KeepParagraph(RtfReader&, int, int code) {
    SkipRtfDelimiter();
    // The caller passes the record to write, so one handler serves both keep codes.
    CodeBare(code);
    return 0;
}

// RTF gives hundredths of a percent; the next layout write carries the percentage.
int SetShading(RtfReader& r, int, int) {
    int n = ReadRtfNumberLoose();
    // 2550 becomes 25, the fraction being dropped, and 12000 is held at 100.
    r.para.shading = std::clamp(n, 0, 10000) / 100;
    return 0;
}

int BeginAnnotationTag(RtfReader& r, int id, int code) {
    BeginAnnotation(r, id, code);
    SkipRtfDelimiter();
    return 0;
}

}  // namespace pvx::rtf
