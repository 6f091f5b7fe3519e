// Headers and footers: written in place as "{\header ...}" groups and their kin, with the
// occupancy of the section's left and right pages kept, so that a section never gets two
// groups of one kind and facing pages get both sides.
#include "writer/headers_footers.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"
#include "writer/handlers.h"
#include "writer/header_footer_scan.h"
#include "writer/lookahead.h"
#include "writer/marked_text.h"
#include "writer/open_groups.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_frame.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int32_t kCaptureQueueSize = 1024;

// Selection bits of HeaderFooterEnd.
constexpr int kSelectOdd = 8;
constexpr int kSelectEven = 16;

enum GroupKind { kLeftPages = 1, kRightPages = 2, kEveryPage = 3 };

// The control words of one side: [0] headers, [1] footers.
struct SideWords {
    int every;
    int left;
    int right;
    int first;
};
constexpr SideWords kWords[2] = {
    {kw::kHeader, kw::kHeaderl, kw::kHeaderr, kw::kHeaderf},
    {kw::kFooter, kw::kFooterl, kw::kFooterr, kw::kFooterf},
};

int SideOf(int parameter) {
    return parameter == kw::kFooter ? 1 : 0;
}

// Writes a queue's bytes to the output and returns a copy of them (-1 when no copy could be
// had); the queue itself is freed.
int ReplayQueue(int queue) {
    const int copy = QueueNew(kCaptureQueueSize);
    for (int byte = QueueGet(queue); byte != -1; byte = QueueGet(queue)) {
        OutRtfByte(byte);
        if (copy != -1) QueuePut(byte, copy);
    }
    QueueFree(queue);
    return copy;
}

// Records which pages the new one fills; true when the section already has a group that it
// would replace, so that a new section must begin.
bool TakeOccupancy(int& mask, int selection) {
    // Both sides filled is one group for every page.
    if (mask == (kSideLeft | kSideRight)) mask = kSideEvery;
    bool taken;
    if ((selection & kSelectEven) != 0) {
        taken = (mask & (kSideLeft | kSideEvery)) != 0;
        mask = (mask & kSideRight) | kSideLeft;
    } else if ((selection & kSelectOdd) != 0) {
        taken = (mask & (kSideRight | kSideEvery)) != 0;
        mask = (mask & kSideLeft) | kSideRight;
    } else {
        taken = mask != 0;
        mask = kSideEvery;
    }
    return taken;
}

// The slot states the selection sets: which pages a source header or footer was set for.
void NoteSlot(int selection) {
    int* slots = Writer().hf.slots;
    if (selection >= 4 && selection <= 7) slots[selection - 4] = 3;
    if (selection >= 8 && selection <= 11) slots[selection - 8] = 2;
    if (selection >= 16 && selection <= 19) slots[selection - 16] = 1;
}

int GroupKindOf(int side, int selection) {
    int* slots = Writer().hf.slots;
    if ((selection & kSelectEven) != 0) return kLeftPages;
    if ((selection & kSelectOdd) != 0) return kRightPages;
    if (selection >= 0 && selection <= 3) {
        int slot = side == 0 ? (selection == 0 ? 0 : 1) : (selection == 2 ? 2 : 3);
        int state = slots[slot];
        slots[slot] = 0;
        return state == 2 ? kRightPages : state == 1 ? kLeftPages : kEveryPage;
    }
    return kEveryPage;
}

// The header or footer needs lines of the margin: when the margin is too small for it, the
// distance from the edge goes down first, then the margin grows.
void MakeMarginRoom(int side, int32_t lines) {
    RtfWriterState& w = Writer();
    int32_t& distance = side == 0 ? w.header_margin : w.footer_margin;
    int32_t& margin_lines = side == 0 ? w.doc.top_margin_lines : w.doc.bottom_margin_lines;
    auto needed = [&] { return static_cast<int64_t>(distance) / 240 + lines; };
    if (margin_lines >= needed()) return;
    distance = std::min<int32_t>(distance, 240);
    if (margin_lines >= needed()) return;
    margin_lines = ClampTwips(needed());
    const int32_t twips = ClampTwips(int64_t{margin_lines} * 240);
    if (side == 0) {
        w.top_margin = w.top_written = twips;
        WriteKeyword(kw::kMargt, twips);
    } else {
        w.bottom_margin = w.bottom_written = twips;
        WriteKeyword(kw::kMargb, twips);
    }
}

void StartCapture(int side) {
    RtfHeaderFooterState& hf = Writer().hf;
    int queue = QueueNew(kCaptureQueueSize);
    if (queue == -1) return;
    if (PushOutputRedirect(queue) != 0) {
        QueueFree(queue);
        return;
    }
    if (hf.captured[side] != -1) QueueFree(hf.captured[side]);
    hf.captured[side] = -1;
    hf.capture = true;
    hf.capture_queue = queue;
}

void EndCapture(int side) {
    RtfHeaderFooterState& hf = Writer().hf;
    if (!hf.capture) return;
    PopOutputRedirect();
    hf.capture = false;
    hf.captured[side] = ReplayQueue(hf.capture_queue);
    hf.capture_queue = -1;
}

// A side of facing pages that no group of the section fills: the every-page text when one
// was kept (a section without a group of a kind shows the one before), else an empty group.
void FillMissingSide(int side) {
    RtfWriterState& w = Writer();
    RtfHeaderFooterState& hf = w.hf;
    const int mask = hf.masks[side];
    if ((mask & kSideLeft) != 0 && (mask & kSideRight) != 0) return;
    const int word = (mask & kSideLeft) == 0 ? kWords[side].left : kWords[side].right;
    OutRtfByte('{');
    WriteWord(word);
    if (hf.facing && hf.captured[side] != -1) {
        hf.captured[side] = ReplayQueue(hf.captured[side]);
        return;  // the text ends with its own closing brace
    }
    WriteWord(kw::kPar);
    OutRtfByte('}');
}

