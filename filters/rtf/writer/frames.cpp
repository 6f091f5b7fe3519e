// Positioned frames: "{\pard \posx... ...}" groups around the frame's paragraphs. A frame
// that begins inside a line is held, as its bytes, and converted after the paragraph end.
#include "writer/frames.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/marked_text.h"
#include "writer/open_groups.h"
#include "writer/paragraph_props.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_frame.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int32_t kHeldQueueSize = 8192;
constexpr int kEquationFrame = 1;
constexpr int kTableIgnoredFrame = 2;
// A frame replayed at the document end may hold another; each round converts less.
constexpr int kMaxReplayRounds = 1000;

// Negative amounts become 0, so no width, position or border goes into the RTF below zero.
int NonNegative(int value) {
    return value < 0 ? 0 : value;
}

RtfFrameValues ReadFrameValues() {
    RtfFrameValues f;
    ParamReader p;
    f.kind = p.Hex();
    f.anchor = p.Dec();
    f.vertical_align = p.Dec();
    f.horizontal_align = p.Dec();
    f.horizontal_ref = p.Dec();
    f.wrap = p.Dec();
    f.width = NonNegative(p.Dec());
    f.height = NonNegative(p.Dec());
    f.x = NonNegative(p.Dec());
    f.y = NonNegative(p.Dec());
    // The record may go on after these values with amounts that widen the borders. The sum is made
    // in 64 bits and then limited, so a large width cannot overflow.
    for (int32_t& b : f.borders)
        b = NonNegative(p.Dec());
    f.border_kinds = NonNegative(p.Hex());
    f.shading = NonNegative(p.Dec());
    f.y_exact = NonNegative(p.Dec());
    if (p.Ended()) return f;
    // A caption (text) and a value, then four amounts added to the border widths.
    SkipRecordParam();
    SkipRecordParam();
    for (int32_t& b : f.borders) {
        int extra = p.Dec();
        if (extra > 0) b = ClampTwips(int64_t{b} + extra);
    }
    return f;
}

bool IgnoredInTable(const RtfFrameValues& f) {
    return f.kind == kTableIgnoredFrame && Writer().table.cell_count > 0;
}

// Copies the frame into the held queue: its record from the parameters on, up to and
// including the code of the next FrameEnd, whose rest is skipped and replaced by an RS.
bool HoldFrame() {
    RtfWriterState& w = Writer();
    RtfFrameState& fs = w.frame;
    // One queue serves all frames held before the next replay, each added behind the last. Without
    // a queue nothing has been read yet, so BeginFrame can still convert the frame in place.
    if (fs.held_queue == -1) fs.held_queue = QueueNew(kHeldQueueSize);
    if (fs.held_queue == -1) return false;
    const int q = fs.held_queue;
    // The start of the record has already been read from the input, so it is written anew: ESC, GS
    // and the three code letters. The copy then reads as a full FrameBegin record when it is
    // replayed.
    QueuePut(kEsc, q);
    QueuePut(kGs, q);
    for (int i = 0; i < 3; ++i)
        QueuePut(CodeLetter(codes::FrameBegin, i), q);
    // The last five bytes, oldest first: just enough for ESC, GS and three code letters. The end
    // code is thus found wherever it stands, and its bytes are in the queue by then.
    int window[5] = {};
    for (;;) {
        int byte = InByte();
        if (byte == -1) break;
        QueuePut(byte, q);
        std::copy(window + 1, window + 5, window);
        window[4] = byte;
        if (window[0] == kEsc && window[1] == kGs &&
            CodePack(window[2], window[3], window[4]) == codes::FrameEnd) {
            CodeSkip();
            QueuePut(kRs, q);
            break;
        }
    }
    w.frame_input_held = true;
    return true;
}

// Closes what one frame opened, the group and the saved state.
void UndoFrameStart(uint8_t entry) {
    // Only the bits set in entry are undone, so the same function serves a frame that got no group
    // or no saved state. The brace is written before the state is restored.
    RtfWriterState& w = Writer();
    if ((entry & kFrameGroup) != 0) OutRtfByte('}');
    if ((entry & kFrameEquation) != 0) w.attributes &= ~kAttrHidden;
    if ((entry & kFramePushed) != 0) PopWriterFrame();
}

void WriteBorderLine(int kind) {
    if (kind == 2) {
        WriteWord(kw::kBrdrdb);
    } else if (kind == 5 || kind == 6) {
        WriteWord(kw::kBrdrth);
    } else {
        WriteWord(kw::kBrdrs);
    }
}

}  // namespace

