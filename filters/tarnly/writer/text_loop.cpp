// The text loop: every byte of the input that is not a record is text of the document.
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/dispatch.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/headers.h"
#include "writer/layouts.h"
#include "writer/marks.h"
#include "writer/paragraph.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

// A contents or index entry closes when it reaches this many characters.
constexpr int kQuotedRunLimit = 64;

// What comes before any text byte: a layout or page break still to be written, the end of a
// paragraph that a column break asked for.
void BeforeText(TarnlyWriter& w) {
    const bool main_text = !OutputDiverted(w) && !FormatSaved(w);
    if (w.layout_change_pending && main_text) StartLayout(w, false);
    if (main_text) w.body_text_seen = true;
    if (w.page_break_pending && w.header_footer_depth == 0) WritePageBreak(w);
    if (w.para.column_break_pending) {
        w.from_break_path = true;
        ParagraphEnd(w);
        w.from_break_path = false;
    }
}

// The end of a text parameter that a contents or index entry is made of.
void EndQuotedParameter(TarnlyWriter& w, int ch) {
    if (w.quoted_run_kind >= kIndexKindLimit) {
        if (ch == kUs) {
            const int next = InByte();
            if (next != kRs && next != -1) {
                // A further text of the entry follows in the next parameter.
                UnreadByte(next);
                QueueText("\" # \"", w.text.paragraph);
                return;
            }
        }
        QueueText("\" #>", w.text.paragraph);
    } else {
        if (ch == kUs) CodeSkip();
        QueueText("\">", w.text.paragraph);
    }
    w.quoted_run_mode = 0;
    w.quoted_run_count = -1;
}

void CountQuoted(TarnlyWriter& w) {
    if (w.quoted_run_count == -1) return;
    if (++w.quoted_run_count < kQuotedRunLimit) return;
    if (w.quoted_run_mode == 2) {
        CloseQuotedRun(w);
    } else {
        QueueText("\" #>", w.text.paragraph);
        CodeSkip();
        w.quoted_run_mode = 0;
    }
    w.quoted_run_count = -1;
}

void TextByte(TarnlyWriter& w, int ch) {
    BeforeText(w);
    const bool frame_byte = ch == kUs || ch == kRs;
    if (frame_byte && w.state.deleted_open) {
        QueueText("<:VE->", w.text.paragraph);
        w.state.deleted_open = false;
        if (ch == kUs) CodeSkip();
    } else if (frame_byte && w.quoted_run_mode == 1) {
        EndQuotedParameter(w, ch);
    } else if (frame_byte) {
        // The end of a record that no handler is reading: nothing of the text.
        return;
    } else if (ch == '\t') {
        QueueText("\t", w.text.paragraph);
        if (w.quoted_run_mode == 2) QueueText("\t", w.quoted_run_queue);
        AdvanceColumns(w, 1);
    } else {
        WriteCharacter(w, ch);
        AdvanceColumns(w, 1);
        CountQuoted(w);
    }
    w.state.text_in_paragraph = true;
    w.state.paragraph_start = false;
}

}  // namespace

int TextLoop(TarnlyWriter& w) {
    int result = 0;
    for (int ch = InByte(); ch != -1; ch = InByte()) {
        if (ch == kEsc)
            result = DispatchCode(w);
        else
            TextByte(w, ch);
    }
    CloseOpenEntry(w);
    // Frames and tables first: they close the notes and headers begun inside them.
    CloseOpenFrames(w);
    CloseOpenTexts(w);
    FlushParagraph(w, false, true);
    return result;
}

}  // namespace pvx::tarnly::writer
