#include "reader/main_loop.h"

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/characters.h"
#include "reader/control_word.h"
#include "reader/font_table.h"
#include "reader/group_state.h"
#include "reader/later_hooks.h"
#include "reader/line_layout.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tab_stops.h"
#include "reader/tokenizer.h"
#include "shared/rtf_charset.h"

namespace pvx::rtf {
namespace {

void CloseGroup(RtfReader& r) {
    --r.doc.group_depth;
    int ends = 0;
    if (r.later.header_mode)
        ends = EndHeaderFooter(r);
    else if (r.later.footnote_mode)
        ends = EndFootnote(r);
    PopGroupState(r, ends != 0);
    if (r.font_table_just_read) {
        r.chars.mapped_font = FontNumberToIndex(r, r.chars.default_font);
        r.font_table_just_read = false;
    }
}

}  // namespace

int WriteInitialPageCodes(RtfReader& r) {
    DecRecord(codes::LeftRightMargins, {13, 72, 13, 72, 1800, 10440});
    DecRecord(codes::PageLength, {66, 54, 66, 54});
    DecRecord(codes::TopMargin, {6, 6});
    DecRecord(codes::BottomMargin, {6});
    DecRecord(codes::HeaderMargin, {3, 720});
    DecRecord(codes::FooterMargin, {3, 720});
    CodeBare(codes::JustifyLeft);
    DecRecord(codes::UnderlineMode, {0, 2});
    ResetTabStops(r);
    EmitTabTable(r);
    ResetFrameValues(r);
    ResetPageSize(r);
    FontWidthsSelect("Times", 10, 0);
    return AllocStyleTable(r);
}

void RunMainLoop(RtfReader& r) {
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return;
        if (c >= 128) {
            WriteDocumentByte(r, false, c);
            continue;
        }
        if (c < 32) {
            if (c == '\t') {
                UnreadByte(c);
                ReadControlWord(r);
            } else {
                WriteDocumentByte(r, false, c);
            }
            continue;
        }
        switch (c) {
            case '\\':
                ReadControlWord(r);
                break;
            case '{':
                ++r.doc.group_depth;
                PushGroupState(r);
                break;
            case '}':
                CloseGroup(r);
                break;
            default:
                FlushIfPending(r);
                c = CharToPc437(c, r.charset);
                MeasureBeforeWriting(r, c);
                OutByte(c);
                break;
        }
    }
}

// Nothing follows the end of the input, so every pair that stands open is closed and nothing
// new is begun: a pending paragraph layout, indent, alignment, tab, table row, frame or style
// start would govern no text.
void FinishDocument(RtfReader& r) {
    if (StyleInForce(r)) EndStyle(r);
    if (r.later.in_table) LeaveTable(r);
    ClearPending(r, pending::kLayout | pending::kSection | pending::kIndents | pending::kAlignment |
                        pending::kTabs | pending::kTableRow | pending::kFrameStart |
                        pending::kStyleStart);
    CharacterState& c = r.chars;
    c.requested = 0;
    c.annotation_mode = false;
    FlushAttributesOff(r);
    if (r.colors.written >= 0) {
        CodeBare(codes::ColorOff);
        r.colors.written = -1;
    }
    if (IsPending(r, pending::kLeaveTable)) LeaveTable(r);
    if (IsPending(r, pending::kFrameEnd) || r.later.frame_open) CloseFrame(r);
    r.doc.pending_changes = 0;
    EndAlignment(r);
    if (r.doc.columns_active) CodeBare(codes::ColumnsEnd);
    CloseSubDocuments(r);
    CloseOpenWrappers(r);
    FreeFontTable(r);
    FreeStyleTable(r);
}

}  // namespace pvx::rtf
