// Footnotes and endnotes: written in place at their reference as "{\footnote ...}" groups
// behind the note's mark.
#include "writer/notes.h"

#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/open_groups.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/writer_frame.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kFootnote = 0;
constexpr int kEndnote = 2;
constexpr int kPlacementFootnotes = 1;
constexpr int kPlacementEndnotes = 2;

void WriteMark() {
    if (Writer().output_level == 2) {
        WriteWord(kw::kSuper);
    } else {
        WriteKeyword(kw::kUp, 6);
    }
}

void WritePlacement(int kind) {
    RtfWriterState& w = Writer();
    int& written = w.notes.placement_written;
    if (w.output_level == 2) {
        if (written != kPlacementFootnotes) {
            WriteWord(kw::kFtnbj);
            WriteWord(kw::kAenddoc);
            WriteKeyword(kw::kFet, 2);
            written = kPlacementFootnotes;
        }
        return;
    }
    if (kind == kFootnote && written != kPlacementFootnotes) {
        WriteWord(kw::kFtnbj);
        written = kPlacementFootnotes;
    }
    if (kind == kEndnote && written != kPlacementEndnotes) {
        WriteWord(kw::kEnddoc);
        written = kPlacementEndnotes;
    }
}

// The note's number, when it is not the one that counting gives.
void WriteNumber(int kind, int32_t number) {
    RtfNoteState& n = Writer().notes;
    if (kind != kFootnote && kind != kEndnote) return;
    int32_t& next = kind == kFootnote ? n.next_footnote : n.next_endnote;
    if (number != 0 && number != next) {
        WriteKeyword(kind == kFootnote ? kw::kFtnstart : kw::kAftnstart, number);
        next = number;
    }
    ++next;
}

int WriteNoteOpening(bool endnote) {
    RtfWriterState& w = Writer();
    OutRtfByte('{');
    WriteMark();
    WriteWord(kw::kChftn);
    OutRtfByte('{');
    WriteWord(kw::kFootnote);
    if (endnote && w.output_level == 2) WriteWord(kw::kFtnalt);
    // The note's group would inherit the attributes of the text around the mark (the mark's
    // own superscript among them); the note starts from none, as its state does.
    WriteWord(kw::kPlain);
    OutRtfByte('{');
    WriteMark();
    WriteWord(kw::kChftn);
    OutRtfByte('}');
    WriteKeyword(kw::kFs, w.doc.font_size);
    if (w.font != 0) WriteKeyword(kw::kF, w.font);
    ++w.notes.depth;
    w.in_note = true;
    if (w.table.cell_count > 0) w.in_table_note = true;
    return 0;
}

void CloseNote() {
    RtfWriterState& w = Writer();
    PopOpenGroup();
    OutRtfByte('}');
    OutRtfByte('}');
    --w.notes.depth;
    w.in_note = w.notes.depth > 0;
    w.in_table_note = false;
    w.doc.writer_paragraph_pending = 0;
    PopWriterFrame();
}

}  // namespace

int NoteOpen(int, int) {
    RtfWriterState& w = Writer();
    WritePendingParagraph();
    const int kind = ParamHexRead();
    // Without a kind no note opens; the rest of the record reaches the text loop.
    if (kind == -1) return 0;
    const int high = ParamHexRead();
    const int low = ParamHexRead();
    if (!PushOpenGroup(kOpenNote, 0)) return CodeSkip();
    PushWriterFrame();
    w.line_spacing = 240;
    w.doc.writer_paragraph_flags &= ~(kParaFlushRight | kParaCentred | kParaIndentsChanged);
    w.attributes = 0;
    w.doc.writer_paragraph_pending = 1;
    if (kind == kFootnote || kind == kEndnote || w.output_level == 2) WritePlacement(kind);
    WriteNumber(kind, (high < 0 ? 0 : high & 0xFF) * 256 + (low < 0 ? 0 : low & 0xFF));
    CodeSkip();
    ++w.doc.line_width;
    ParagraphLookAhead(1);
    return WriteNoteOpening(kind == kEndnote);
}

int NoteOpenPlain(int, int) {
    CodeSkip();
    if (!PushOpenGroup(kOpenNote, 0)) return 0;
    PushWriterFrame();
    return WriteNoteOpening(false);
}

int NoteClose(int, int) {
    CodeSkip();
    // An end without its note closes nothing; one with groups opened inside its note and
    // left open closes them first.
    if (TakeOverflowCloser() || !HasOpenGroup(kOpenNote)) return 0;
    CloseOpenGroupsAbove(kOpenNote);
    CloseNote();
    return 0;
}

void CloseTopNote() {
    if (TopOpenGroup() == kOpenNote) CloseNote();
}

}  // namespace pvx
