/*
 * Turns the indent records of a paragraph into one set of first, left and right values kept in
 * w.para. The first record decides: HandleIndent gets the values from ScanParagraphFormatExact,
 * corrects them with Normalise and marks them captured, and later records of that paragraph add at
 * most a tab. CaptureStyleIndent does the same for a style, and HandleIndent prefers the style's
 * values while the paragraph has no text.
 */
#include "writer/indents.h"

#include "pvx/catalogue.h"
#include "pvx/lookahead.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/params.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

namespace c = codes;

// A first line out beyond the left margin: it stays within what a margin change in the text
// gave, and no value is below 0.
void Normalise(const TarnlyWriter& w, int32_t& first, int32_t& left, int32_t& right) {
    const FormatState& s = w.state;
    if (first < 0) {
        // With a pending left indent of 720, a first of -360 becomes 360 and left becomes 720; a
        // first of -720 becomes 0 and left stays as scanned. Negating in 64 bits keeps the lowest
        // int32_t from overflowing.
        if (s.pending_left_indent > -int64_t{first}) {
            first += s.pending_left_indent;
            left = s.pending_left_indent;
            right = s.pending_right_indent;
        } else {
            first = 0;
        }
    }
    if (left < 0) left = 0;
    if (right < 0) right = 0;
}

// Takes back the tabs the paragraph ends with.
void DropTrailingTabs(TarnlyWriter& w) {
    for (;;) {
        const int b = QueuePop(w.text.paragraph);
        if (b == -1) return;
        if (b != '\t') {
            // The byte that ends the run of tabs is text and goes back.
            QueuePut(b, w.text.paragraph);
            return;
        }
    }
}

// The padding that stood for a style's first-line indent: tab records directly behind it,
// or else up to that many blanks.
void SkipIndentPadding(int64_t columns) {
    // Both calls return 0 on a match, so the whole run of tab records is taken and blanks behind
    // it are left alone.
    if (CodeIs(c::AdvanceToNextStop) == 0) {
        while (CodeTakeIf(c::AdvanceToNextStop) == 0) {
        }
        return;
    }
    for (int64_t i = 0; i < columns; ++i) {
        const int b = InByte();
        if (b == ' ') continue;
        // The first byte that is not a blank belongs to the text; at the end of input there is
        // nothing to give back.
        if (b != -1) UnreadByte(b);
        return;
    }
}

}  // namespace

int HandleIndent(TarnlyWriter& w) {
    const int code = w.current_code;
    const bool after_text = w.state.text_in_paragraph;
    const bool tab_after_text = after_text && (code == c::Indent || code == c::DoubleIndent);
    if (!w.para.indent_captured) {
        int32_t first = 0;
        int32_t left = 0;
        int32_t right = 0;
        ScanParagraphFormatExact(w.state.text_left, &first, &left, &right, code);
        w.handler_status = 0;
        Normalise(w, first, left, right);
        if (!after_text && w.para.style_indent_captured) {
            first = w.para.style_indent_first;
            left = w.para.style_indent_left;
            right = w.para.style_indent_right;
        }
        // Behind text the record acts as a tab and the first line gets no indent. Before text,
        // tabs already queued are taken back, or they would add to the indent.
        if (tab_after_text) {
            first = 0;
            QueueText("\t", w.text.paragraph);
        } else if (!after_text && (code == c::Indent || code == c::MarginRelease)) {
            DropTrailingTabs(w);
        }
        w.para.indent_first = first;
        w.para.indent_left = left;
        w.para.indent_right = right;
        w.para.indent_captured = true;
    } else if (tab_after_text) {
        QueueText("\t", w.text.paragraph);
    }
    CodeSkip();
    // A margin record directly behind a right indent is taken with it and so is not handled as a
    // margin change of its own.
    if (code == c::RightIndent) CodeTakeIf(c::LeftRightMargins);
    return w.handler_status;
}

void CaptureStyleIndent(TarnlyWriter& w, int code) {
    if (!w.para.style_indent_captured) {
        ScanParagraphFormatExact(w.state.text_left, &w.para.style_indent_first,
                                 &w.para.style_indent_left, &w.para.style_indent_right, code);
        Normalise(w, w.para.style_indent_first, w.para.style_indent_left,
                  w.para.style_indent_right);
        w.para.style_indent_captured = true;
    }
    if (code != c::FirstLineIndent) {
        CodeSkip();
        return;
    }
    // The parameters have to be read before CodeSkip passes the record. A start of 10 and an end
    // of 15 allow up to 5 blanks to be dropped.
    const int32_t start = ParamDec(w);
    const int32_t end = ParamDec(w);
    CodeSkip();
    SkipIndentPadding(int64_t{end} - start);
}

}  // namespace pvx::tarnly::writer