// A frame is either skipped (in a note), held for later (inside a line) or started here. When
// started, entry collects what was done, and the open-groups stack keeps it for EndFrame or
// CloseTopFrame to undo.
int BeginFrame(int, int) {
    RtfWriterState& w = Writer();
    RtfFrameState& fs = w.frame;
    if (w.in_note) return CodeSkip();
    const bool inside_line = w.doc.line_width > 0 || w.soft_breaks > 0;
    CloseMarkedText();
    // Once one frame is held, later ones are held too, even at a line start, so that frames keep
    // their order.
    if ((inside_line || w.frame_input_held) && HoldFrame()) return 0;

    // Deeper than the limit a frame is a plain paragraph: no state saved, no group.
    const bool kept = fs.open < kMaxFrameNesting;
    uint8_t entry = 0;
    if (kept) {
        PushWriterFrame();
        entry |= kFramePushed;
    }
    fs.last = ReadFrameValues();
    CodeSkip();
    const RtfFrameValues& f = fs.last;
    const bool was_in_frame = w.in_frame;
    // The look-ahead runs with in_frame set. The old value then comes back, because only a frame
    // that gets a group below puts the writer inside a frame.
    w.in_frame = true;
    ParagraphLookAhead(0);
    w.in_frame = was_in_frame;
    if (kept && !w.fields.data_row && !IgnoredInTable(f)) {
        // A waiting page break is ended with \par before the brace, so that this paragraph end
        // stays outside the frame.
        if (w.page_break_flag && w.output_level >= 1) {
            WriteWord(kw::kPar);
            w.page_break_flag = false;
        }
        OutRtfByte('{');
        entry |= kFrameGroup;
        if (f.kind == kEquationFrame) {
            // The mark \* lets a reader that does not know the next word skip the group.
            OutRtfString("\\*");
            WriteWord(kw::kWpeqn);
            entry |= kFrameEquation;
        }
        WriteWord(kw::kPard);
        if (w.table.cell_count > 0 && !w.in_table_note) WriteWord(kw::kIntbl);
        w.in_frame = true;
        WriteFrameProps(0);
        if (f.kind == kEquationFrame) {
            w.attributes |= kAttrHidden;
            WriteWord(kw::kV);
        }
        // This makes EndFrame write \par even when no text came, so an empty frame still has a
        // paragraph to carry its properties.
        w.frame_paragraph = true;
    }
    if (PushOpenGroup(kOpenFrame, entry)) {
        // The count goes up only when the entry was stored, as both ways of closing a frame take
        // one entry and lower the count by one.
        ++fs.open;
    } else {
        // No room to remember the frame: what it began is undone at once.
        UndoFrameStart(entry);
    }
    return 0;
}

int WriteFrameProps(int) {
    RtfWriterState& w = Writer();
    const RtfFrameValues& f = w.frame.last;
    // These cases write the exact x. In the others the alignment chooses left, right or centre,
    // and x is used only for an alignment outside 0 to 3.
    if ((f.anchor == 1 && f.horizontal_ref == 2) ||
        (f.anchor == 0 && f.horizontal_ref == 2 && f.horizontal_align == 0)) {
        WriteKeyword(kw::kPosx, f.x);
    } else {
        switch (f.horizontal_align) {
            case 0:
            case 3:
                WriteWord(kw::kPosxl);
                break;
            case 1:
                WriteWord(kw::kPosxr);
                break;
            case 2:
                WriteWord(kw::kPosxc);
                break;
            default:
                WriteKeyword(kw::kPosx, f.x);
                break;
        }
    }
    if (f.anchor == 1) {
        switch (f.vertical_align) {
            case 0:
            case 1:
                WriteWord(kw::kPosyt);
                break;
            case 2:
                WriteWord(kw::kPosyc);
                break;
            case 3:
                WriteWord(kw::kPosyb);
                break;
            default:
                WriteKeyword(kw::kPosy, f.y);
                break;
        }
    } else {
        // An exact y wins over the plain one, which counts only with alignment 4. When neither is
        // above zero, no vertical position is written.
        if (f.y_exact > 0) {
            WriteKeyword(kw::kPosy, f.y_exact);
        } else if (f.vertical_align == 4 && f.y > 0) {
            WriteKeyword(kw::kPosy, f.y);
        }
        if (f.anchor == 2) WriteWord(kw::kPosyil);
    }
    if (f.anchor == 1 && f.horizontal_ref == 1) {
        WriteWord(kw::kPhcol);
    } else if (f.anchor == 1 && f.horizontal_ref == 2) {
        WriteWord(kw::kPhpg);
    } else {
        WriteWord(kw::kPhmrg);
    }
    WriteWord(f.anchor == 1 && f.vertical_align == 4 ? kw::kPvpg : kw::kPvmrg);
    // A height of 0 is left out, which in RTF leaves the height to the frame's text.
    if (f.height != 0) WriteKeywordNegative(kw::kAbsh, f.height);
    WriteKeyword(kw::kAbsw, f.width);
    // The text distance is the mean of the four border widths: 180, 180, 120 and 120 give 150. The
    // 64-bit sum cannot overflow.
    int64_t borders = 0;
    for (int32_t b : f.borders)
        borders += b;
    w.frame_text_distance = ClampTwips(borders / 4);
    WriteKeyword(kw::kDxfrtext, w.frame_text_distance);
    if (f.wrap == 0) WriteWord(kw::kNowrap);
    static constexpr int kSides[] = {kw::kBrdrt, kw::kBrdrl, kw::kBrdrb, kw::kBrdrr};
    for (int side = 0; side < 4; ++side) {
        // Each side has four bits, from the top side in the highest to the right side in the
        // lowest. For 0x1205 the top is single, the left double, the bottom has no line and the
        // right is thick.
        const int kind = (f.border_kinds >> (12 - 4 * side)) & 0x0F;
        if (kind == 0) continue;
        WriteWord(kSides[side]);
        WriteBorderLine(kind);
    }
    return 0;
}

