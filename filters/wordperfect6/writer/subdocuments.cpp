// Headers, footers, footnotes and endnotes: their text is diverted into a queue and becomes a
// sub-document packet that the header/footer or note function names.
#include "writer/subdocuments.h"

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/output_blocks.h"
#include "writer/fonts.h"
#include "writer/handlers.h"
#include "writer/output.h"
#include "writer/packets.h"
#include "writer/prefix.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

constexpr int32_t kSubdocumentQueue = 1024;
constexpr char kBadNesting[] =
    "a header, footer, note, comment or style was ended twice or never ended";
constexpr int kHeaderSelection = 4;  // header A on every page
constexpr int kFooterSelection = 6;  // footer A on every page

// The header/footer group's subgroup and occurrence of a selection.
void HeaderFooterSubgroup(int selection, int* subgroup, int* occurrence) {
    // The low two bits of the selection become the subgroup and the rest picks the occurrence.
    // Selection 6 splits into 2 and 4, giving subgroup 2 and occurrence 3; selection 9 splits into
    // 1 and 8, giving subgroup 1 and occurrence 1.
    const int low = selection & 3;
    switch (selection & ~3) {
        case 0:
            *subgroup = low;
            *occurrence = 0;
            break;
        case 4:
            *subgroup = low;
            *occurrence = 3;
            break;
        case 8:
            *subgroup = low;
            *occurrence = 1;
            break;
        case 16:
            *subgroup = low;
            *occurrence = 2;
            break;
        default:
            // Not a selection the format has: every page.
            *subgroup = low;
            *occurrence = 3;
            break;
    }
}

void Superscript(bool on) {
    const int f = on ? 0xF2 : 0xF3;
    OutByte(f);
    OutByte(5);
    OutByte(f);
}

// Opens the prefix that WriteStyleClosing ends; each caller puts what belongs to the style between
// the two and the part's own text after them. The index is a packet's index, which for notes
// StartPackets took when it added the style packets.
void WriteStyleOpening(int style_index) {
    Bytes open;
    open.U8(1).U16(style_index).U16(3).U8(0xFF).U8(0xFF).U8(0xFF);
    WriteFunction(0xDD, 0x0A, 0x83, open);
}

void WriteStyleClosing() {
    Bytes close;
    close.U16(0);
    WriteFunction(0xDD, 0x0B, 0x03, close);
}

// Saves the state before anything is changed, so that EndHeaderFooter can put the body's
// formatting back. The line counter is then zeroed and its counting flag set in the working copy,
// and the restore takes the flag away again.
void BeginHeaderFooter(bool footer) {
    Run& w = W();
    SaveWriterState();
    int32_t v[8];
    // All eight fields are read in stream order, although only 2, 3, 6 and 7 are used.
    for (int32_t& value : v)
        value = ReadDec();
    SkipToCodeEnd();
    int32_t t1 = v[6];
    int32_t t2 = v[7];
    // -1 in field 6 or 7 means that no such value was given; field 2 or 3, scaled with 144, then
    // takes its place.
    if (t1 == -1) t1 = Scaled(v[2], 144);
    if (t2 == -1) t2 = Scaled(v[3], 144);
    FormatState& s = w.state;
    if (footer) {
        s.footer_lines = 0;
        s.counting_footer_lines = 1;
    } else {
        s.header_lines = 0;
        s.counting_header_lines = 1;
    }
    if (!OpenDiversion(DiversionKind::HeaderFooter)) {
        // The text stays in the body; its end finds nothing open.
        RestoreWriterState();
        return;
    }
    // Kept for ClosePart, which has no end code to read a selection from. An end code in the
    // stream brings its own.
    w.diversions.back().selection = footer ? kFooterSelection : kHeaderSelection;
    WriteStyleOpening(w.header_footer_style);
    ++w.header_footer_uses;
    if (t1 >= 0 && t2 > 0 && t2 > t1) {
        // Both margins are written, a left margin of 0 too.
        s.left_margin = -1;
        s.right_margin = -1;
        WriteMarginFunctions(t1, t2);
    }
    // One complete function of 11 bytes: its length stands as 0B 00 after the subgroup and again
    // before the closing D3, so a byte added here means changing both.
    for (int b : {0xD3, 0x05, 0x0B, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0B, 0x00, 0xD3})
        OutByte(b);
    s.justification = 0;
    WriteStyleClosing();
    if (s.current_font >= 0 && static_cast<size_t>(s.current_font) < w.fonts.size()) {
        const FontNode node = w.fonts[static_cast<size_t>(s.current_font)];
        WriteFontChange(node);
    }
}

