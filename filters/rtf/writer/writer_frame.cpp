/*
 * Saves the writer's paragraph, margin, character and table state before a sub-document and brings
 * it back afterwards. The push copies the shared state into a frame; the pop compares that frame
 * with what the sub-document left, then either writes a keyword at once or raises a flag so that
 * paragraph properties are written later. Pushes and pops must be paired.
 */
#include "writer/writer_frame.h"

#include "shared/rtf_keywords.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

bool SameStops(const RtfTabTable& a, const RtfTabTable& b) {
    if (a.count != b.count) return false;
    // The second bound keeps the loop inside the arrays should count exceed them. Entries from
    // count on are leftovers and do not matter.
    for (int i = 0; i < a.count && i < kMaxTabStops; ++i) {
        if (a.position[i] != b.position[i] || a.kind[i] != b.kind[i] ||
            a.leader[i] != b.leader[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

int PushWriterFrame() {
    RtfWriterState& w = Writer();
    RtfWriterFrame& f = w.frames[w.frame_top];
    f.line_spacing = w.line_spacing;
    f.pair_left = w.doc.writer_left_margin;
    f.pair_right = w.doc.writer_right_edge;
    f.left_indent = w.left_indent;
    f.right_indent = w.right_indent;
    f.first_indent = w.first_indent;
    f.para_flags = w.doc.writer_paragraph_flags;
    f.font_size = w.doc.font_size;
    f.font = w.font;
    f.tabs = w.tabs;
    f.chars_on_line = w.doc.line_width;
    f.alignment_override = w.alignment_override;
    f.left_margin = w.left_margin;
    f.right_edge = w.right_edge;
    f.shift_left = w.shift_left;
    f.shift_right = w.shift_right;
    f.deferred_pending = w.deferred_pending;
    f.attributes = w.attributes;
    f.style = w.style;
    f.colour = w.colour;
    f.super_written = w.super_written;
    // The table has one slot for all depths, so it holds the table of the latest push only.
    w.table_slot = w.table;
    // The sub-document starts on an empty line, with no alignment override and no rewrite owed
    // from the text around it.
    w.doc.line_width = 0;
    w.alignment_override = kRtfAlignNone;
    w.deferred_pending = false;
    // Deeper than the stack the frame at the top is overwritten and never read back.
    if (w.frame_top < kFrameDepth - 1) ++w.frame_top;
    return 0;
}

int PopWriterFrame() {
    RtfWriterState& w = Writer();
    if (w.frame_top > 0) --w.frame_top;
    const RtfWriterFrame& f = w.frames[w.frame_top];
    w.doc.writer_paragraph_flags = f.para_flags;
    w.doc.line_width = f.chars_on_line;
    w.deferred_pending = f.deferred_pending;
    w.attributes = f.attributes;
    // A note or header closes its group, which brings a "\super" written before it back
    // into force however the sub-document ended its own.
    w.super_written = w.super_written || f.super_written;
    // This goes through the pending flag, not the deferred one: WriteTextByte sees it and has the
    // properties written before the next character.
    if (w.line_spacing != f.line_spacing) {
        w.line_spacing = f.line_spacing;
        w.doc.writer_paragraph_pending = 1;
    }
    // What differs from the sub-document's state is written again after the next paragraph
    // end.
    if (w.doc.writer_left_margin != f.pair_left || w.doc.writer_right_edge != f.pair_right) {
        w.deferred_pending = true;
    }
    // Assigned only after the comparison above; the other way round the margins would look equal
    // and no rewrite would be asked for. The indents and tab stops below keep the same order.
    w.doc.writer_left_margin = f.pair_left;
    w.doc.writer_right_edge = f.pair_right;
    w.left_margin = f.left_margin;
    w.right_edge = f.right_edge;
    w.shift_left = f.shift_left;
    w.shift_right = f.shift_right;
    if (w.left_indent != f.left_indent || w.right_indent != f.right_indent ||
        w.first_indent != f.first_indent) {
        w.deferred_pending = true;
    }
    w.left_indent = f.left_indent;
    w.right_indent = f.right_indent;
    w.first_indent = f.first_indent;
    if (!SameStops(w.tabs, f.tabs)) w.deferred_pending = true;
    w.tabs = f.tabs;
    // A saved -1 means no size was known, so the current one stays. Otherwise a saved 24 against a
    // current 20 is written at once, since character settings do not wait for a paragraph end.
    if (f.font_size != -1 && w.doc.font_size != f.font_size) {
        w.doc.font_size = f.font_size;
        WriteKeyword(kw::kFs, w.doc.font_size);
    }
    if (f.font != -1 && w.font != f.font) {
        w.font = f.font;
        WriteKeyword(kw::kF, w.font);
    }
    w.table = w.table_slot;
    w.alignment_override = f.alignment_override;
    w.style = f.style;
    w.colour = f.colour;
    return 0;
}

int ResetTemporaryIndents() {
    // Changes the state only: nothing is written and no pending flag is raised.
    RtfWriterState& w = Writer();
    w.left_indent = w.right_indent = w.first_indent = 0;
    return 0;
}

}  // namespace pvx
