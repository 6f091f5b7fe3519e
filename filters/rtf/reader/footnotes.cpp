/*
 * Turns a note group into a bracketed note inside the running output. StartFootnote flushes the
 * main text's state, writes the opening record, opens a sub-document and stores the main text's
 * requested and written values in it; EndFootnote closes whatever the note left open and puts
 * those values back. The other handlers set what a later note uses: its kind, its number or a
 * reference mark.
 */
#include "reader/footnotes.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/attribute_flush.h"
#include "reader/frames.h"
#include "reader/look_ahead.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/skip_group.h"
#include "reader/styles.h"
#include "reader/sub_documents.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Note numbers travel as two bytes.
constexpr int32_t kLargestNoteNumber = 0xFFFF;

// The counter stops at 65535, so a note after that one gets 65535 again and the number still fits
// two bytes.
int32_t TakeNumber(int32_t& counter) {
    int32_t n = counter;
    counter = n >= kLargestNoteNumber ? kLargestNoteNumber : n + 1;
    return n;
}

}  // namespace

int StartFootnote(RtfReader& r, int, int) {
    if (!SubDocumentRoom(r)) {
        SkipGroupContent();
        return 0;
    }
    CharacterState& c = r.chars;
    SubDocumentState& sub = r.sub;
    int32_t requested = c.requested;
    int32_t written_font = r.doc.written_font;
    int32_t mapped_font = c.mapped_font;
    FlushAttributesOn(r);
    CloseWrappersAtBoundary(r);
    // Read only after the two calls above, unlike the three values before them, so that it holds
    // what the output has in force where the note begins.
    int32_t written = c.written;
    c.requested = 0;
    c.written = 0;
    int kind = ControlWordAhead("ftnalt") ? 2 : sub.note_kind_default;
    int32_t number = TakeNumber(kind == 2 ? sub.endnote_number : sub.footnote_number);
    CodeBegin(codes::FootnoteBegin);
    // Note 300 goes out as the bytes 1 and 44.
    for (int v : {kind, (number >> 8) & 0xFF, number & 0xFF, 0, 2, 0, 2, 1, 255})
        ParamHexByteUs(v);
    ParamDecWord(r.doc.left_margin_column);
    ParamDecWord(r.doc.right_edge_column);
    ParamHexByteUs(141);
    CodeEnd();
    if (sub.reference_mark) {
        FlushIfPending(r);
        CodeBare(codes::FootnoteReferenceMark);
        sub.reference_mark = false;
    }
    SkipRtfDelimiter();
    // The note's own brace is already counted, so the depth outside the group is one less.
    SubDocument& s = OpenSubDocument(r, SubDocumentKind::kFootnote, r.doc.group_depth - 1);
    r.table.cell_note = s.table.state.in_table;
    s.requested = requested;
    s.written = written;
    s.written_font = written_font;
    s.mapped_font = mapped_font;
    r.doc.paragraph_flags = 0;
    return 0;
}

int EndFootnote(RtfReader& r) {
    CharacterState& c = r.chars;
    FlushAttributesOff(r);
    CloseWrappersAtBoundary(r);
    if (r.frame.open) EndFrame(r);
    if (r.table.in_table) LeaveTable(r);
    EndAlignment(r);
    if (StyleInForce(r)) {
        EndStyle(r);
        r.styles.in_force = -1;
    }
    CodeBare(codes::FootnoteEnd);
    ClearPending(r, pending::kIndents);
    // The main text's values are taken from the note's entry before CloseSubDocument ends that
    // entry.
    const SubDocument& s = r.sub.open.back();
    c.requested = s.requested;
    c.written = s.written;
    r.doc.written_font = s.written_font;
    c.mapped_font = s.mapped_font;
    CloseSubDocument(r);
    r.doc.paragraph_flags = 0;
    return 1;
}

int SetReferenceMark(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    r.sub.reference_mark = true;
    return 0;
}

int SetFootnoteStart(RtfReader& r, int, int) {
    int32_t n = ReadRtfNumber();
    SkipRtfDelimiter();
    // A negative number leaves the counter as it is; 70000 becomes 65535.
    if (n >= 0) r.sub.footnote_number = std::min(n, kLargestNoteNumber);
    return 0;
}

int SetNoteKind(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    // \enddoc, like \endnotes, puts the notes at the end; the RTF writer states endnotes so.
    r.sub.note_kind_default = id == kw::kEndnotes || id == kw::kEnddoc ? 2 : 0;
    return 0;
}

}  // namespace pvx::rtf