// FootnoteBegin gives the kind and then the number as two hex fields; the other begin code gives
// only a decimal number and counts as a footnote.
void BeginNote(int code) {
    Run& w = W();
    if (code == c::FootnoteBegin) {
        const int kind = ReadHex();
        // Kinds 0 and 1 become 0, kinds 2 and 3 become 2; another value leaves the kind of the
        // note before.
        if (kind == 0 || kind == 1) w.note_kind = 0;
        if (kind == 2 || kind == 3) w.note_kind = 2;
        const int high = ReadHex();
        const int low = ReadHex();
        // The number is a signed 16-bit value: 01 and 02 give 258, FF and FF give -1.
        w.note_number = static_cast<int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
    } else {
        w.note_kind = 0;
        w.note_number = ReadDec();
    }
    CodeSkip();
    // Nothing has been saved yet, so a plain return is enough. The text then goes to the current
    // output block, and the note's end code finds no open note and only warns.
    if (!OpenDiversion(DiversionKind::Note, w.note_kind)) return;
    const bool endnote = w.note_kind != 0;
    if (endnote) {
        ++w.endnote_uses;
    } else {
        ++w.footnote_uses;
    }
    WriteStyleOpening(endnote ? w.endnote_style : w.footnote_style);
    WriteNoteNumber(endnote ? c::ParagraphNumberEnd : c::FootnoteBegin, w.note_number, true);
    WriteStyleClosing();
    // Saved only once the diversion is open, which pairs it with the restore in EndNote.
    SaveWriterState();
    w.state.justification = 0;
}

// Closes the part that diversion i stands for, as its end code would.
void ClosePart(const Diversion& d) {
    switch (d.kind) {
        case DiversionKind::HeaderFooter:
            EndHeaderFooter(d.selection);
            break;
        case DiversionKind::Note:
            EndNote();
            break;
        case DiversionKind::Comment:
            EndComment();
            break;
        case DiversionKind::StyleStart:
        case DiversionKind::StyleEnd:
            EndStyleDefinition();
            break;
    }
}

// Removes the innermost wrapper of the code from the open wrappers, ending the deleted-text
// wrappers opened inside it.
void DropWrapper(int code) {
    Run& w = W();
    for (size_t i = w.context.size(); i-- > 0;) {
        if (w.context[i] != code) continue;
        // With HiddenText below DeletedText, dropping HiddenText first pops DeletedText and writes
        // its F3 0D F3. Other inner wrappers go without output, and a code that is not on the
        // stack changes nothing.
        while (w.context.size() > i + 1) {
            const int inner = w.context.back();
            w.context.pop_back();
            if (inner == c::DeletedText) {
                OutByte(0xF3);
                OutByte(13);
                OutByte(0xF3);
            }
        }
        w.context.pop_back();
        return;
    }
}

}  // namespace

void NoteBadNesting() {
    NoteWarning(kExitWarningDamaged, kBadNesting);
}

bool OpenDiversion(DiversionKind kind, int note_kind) {
    Run& w = W();
    const int q = QueueCreate(kSubdocumentQueue);
    if (q < 0) return false;
    if (PushOutputBlock(q) != 0) {
        QueueFree(q);
        return false;
    }
    Diversion d;
    d.kind = kind;
    d.queue = q;
    // Taken after the push, so it is the depth of the diversion's own block; a frame with a
    // greater depth was opened inside it.
    d.depth = OutputBlockDepth();
    d.note_kind = note_kind;
    w.diversions.push_back(d);
    return true;
}