void EndHeaderFooter() {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    RtfHeaderFooterState& hf = w.hf;
    const int side = SideOf(hf.kind);
    PopOpenGroup();
    if (d.line_width > 0) {
        UnreadByte(kRs);
        ParagraphEnd(kw::kPar, codes::HardReturn);
    }
    OutRtfByte('}');
    EndCapture(side);
    if (!hf.first_page) FillMissingSide(side);

    ResetTemporaryIndents();
    d.in_header_footer = 0;
    w.alignment_override = hf.saved_alignment;
    d.writer_paragraph_flags = hf.saved_flags;
    if (TestClearParaFlags(d.writer_paragraph_flags, kParaFlushRight) != 0 ||
        TestClearParaFlags(d.writer_paragraph_flags, kParaCentred) != 0) {
        d.writer_paragraph_pending = 1;
        w.alignment_override =
            (d.writer_paragraph_flags & kParaJustified) != 0 ? kRtfAlignJustify : kRtfAlignNone;
    }
    if (TestClearParaFlags(d.writer_paragraph_flags, kParaIndentsChanged) != 0) {
        d.writer_paragraph_pending = 1;
    }
    PopWriterFrame();
}

void SetAlignment(int alignment) {
    RtfWriterState& w = Writer();
    switch (alignment) {
        case 0:
            w.alignment_override = kRtfAlignCentre;
            SetParaFlags(kParaCentred);
            w.doc.writer_paragraph_pending = 1;
            break;
        case 1:
            WriteWord(kw::kQl);
            break;
        case 2:
            w.alignment_override = kRtfAlignRight;
            SetParaFlags(kParaFlushRight);
            w.doc.writer_paragraph_pending = 1;
            break;
        case 3:
            WriteWord(kw::kQj);
            break;
        default:
            break;
    }
}

}  // namespace

int HeaderFooterStart(int parameter, int) {
    RtfWriterState& w = Writer();
    RtfHeaderFooterState& hf = w.hf;
    // One header or footer cannot stand inside another: its text joins the open one, and
    // the first end record closes it.
    if (w.doc.in_header_footer != 0) return CodeSkip();
    const HeaderFooterShape shape = ScanHeaderFooter();
    CodeSkip();
    const int side = SideOf(parameter);
    const int s = shape.selection;
    // An empty one for a source that was never set leaves no trace.
    if (s >= 0 && s <= 3 && hf.slots[s] == 0 && CodeIs(codes::HeaderFooterEnd) == 0) {
        CodeTakeIf(codes::HeaderFooterEnd);
        return 0;
    }
    if (!PushOpenGroup(kOpenHeader, 0)) return 0;
    CloseMarkedText();
    if (w.doc.writer_paragraph_pending != 0) WriteParagraphProps(1);

    PushWriterFrame();
    w.attributes = 0;
    w.doc.writer_paragraph_pending = 1;
    w.line_spacing = 240;
    w.tabs.count = 0;
    ParagraphLookAhead(0);
    hf.saved_alignment = w.alignment_override;
    hf.saved_flags = w.doc.writer_paragraph_flags;

    NoteSlot(s);
    // A first-page header or footer is a kind of its own: it fills neither side.
    bool new_section = false;
    if (!shape.first_page) new_section = TakeOccupancy(hf.masks[side], s);
    MakeMarginRoom(side, shape.lines);
    if (new_section) {
        MarkSectionPending(0, 0);
        FlushSectionProps(1);
    }
    if (s >= 0 && (s & (kSelectOdd | kSelectEven)) != 0 && !hf.facing) {
        WriteWord(kw::kFacingp);
        hf.facing = true;
    }
    hf.group_kind = GroupKindOf(side, s);

    int& mask = hf.masks[side];
    if (shape.first_page) WriteWord(kw::kTitlepg);
    OutRtfByte('{');
    if (shape.first_page) {
        WriteWord(kWords[side].first);
    } else if (hf.group_kind == kLeftPages) {
        WriteWord(kWords[side].left);
        mask |= kSideLeft;
    } else if (hf.group_kind == kRightPages || hf.facing) {
        WriteWord(kWords[side].right);
        mask |= kSideRight;
    } else {
        WriteWord(kWords[side].every);
        mask = kSideLeft | kSideRight;
    }
    if (hf.group_kind == kEveryPage && !shape.first_page) StartCapture(side);
    // Its text starts without the attributes of the text around it, as its state does.
    WriteWord(kw::kPlain);
    SetAlignment(shape.alignment);
    WriteKeyword(kw::kFs, w.doc.font_size);
    if (w.font != 0) WriteKeyword(kw::kF, w.font);
    w.doc.in_header_footer = 1;
    hf.kind = parameter;
    hf.first_page = shape.first_page;
    return 0;
}

int HeaderFooterStop(int, int) {
    CodeSkip();
    // Groups opened inside the header or footer and left open close with it.
    if (TakeOverflowCloser() || !HasOpenGroup(kOpenHeader)) return 0;
    CloseOpenGroupsAbove(kOpenHeader);
    EndHeaderFooter();
    return 0;
}

void CloseOpenHeaderFooter() {
    if (TopOpenGroup() == kOpenHeader) EndHeaderFooter();
}

void FreeHeaderFooterQueues() {
    RtfHeaderFooterState& hf = Writer().hf;
    if (hf.capture) {
        PopOutputRedirect();
        hf.capture = false;
    }
    for (int* queue : {&hf.capture_queue, &hf.captured[0], &hf.captured[1]}) {
        if (*queue != -1) QueueFree(*queue);
        *queue = -1;
    }
}

}  // namespace pvx
