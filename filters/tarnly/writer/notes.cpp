// Footnotes and endnotes: the note's text stands in the body where its reference is, inside
// <:F CR LF ... CR LF > CR LF, in the footnote style (its end: headers.cpp, with the other
// ends of texts inside texts).
#include "pvx/records.h"
#include "writer/format_state.h"
#include "writer/handlers.h"
#include "writer/headers.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/styles.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kEndnoteKind = 2;

}  // namespace

int HandleFootnoteBegin(TarnlyWriter& w) {
    QueueText("<:F\r\n", w.text.paragraph);
    // The reference is part of the paragraph's text.
    w.state.text_in_paragraph = true;
    FlushParagraph(w, false, false);
    PushFormat(w);
    ResetFormat(w);
    // The note's paragraphs have marks of their own; the paragraph around it gets its own back.
    w.para_saved.push_back(w.para);
    w.para = ParagraphMarks{};
    SwitchStyleForFootnote(w);
    if (w.first_note) {
        w.note_options_flag = ParamHex(w) == kEndnoteKind;
        w.first_note = false;
    }
    CodeSkip();
    w.open_texts.push_back(kNoteText);
    return w.handler_status;
}

int HandleFootnoteEnd(TarnlyWriter& w) {
    CodeSkip();
    // An end with no note open would end the body for a reader: it is passed over, and so is
    // one inside a frame or table for a note begun outside it.
    if (NoteOpenHere(w)) EndNote(w);
    return w.handler_status;
}

int HandleHiddenText(TarnlyWriter& w) {
    CodeSkip();
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