int FindDiversion(DiversionKind kind) {
    const Run& w = W();
    for (size_t i = w.diversions.size(); i-- > 0;)
        if (w.diversions[i].kind == kind) return static_cast<int>(i);
    return -1;
}

// The index must be a valid one, so callers test the result of FindDiversion first.
int EndDiversion(int i, int32_t* count, bool keep_wrapper) {
    Run& w = W();
    while (static_cast<int>(w.diversions.size()) > i + 1) {
        NoteBadNesting();
        CloseInnermostDiversion();
    }
    // A frame opened inside the part and never ended is ended first.
    if (w.frame_open && w.frame_depth > w.diversions.back().depth) EndOpenFrames();
    // Copied because the pop destroys the entry. The entry is gone even when the block cannot be
    // popped, so the same part is not ended a second time.
    const Diversion d = w.diversions.back();
    w.diversions.pop_back();
    *count = 0;
    if (PopOutputBlock(d.queue, count) != 0) {
        // Another diversion stands on top: the queue stays where it is (the run frees it at
        // its end) and the part is left empty.
        NoteBadNesting();
        return -1;
    }
    if (keep_wrapper) return d.queue;
    if (d.kind == DiversionKind::Comment) DropWrapper(c::HiddenText);
    if (d.kind == DiversionKind::StyleEnd || d.kind == DiversionKind::StyleStart)
        DropWrapper(c::NamedFormatDefinition);
    return d.queue;
}

void CloseDiversionsDeeperThan(int depth) {
    Run& w = W();
    // With diversions at depths 2, 3 and 4, a depth of 2 closes 4 and then 3, and leaves 2 open.
    while (!w.diversions.empty() && w.diversions.back().depth > depth) {
        NoteBadNesting();
        CloseInnermostDiversion();
    }
}

void CloseInnermostDiversion() {
    const Run& w = W();
    if (w.diversions.empty()) return;
    ClosePart(w.diversions.back());
}

// Works from the inside out: a frame above the top diversion, then deleted text on top of the
// wrapper stack, then the diversion itself, starting over after each. The loop counts on every
// step removing what it closed.
void CloseOpenParts() {
    Run& w = W();
    bool closed = false;
    for (;;) {
        const int top = w.diversions.empty() ? 0 : w.diversions.back().depth;
        if (w.frame_open && w.frame_depth > top) {
            EndOpenFrames();
            continue;
        }
        if (!w.context.empty() && w.context.back() == c::DeletedText) {
            w.context.pop_back();
            OutByte(0xF3);
            OutByte(13);
            OutByte(0xF3);
            closed = true;
            continue;
        }
        if (!w.diversions.empty()) {
            CloseInnermostDiversion();
            closed = true;
            continue;
        }
        break;
    }
    // Wrappers still on the stack are dropped without output. A frame outside the diversions is
    // ended after that, and a frame alone raises no warning here.
    w.context.clear();
    EndOpenFrames();
    if (closed) NoteBadNesting();
}

void EndHeaderFooter(int selection) {
    Run& w = W();
    const int i = FindDiversion(DiversionKind::HeaderFooter);
    if (i < 0) {
        NoteBadNesting();
        return;
    }
    int32_t count = 0;
    const int queue = EndDiversion(i, &count);
    int subgroup = 0;
    int occurrence = 3;
    HeaderFooterSubgroup(selection, &subgroup, &occurrence);
    Bytes b;
    // The function names the index that the next packet will get, so no other packet may be added
    // between here and AddSubdocumentPacket.
    b.U8(1).U16(NextPacketIndex()).U16(1).U8(occurrence);
    WriteFunction(0xD6, subgroup, 0x80, b);
    AddSubdocumentPacket(queue);
    if (queue >= 0) QueueFree(queue);
    FormatState& s = w.state;
    // A part without a counted line still counts as one line.
    if (s.counting_header_lines != 0 && s.header_lines == 0) s.header_lines = 1;
    if (s.counting_footer_lines != 0 && s.footer_lines == 0) s.footer_lines = 1;
    // The restore brings back the counters from before the part as well, so the new counts are
    // carried across it: a header that counted 3 lines leaves 3 in the body's state.
    const int32_t header_lines = s.header_lines;
    const int32_t footer_lines = s.footer_lines;
    RestoreWriterState();
    w.state.header_lines = header_lines;
    w.state.footer_lines = footer_lines;
}