int EndFrame(int, int) {
    RtfWriterState& w = Writer();
    RtfFrameState& fs = w.frame;
    w.in_frame = false;
    CodeSkip();
    // An end without its frame on top closes nothing.
    if (TakeOverflowCloser() || TopOpenGroup() != kOpenFrame) return 0;
    const uint8_t entry = PopOpenGroup();
    --fs.open;
    // A frame that wrote no group needs no \par and no new paragraph properties, so only its saved
    // state is undone.
    if (w.in_note || w.fields.data_row || IgnoredInTable(fs.last) || (entry & kFrameGroup) == 0) {
        UndoFrameStart(entry);
        return 0;
    }
    bool paragraph_ended = false;
    if (w.doc.line_width > 0 || w.soft_breaks > 0 || w.frame_paragraph) {
        WriteWord(kw::kPar);
        w.space_before = 0;
        w.doc.space_after = 0;
        paragraph_ended = true;
    }
    // The brace closes first, so the properties that follow belong to the paragraph after the
    // frame. The saved state stays on its stack until they are written.
    UndoFrameStart(entry & ~kFramePushed);
    WriteParagraphProps(0);
    w.soft_breaks = 0;
    w.doc.line_width = 0;
    if ((entry & kFramePushed) != 0) PopWriterFrame();
    if (paragraph_ended) ParagraphLookAhead(0);
    w.doc.writer_paragraph_pending = 1;
    return 0;
}

int ReplayFrameInput() {
    RtfWriterState& w = Writer();
    RtfFrameState& fs = w.frame;
    if (fs.held_queue == -1 || !w.frame_input_held) return 0;
    // Bytes leave the queue newest first, and the input returns the last unread byte first, so the
    // two reversals cancel: held a, b, c is read again as a, b, c.
    for (int byte = QueuePop(fs.held_queue); byte != -1; byte = QueuePop(fs.held_queue))
        UnreadByte(byte);
    QueueFree(fs.held_queue);
    fs.held_queue = -1;
    // The flag must be down before the frames are read again, or BeginFrame would hold each of
    // them once more.
    w.frame_input_held = false;
    ParagraphLookAhead(0);
    return 0;
}

void ReplayHeldFramesAtDocumentEnd() {
    // Converting a held frame can hold another that begins inside its line, which sets the flag
    // and calls for a further round. ParagraphEnd is called here without a record of its own, so
    // an RS is put on the input first.
    for (int round = 0; round < kMaxReplayRounds && Writer().frame_input_held; ++round) {
        UnreadByte(kRs);
        ParagraphEnd(kw::kPar, codes::HardReturn);
        ReplayFrameInput();
        RtfTextLoop();
    }
    FreeHeldFrameQueue();
}

// Unlike EndFrame this reads no record and writes no \par. It does nothing when another kind of
// group is on top.
void CloseTopFrame() {
    RtfWriterState& w = Writer();
    if (TopOpenGroup() != kOpenFrame) return;
    --w.frame.open;
    UndoFrameStart(PopOpenGroup());
    w.in_frame = false;
}

void FreeHeldFrameQueue() {
    RtfWriterState& w = Writer();
    if (w.frame.held_queue != -1) QueueFree(w.frame.held_queue);
    w.frame.held_queue = -1;
    w.frame_input_held = false;
}

}  // namespace pvx
