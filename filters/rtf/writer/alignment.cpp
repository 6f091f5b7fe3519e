// Centred lines, justification, and the indent records the look-ahead has already taken.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/tab_characters.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

void SetAlignment(int alignment, int32_t flag) {
    RtfWriterState& w = Writer();
    w.alignment_override = alignment;
    w.doc.writer_paragraph_pending = 1;
    SetParaFlags(flag);
}

// The alignment that stands when a centred or flush-right line ends.
int AlignmentInForce() {
    return (Writer().doc.writer_paragraph_flags & kParaJustified) != 0 ? kRtfAlignJustify
                                                                       : kRtfAlignNone;
}

// Whether the record stands inside the text, where it can only be a tab.
bool InsideText() {
    const RtfWriterState& w = Writer();
    return w.doc.line_width > 0 || w.soft_breaks >= 2;
}

}  // namespace

int CenterStart(int, int) {
    RtfWriterState& w = Writer();
    int kind = ParamDecRead();
    if (kind == -1) kind = 0;
    if (kind == 0 && !(w.doc.line_width > 0 && w.centre_col != -1)) {
        SetAlignment(kRtfAlignCentre, kParaCentred);
    } else {
        WritePendingParagraph();
        WriteTab();
    }
    return CodeSkip();
}

int CenterStop(int, int) {
    CodeSkip();
    Writer().alignment_override = AlignmentInForce();
    return 0;
}

int JustifyFullOn(int, int) {
    SetAlignment(kRtfAlignJustify, kParaJustified);
    return CodeSkip();
}

int JustifyRightOn(int, int) {
    SetAlignment(kRtfAlignRight, kParaRightOrCentre);
    return CodeSkip();
}

int JustifyCenterOn(int, int) {
    SetAlignment(kRtfAlignCentre, kParaRightOrCentre);
    return CodeSkip();
}

int JustifyLeftOn(int, int) {
    RtfWriterState& w = Writer();
    for (int32_t flag : {kParaJustified, kParaRightOrCentre}) {
        if (TestClearParaFlags(w.doc.writer_paragraph_flags, flag) != 0) {
            w.alignment_override = kRtfAlignNone;
            w.doc.writer_paragraph_pending = 1;
        }
    }
    return CodeSkip();
}

int IndentTab(int, int) {
    CodeSkip();
    // At a line start the look-ahead made the record an indent; inside the text it is a tab.
    if (InsideText()) {
        WritePendingParagraph();
        WriteWord(kw::kTab);
    }
    return 0;
}

int MarginReleaseTab(int, int) {
    CodeSkip();
    if (!InsideText()) return 0;
    // A margin release inside the text takes back the tab written just before it.
    static constexpr char kTab[] = "\\tab ";
    constexpr int kLength = 5;
    int taken[kLength];
    int count = 0;
    while (count < kLength) {
        int byte = OutUnbyte();
        if (byte == -1) break;
        taken[count++] = byte;
    }
    bool was_tab = count == kLength;
    for (int i = 0; i < count && was_tab; ++i) {
        if (taken[i] != kTab[kLength - 1 - i]) was_tab = false;
    }
    if (!was_tab) {
        for (int i = count - 1; i >= 0; --i)
            OutByte(taken[i]);
    }
    return 0;
}

int RightIndentTaken(int, int) {
    CodeSkip();
    CodeTakeIf(codes::LeftRightMargins);
    return 0;
}

}  // namespace pvx
