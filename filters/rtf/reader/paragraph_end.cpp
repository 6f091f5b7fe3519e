#include "pvx/catalogue.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/headers_footers.h"
#include "reader/line_layout.h"
#include "reader/paragraph.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/styles.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

bool EndsWith(const int (&letters)[3], int code) {
    return letters[2] == CodeLetter(code, 0) && letters[1] == CodeLetter(code, 1) &&
           letters[0] == CodeLetter(code, 2);
}

// Looks at the end of the output: when a bare HardReturn ends it (or the end of the style that
// stands behind the paragraph end before, its next start still waiting), this paragraph is
// empty and its pending changes belong between the two ends; otherwise only the attributes
// that end are closed before this one.
void SettleBeforeParagraphEnd(RtfReader& r) {
    int last = OutUnbyte();
    if (last != kRs) {
        if (last != -1) OutByte(last);
        if (IsPending(r, pending::kAttributes)) FlushAttributesOff(r);
        return;
    }
    int letters[3];
    int taken = 0;
    while (taken < 3) {
        int b = OutUnbyte();
        if (b == -1) break;
        letters[taken++] = b;
    }
    for (int i = taken - 1; i >= 0; --i)
        OutByte(letters[i]);
    OutByte(kRs);
    if (taken < 3) return;
    const bool style_end = r.para.style_ended_behind && IsPending(r, pending::kStyleStart) &&
                           EndsWith(letters, codes::NamedFormatCodesEnd);
    if (EndsWith(letters, codes::HardReturn) || style_end) FlushPendingChanges(r);
}

}  // namespace

int EndParagraph(RtfReader& r, int, int code) {
    RtfDocumentState& d = r.doc;
    ParagraphState& p = r.para;
    bool line = code == codes::LineBreak;
    SkipRtfDelimiter();
    // A number text never holds a paragraph end; one that did not close keeps no hold on the
    // paragraphs after it.
    p.in_number_text = false;
    if (!line) p.style_carried_over = StyleInForce(r);
    SettleBeforeParagraphEnd(r);
    r.para.style_ended_behind = false;
    EndAlignment(r);
    if (IsPending(r, pending::kLeaveTable)) {
        LeaveTable(r);
    } else if (IsPending(r, pending::kTableRow)) {
        StartTableRow(r);
    }
    if (line) CodeBare(codes::LineBreak);
    EndHiddenAtBreak(r);
    // The paragraph end belongs to the styled paragraph: the style ends behind it, so that a
    // reader of the stream takes the paragraph, its end included, as the style's.
    CodeBare(codes::HardReturn);
    if (StyleInForce(r)) {
        EndStyle(r);
        r.para.style_ended_behind = true;
    }

    if (int page_break = CountOutputLine(r); page_break != 0) {
        CodeBare(page_break == 2 ? codes::SoftColumnBreak : codes::SoftPageBreak);
        FlushDeferredOutput(r);
    }

    WriteSpacingReturns(d.space_after);
    if (d.space_after > 0 || p.space_before > 0) MarkPending(r, pending::kLayout);
    if (p.left_indent != 0 || p.first_indent != 0) MarkPending(r, pending::kIndents);
    if ((d.paragraph_flags & (para::kCentred | para::kRight)) != 0) {
        MarkPending(r, pending::kAlignment);
    }
    if (StyleInForce(r)) {
        MarkPending(r, pending::kStyleStart);
        if ((StyleParagraphFlags(r) & style_flag::kLayout) != 0) {
            MarkPending(r, pending::kLayout | pending::kIndents);
        }
    }
    if (p.right_indent != 0) MarkPending(r, pending::kLayout);

    p.continuation_line = line;
    ResetLineWidth(r);
    ComputeLineLimit(r);
    p.indent_written = false;
    p.margins_written = false;
    p.indent_run_written = false;
    return 0;
}

}  // namespace pvx::rtf