void EndNote() {
    Run& w = W();
    const int i = FindDiversion(DiversionKind::Note);
    if (i < 0) {
        NoteBadNesting();
        return;
    }
    // Read from the diversion before it is popped; the run's note_kind may belong to a later note
    // by now.
    const int kind = w.diversions[static_cast<size_t>(i)].note_kind;
    int32_t count = 0;
    const int queue = EndDiversion(i, &count);
    Bytes b;
    b.U8(1).U16(NextPacketIndex());
    for (int k = 0; k < 7; ++k)
        b.U8(0);
    WriteFunction(0xD7, kind, 0x83, b);
    Bytes end;
    end.U16(0);
    // The closing function is the next subgroup: kind 0 uses 0 and 1, kind 2 uses 2 and 3.
    WriteFunction(0xD7, kind + 1, 3, end);
    AddSubdocumentPacket(queue);
    if (queue >= 0) QueueFree(queue);
    RestoreWriterState();
}

void HandleHeaderFooter(int code) {
    switch (code) {
        case c::HeaderBegin:
        case c::FooterBegin:
            BeginHeaderFooter(code == c::FooterBegin);
            return;
        case c::HeaderFooterEnd: {
            // Four fields precede the end of the code and only the second, the selection, is used.
            ReadDec();
            const int selection = ReadHex();
            ReadDec();
            ReadDec();
            SkipToCodeEnd();
            EndHeaderFooter(selection);
            return;
        }
        case c::HeaderFooterDiscontinue: {
            const int selection = ReadHex();
            SkipToCodeEnd();
            int subgroup = 0;
            // These selections are numbered differently from those of the end code: 2 gives
            // subgroup 1, 16 gives 2, 1 gives 3, and the rest give 0.
            if (selection == 2) subgroup = 1;
            if (selection == 16) subgroup = 2;
            if (selection == 1) subgroup = 3;
            Bytes b;
            b.U8(1).U8(0).U8(0).U8(1).U8(0).U8(0);
            WriteFunction(0xD6, subgroup, 0, b);
            return;
        }
        default:
            CodeSkip();
            return;
    }
}

void HandleNoteCode(int code) {
    if (code == c::FootnoteBegin || code == c::FootnoteBeginAlt) {
        BeginNote(code);
        return;
    }
    // Every code that is not one of the two begins is taken as the end of a note.
    SkipToCodeEnd();
    EndNote();
}

// Puts the digits between a pair of functions, all in superscript: footnote 12 becomes DA/0E, the
// characters 1 and 2, then DA/0F. A selector other than the two known ones writes nothing.
void WriteNoteNumber(int selector, int32_t number, bool with_number) {
    int first = 0;
    if (selector == c::FootnoteBegin) first = 0x0E;
    if (selector == c::ParagraphNumberEnd) first = 0x10;
    if (first == 0) return;
    Superscript(true);
    Bytes b;
    b.U8(1).U8(0).U8(0);
    WriteFunction(0xDA, first, 0x03, b);
    if (with_number) {
        const std::string digits = std::to_string(number);
        // A minus sign goes out as 0x84, the byte PutTextByte also uses for a hyphen.
        for (char d : digits)
            OutByte(d == '-' ? 0x84 : d);
    }
    WriteFunction(0xDA, first + 1, 0x03, b);
    Superscript(false);
}

}  // namespace pvx::wp6::writer
