/*
 * Turns the paragraph state that the handlers collected into margin, indent, tab, spacing, shading
 * and alignment records. In a flush WriteParagraphLayout comes first: it settles the margins and
 * tab stops and marks the indents pending, so that WriteIndentSteps can then walk those same
 * stops, and WriteJustification follows. The last values written are kept in the state, both to
 * skip repeated records and to supply the old values that some records carry. EndAlignment closes
 * what is still open when the paragraph ends.
 */
#include "reader/paragraph_layout.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "reader/line_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"

namespace pvx::rtf {
namespace {

constexpr int kLine = 240;  // twips in a sixth-inch line
// One Indent record per stop from the last left margin written up to stop a.
void WriteIndentRun(RtfReader& r, int32_t a) {
    const TabList& list = r.tabs.current;
    // Stops are relative to the document's left margin, while the records hold absolute positions.
    // With the margin at 1440, also the last one written, and stops at 720 and 1440, an indent of
    // 1440 gives the steps 1440 to 2160 and 2160 to 2880.
    int32_t previous = r.doc.last_left_margin_written;
    bool first = true;
    for (int i = 0; i < list.count; ++i) {
        int32_t t = list.positions[i];
        if (t <= 0) continue;
        // Ending the loop here relies on the stops being in ascending order.
        if (t > a) break;
        // An earlier run is reset once, ahead of the first new step, and not at all when no stop
        // qualifies.
        if (first && r.para.indent_run_written) CodeBare(codes::IndentReset);
        first = false;
        int32_t absolute = t + r.doc.left_margin;
        DecRecord(codes::Indent, {Columns(previous), Columns(absolute), previous, absolute});
        previous = absolute;
    }
    if (!first) r.para.indent_run_written = true;
}

// Steps back from stop a to c, one MarginRelease per stop passed.
void WriteMarginReleases(RtfReader& r, int32_t a, int32_t c) {
    const TabList& list = r.tabs.current;
    if (list.count == 0) return;
    int at = 0;
    while (at < list.count && list.positions[at] < a)
        ++at;
    if (at < list.count) {
        // With stops at 0, 360 and 720, going from 720 back to 360 writes one release of 360; the
        // stop at 360 is not past c and ends the loop.
        for (int i = at; i >= 1 && list.positions[i] > c; --i) {
            int32_t d = std::max(list.positions[i] - list.positions[i - 1], 0);
            DecRecord(codes::MarginRelease, {Columns(d), d});
        }
    }
    // The loop ends at the first stop, so the distance from there to c needs a release of its own;
    // c may be negative, left of the margin.
    if (list.positions[0] > c) {
        int32_t d = list.positions[0] - c;
        DecRecord(codes::MarginRelease, {Columns(d), d});
    }
}

// The flag is cleared together with the state, so that the last block of WriteJustification does
// not turn full justification on again in the direct phase after centring or flush right has ended
// it.
void EndFullJustification(RtfReader& r) {
    CodeBare(codes::JustifyLeft);
    r.doc.paragraph_flags &= ~para::kJustified;
    r.para.full_justification = false;
}

}  // namespace

void WriteSpacingReturns(int32_t twips) {
    // 600 twips give two returns, the remainder being dropped; less than 240 gives none.
    int n = std::min(twips / kLine, kMaxSpacingReturns);
    for (int i = 0; i < n; ++i)
        DecRecord(codes::HardReturn, {1});
}

// With a style in force, exactly one of the two phases gets true for a flag. Without one there is
// nothing to share out, and the answer is true.
bool WriteCondition(const RtfReader& r, bool style, int32_t flag) {
    if (!StyleInForce(r)) return true;
    bool has = (StyleParagraphFlags(r) & flag) != 0;
    return style ? has : !has;
}

void WriteMarginsIfChanged(RtfReader& r, int32_t left, int32_t right_edge, bool force) {
    RtfDocumentState& d = r.doc;
    if (!force && left == d.last_left_margin_written && right_edge == d.last_right_edge_written) {
        return;
    }
    // Adding 71 rounds the right edge to the nearest column, with an exact half going down: 10872
    // twips are 75.5 columns and give 75.
    DecRecord(codes::LeftRightMargins,
              {Columns(d.last_left_margin_written), (d.last_right_edge_written + 71) / 144,
               Columns(left), (right_edge + 71) / 144, left, right_edge});
    d.last_left_margin_written = left;
    d.last_right_edge_written = right_edge;
}

void WriteParagraphLayout(RtfReader& r, bool style) {
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    if (WriteCondition(r, style, style_flag::kLayout)) {
        if (p.space_before > 0) {
            DecRecord(codes::SpaceBefore, {p.space_before, p.space_before / kLine});
            WriteSpacingReturns(p.space_before);
        }
        int32_t left = d.left_margin;
        int32_t right_edge = d.page_width - d.right_margin - p.right_indent;
        int32_t f = p.first_indent;
        // The first indent is relative to the left indent, so the sum measures it from the margin:
        // 720 and -360 give 360. A zero is left alone and means no separate first indent.
        if (f != 0) f += p.left_indent;
        int32_t g = p.left_indent;
        // A hanging or negative indent moves the margin out and measures both from there.
        if (f < 0 || g < 0) {
            // A left indent of 360 with a first indent of -720 gives f = -360 and g = 360, so m is
            // -360: the margin moves from 1440 to 1080, g becomes 720 and f becomes 0.
            int32_t m = std::min(f, g);
            g = std::max(g - m, 0);
            if (f != 0) f = std::max(f - m, 0);
            left = std::max(left + m, 0);
            if (!style) InsertTabStop(r, left - d.left_margin);
        }
        if (!p.margins_written) {
            bool right_indent = p.right_indent > 0;
            if (right_indent) DecRecord(codes::RightIndent, {p.right_indent / 144, p.right_indent});
            // A right indent forces the margin record even when both edges are unchanged, so
            // RightIndent is always followed by its margins. Without one, comparing with the last
            // edges written brings back the normal margins after an indented paragraph.
            WriteMarginsIfChanged(r, left, right_edge, right_indent);
            p.margins_written = true;
        }
        if (!style && (g != 0 || f != 0)) {
            // The text starts right of the first line, so both positions need a stop for the
            // indent records to land on. Default stops are cleared first, as one lying between
            // would add steps; stops the paragraph defined itself are kept.
            if (f >= 0 && f < g) {
                if (!p.tabs_defined) {
                    ClearTabStops(r);
                    InsertTabStop(r, left - d.left_margin);
                }
                InsertTabStop(r, f);
            }
            if (g != 0) InsertTabStop(r, g);
            EmitTabTable(r);
        }
    }
    if (style) {
        WriteStyleTabs(r);
    } else if (p.tabs_defined || IsPending(r, pending::kTabs)) {
        ClearPending(r, pending::kTabs);
        EmitTabTable(r);
    }
    if (WriteCondition(r, style, style_flag::kLineSpacing) &&
        d.line_spacing != d.last_line_spacing_written) {
        // Rounded to half lines: 360 twips give (360 + 60) / 120 = 3, and lines_per_text_line is
        // rounded up to 2.
        int32_t half_lines = (d.line_spacing + 60) / 120;
        DecRecord(codes::LineSpacing,
                  {(d.last_line_spacing_written + 60) / 120, half_lines, d.line_spacing});
        d.last_line_spacing_written = d.line_spacing;
        d.lines_per_text_line = (half_lines + 1) / 2;
    }
    if (d.space_after > 0) DecRecord(codes::SpaceAfter, {d.space_after, d.space_after / kLine});
    if (!style) {
        // Shading is written for each layout that has some, and once more as zero to switch it
        // off; only zero after zero is skipped.
        if (p.shading != p.last_shading_written || p.shading != 0) {
            int kind = r.table.in_table ? 3 : r.frame.in_frame ? 5 : 1;
            CodeBegin(codes::Shading);
            ParamDecWord(kind);
            ParamDecWord(p.shading);
            ParamHexByteUs(0);
            CodeEnd();
            p.last_shading_written = p.shading;
        }
        // In a frame or table last_border_written stays as it is, so a border still to be switched
        // off is dealt with by a later layout outside.
        if ((p.border != p.last_border_written || p.border != 0) && !r.frame.in_frame &&
            !r.table.in_table) {
            CodeBegin(codes::ParagraphBorder);
            ParamHexWord(p.border);
            CodeEnd();
            p.last_border_written = p.border;
        }
    }
    ComputeLineLimit(r);
    // The flush tests this bit after the layout, so the indents follow in the same pass, with the
    // stops just set.
    MarkPending(r, pending::kIndents);
}

void WriteIndentSteps(RtfReader& r) {
    ParagraphState& p = r.para;
    if (p.indent_written) return;
    int32_t a = p.left_indent;
    int32_t b = p.first_indent;
    // Returning before indent_written is set leaves the way open for an indent that arrives later
    // in the paragraph.
    if (a == 0 && b == 0) return;
    int32_t margin = r.doc.left_margin;
    if (b == 0) {
        WriteIndentRun(r, a);
    } else if (b < 0) {
        WriteIndentRun(r, a);
        // A hanging indent first steps out to the left indent and then back to where the first
        // line starts: 720 and -360 with stops at 0, 360 and 720 write two Indent records and one
        // release of 360.
        WriteMarginReleases(r, a, a + b);
    } else {
        auto positive = [](int32_t v) { return std::max(v, 0); };
        DecRecord(codes::FirstLineIndent, {a < 0 ? 0 : Columns(a), positive(Columns(a + b)),
                                           positive(a + margin), positive(a + b + margin)});
        if (a > 0) WriteIndentRun(r, a);
        const TabList& list = r.tabs.current;
        for (int i = 0; i < list.count; ++i) {
            // One advance for each stop beyond the left indent, up to and including the first
            // line's start: indents of 720 and 720 with stops at 720 and 1440 give one.
            if (list.positions[i] > a && list.positions[i] <= a + b) {
                DecRecord(codes::AdvanceToNextStop, {1});
            }
        }
    }
    p.indent_written = true;
    ResetLineWidth(r);
    ComputeLineLimit(r);
}

// WriteIndentSteps reads its input from the state, so the style's values are put there for the
// call and the paragraph's are restored afterwards. Restoring indent_written lets the paragraph
// still write its own indents. indent_run_written is not restored, so a later run begins with
// IndentReset if the style wrote one.
void WriteStyleIndents(RtfReader& r, int32_t left_indent, int32_t first_indent,
                       const TabList& style_stops) {
    ParagraphState& p = r.para;
    TabList paragraph_stops = r.tabs.current;
    int32_t left = p.left_indent;
    int32_t first = p.first_indent;
    bool written = p.indent_written;
    r.tabs.current = style_stops;
    p.left_indent = left_indent;
    p.first_indent = first_indent;
    p.indent_written = false;
    WriteIndentSteps(r);
    r.tabs.current = paragraph_stops;
    p.left_indent = left;
    p.first_indent = first;
    p.indent_written = written;
}

void WriteJustification(RtfReader& r, bool style) {
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    if (WriteCondition(r, style, style_flag::kRight)) {
        if ((d.paragraph_flags & para::kRight) != 0) {
            if (p.full_justification) EndFullJustification(r);
            DecRecord(codes::FlushRightBegin, {10, d.right_edge_column + 1, d.left_margin_column});
            p.flush_right_open = true;
        }
        ClearPending(r, pending::kAlignment);
    }
    if (WriteCondition(r, style, style_flag::kCentred)) {
        if ((d.paragraph_flags & para::kCentred) != 0) {
            if (p.full_justification) EndFullJustification(r);
            DecRecord(codes::CenterBegin,
                      {0, (d.left_margin_column + d.right_edge_column) / 2, d.left_margin_column});
            p.centre_open = true;
        }
        ClearPending(r, pending::kAlignment);
    }
    if (WriteCondition(r, style, style_flag::kJustified)) {
        bool justified = (d.paragraph_flags & para::kJustified) != 0;
        // The style phase writes JustifyFull whatever the paragraph's flag says. The direct phase
        // writes it only on a change, so that consecutive justified paragraphs share one record.
        if ((justified && !p.full_justification) || style) {
            CodeBare(codes::JustifyFull);
            p.full_justification = true;
        } else if (!justified && p.full_justification) {
            EndFullJustification(r);
        }
        ClearPending(r, pending::kAlignment);
    }
}

// Full justification is not closed here; it lasts across paragraphs until WriteJustification or an
// alignment handler ends it.
void EndAlignment(RtfReader& r) {
    ParagraphState& p = r.para;
    int32_t flags = r.doc.paragraph_flags;
    if (StyleInForce(r) && (StyleParagraphFlags(r) &
                            (style_flag::kCentred | style_flag::kRight | style_flag::kLayout))) {
        EndStyle(r);
    } else {
        if ((flags & para::kCentred) != 0 && p.centre_open) {
            CodeBare(codes::CenterEnd);
            // Clearing the mark with the record keeps the checks at the end from closing it a
            // second time.
            p.centre_open = false;
        }
        if ((flags & para::kRight) != 0 && p.flush_right_open) {
            CodeBare(codes::FlushRightEnd);
            p.flush_right_open = false;
            p.right_tab_open = false;
        }
    }
    // Whatever cleared the flags while a record stood open (a right tab, a \pard inside the
    // paragraph), no alignment record stays open into the next paragraph.
    if (p.centre_open) {
        CodeBare(codes::CenterEnd);
        p.centre_open = false;
    }
    if (p.flush_right_open) {
        CodeBare(codes::FlushRightEnd);
        p.flush_right_open = false;
        p.right_tab_open = false;
    }
}

}  // namespace pvx::rtf
