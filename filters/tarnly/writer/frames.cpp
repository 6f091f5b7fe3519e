// Positioned frames: FrameBegin diverts the frame's text into queues of its own, FrameEnd
// writes the frame's "[frm]" section with that text and the anchor tag that places it.
#include <cstdint>

#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/headers.h"
#include "writer/layouts.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/section_lines.h"

namespace pvx::tarnly::writer {

namespace {

constexpr char kFrameKeptInText[] =
    "a frame was kept in the text around it: frames nest no deeper here";
constexpr char kTooManyFrames[] =
    "frames beyond the 100 a document holds were kept in the text around them";
constexpr int32_t kDefaultFrameWidth = 1440;
constexpr char kOpenAtEnd[] =
    "the intermediate file ends inside a frame or table; it was closed there";

bool AnchoredInText(int32_t anchor) {
    return anchor == 0 || anchor == 2;
}

// The frame's text, closed, into the frame queue behind its "[frm]" section.
void WriteFrameText(TarnlyWriter& w) {
    {
        Lines lines(w, w.frame_queue);
        lines.At(1).Text("[txt]");
    }
    // The open paragraph is flushed first so that the frame's last text is in the body queue when
    // that queue is moved.
    FlushParagraph(w, false, false);
    QueueMove(w.text.body, w.frame_queue);
    QueueText("\r\n>\r\n", w.frame_queue);
}

}  // namespace

bool InTable(const TarnlyWriter& w) {
    return w.fw.context == Context::TableInBody || w.fw.context == Context::TableInFrame ||
           w.fw.context == Context::TableInFrameAnchored;
}

bool DivertFrame(TarnlyWriter& w) {
    TextQueues fresh;
    // Both checks come before any change, so on false the writer is as it was and the caller can
    // keep the text in place.
    if (!DiversionRoom(w) || !NewTextQueues(fresh)) return false;
    DivertTo(w, fresh);
    w.para_saved.push_back(w.para);
    w.para = ParagraphMarks{};
    w.fw.diverted = true;
    return true;
}

// Undoes DivertFrame, and does nothing if no frame is diverted. The frame's queues are freed with
// whatever they still hold, so text that is to be kept must have been moved out before.
void EndFrameDiversion(TarnlyWriter& w) {
    if (!w.fw.diverted) return;
    TextQueues collected = EndDiversion(w);
    FreeTextQueues(collected);
    if (!w.para_saved.empty()) {
        w.para = w.para_saved.back();
        w.para_saved.pop_back();
    }
    w.fw.diverted = false;
}

// Call only after PopFormat and EndFrameDiversion: the tag goes into the current paragraph queue,
// which must be that of the surrounding text, and the mark set in w.state would be lost when the
// saved state replaces it.
void WriteAnchorTag(TarnlyWriter& w) {
    if (w.layout_change_pending && w.body_text_seen)
        StartLayout(w, true);
    else if (w.page_break_pending)
        WritePageBreak(w);
    QueueText("<:A" + ShortDecimal(w.fw.anchor_count) + ">", w.text.paragraph);
    ++w.fw.anchor_count;
    w.state.text_in_paragraph = true;
}

// A frame inside a table is only flagged, and one that cannot be opened is only counted in
// skipped; in both cases its text stays where it is. Otherwise the text is diverted and the format
// saved, which HandleFrameEnd must undo.
int HandleFrameBegin(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (InTable(w)) {
        fw.in_table = true;
        CodeSkip();
        return w.handler_status;
    }
    if (fw.context != Context::Body || w.kept_tables > 0 || fw.text_frames >= kMostTextFrames) {
        // The count lets HandleFrameEnd pair the end of this frame with its begin, rather than
        // close the frame around it.
        ++fw.skipped;
        Warn(kExitWarningPartial,
             fw.text_frames >= kMostTextFrames ? kTooManyFrames : kFrameKeptInText);
        CodeSkip();
        return w.handler_status;
    }
    // A waiting layout change or page break is written before the diversion, while the queues are
    // still those of the surrounding text; later it would land inside the frame.
    if (w.layout_change_pending && w.body_text_seen)
        StartLayout(w, true);
    else if (w.page_break_pending)
        WritePageBreak(w);
    // The text before the frame belongs to the paragraph around it.
    if (!DivertFrame(w)) {
        ++fw.skipped;
        CodeSkip();
        return w.handler_status;
    }
    ++fw.text_frames;
    const int status = w.handler_status;
    FrameRecord f;
    f.kind = ParamHex(w);
    f.anchor = ParamDec(w);
    f.horizontal_kind = ParamDec(w);
    f.vertical_kind = ParamDec(w);
    f.wrap = ParamDec(w);
    f.flow = ParamDec(w);
    f.width = ParamDec(w);
    f.height = ParamDec(w);
    // A width or height of 0 is settled at the frame's end, when the extent of its text is known.
    fw.needs_size = f.width == 0 || f.height == 0;
    fw.height_so_far = 0;
    f.left = ParamDec(w);
    f.top = ParamDec(w);
    for (int32_t& b : f.borders)
        b = ParamDec(w);
    f.border_kinds = ParamHex(w);
    f.extra1 = ParamDec(w);
    f.extra2 = ParamDec(w);
    w.handler_status = status;  // values the record leaves out read as 0
    fw.frame = f;
    fw.context = Context::FrameOpened;
    fw.texts_base = w.open_texts.size();
    PushFormat(w);
    ResetFormat(w);
    CodeSkip();
    return w.handler_status;
}

int HandleFrameEnd(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    CodeSkip();
    // Ends are matched in the same order in which HandleFrameBegin sorts its cases: table first,
    // then skipped frames, then the open one.
    if (fw.in_table) {
        fw.in_table = false;
        return w.handler_status;
    }
    if (fw.skipped > 0) {
        --fw.skipped;
        return w.handler_status;
    }
    switch (fw.context) {
        case Context::FrameOpened:
        case Context::FrameFilling:
        case Context::PictureInFrame:
        case Context::PictureInBody:
            CloseTextsBegunHere(w);
            break;
        default:
            break;
    }
    switch (fw.context) {
        case Context::FrameOpened:
        case Context::FrameFilling: {
            FrameRecord& f = fw.frame;
            // One line that never wrapped counts as nothing written: the frame keeps a size of
            // its own rather than the text's.
            const bool nothing_written = fw.height_so_far == 0;
            // Only the sides given as 0 are filled in. With text 2000 high the height becomes
            // 2720; with nothing counted as written it is two lines.
            if (fw.needs_size) {
                if (f.width == 0)
                    f.width =
                        nothing_written ? kDefaultFrameWidth : static_cast<int32_t>(w.text_width);
                if (f.height == 0)
                    f.height = static_cast<int32_t>(nothing_written ? 2 * LineHeight(w)
                                                                    : fw.height_so_far + 720);
            }
            // The context changes before the section is written, because the section's flags and
            // its anchor line depend on it.
            if (AnchoredInText(f.anchor)) fw.context = Context::FrameAnchored;
            WriteFrameSection(w);
            WriteFrameText(w);
            // The format and the queues of the surrounding text come back before the anchor tag is
            // written, and the context returns to Body last, since the test for the tag still
            // needs it.
            PopFormat(w);
            EndFrameDiversion(w);
            if (fw.context == Context::FrameAnchored) WriteAnchorTag(w);
            fw.context = Context::Body;
            fw.texts_base = 0;
            break;
        }
        case Context::PictureInFrame:
        case Context::PictureInBody: {
            // No section is written for a picture's frame here, and what its queues still hold is
            // dropped with them; only a picture in the body gets an anchor tag.
            const bool anchor = fw.context == Context::PictureInBody;
            PopFormat(w);
            EndFrameDiversion(w);
            if (anchor) WriteAnchorTag(w);
            fw.context = Context::Body;
            fw.texts_base = 0;
            break;
        }
        default:
            break;
    }
    fw.needs_size = false;
    return w.handler_status;
}

void CloseOpenFrames(TarnlyWriter& w) {
    FrameWriting& fw = w.fw;
    if (fw.context == Context::Body && !fw.table_open && fw.skipped == 0) return;
    Warn(kExitWarningDamaged, kOpenAtEnd);
    w.kept_tables = 0;
    // The end of the input: the handlers' skips read nothing more. Each round closes one
    // table or frame, tables inside others one level at a time.
    const int rounds = 4 + 2 * kMostNestedTables;
    // The fixed number of rounds makes the loop end even if a handler leaves its table or frame
    // open.
    for (int round = 0; round < rounds && (fw.table_open || fw.context != Context::Body); ++round) {
        if (fw.table_open) {
            HandleColumnsEnd(w);
        } else if (InTable(w)) {
            // A table defined and never begun: its text goes on around it.
            EndUnbegunTable(w);
        } else if (fw.context != Context::Body) {
            HandleFrameEnd(w);
        }
    }
    fw.skipped = 0;
    fw.in_table = false;
}

}  // namespace pvx::tarnly::writer
