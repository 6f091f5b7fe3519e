#include "reader/main_loop.h"

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/characters.h"
#include "reader/control_word.h"
#include "reader/font_table.h"
#include "reader/frames.h"
#include "reader/group_state.h"
#include "reader/headers_footers.h"
#include "reader/line_layout.h"
#include "reader/number_text.h"
#include "reader/output_hold.h"
#include "reader/page_setup.h"
#include "reader/paragraph_layout.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/styles.h"
#include "reader/sub_documents.h"
#include "reader/tab_stops.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "shared/rtf_charset.h"

namespace pvx::rtf {
namespace {

void CloseGroup(RtfReader& r) {
    --r.doc.group_depth;
    int ends = EndSubDocumentAtBrace(r);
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

void HandleDocumentByte(RtfReader& r, int c) {
    // The paragraph's content begins: a number text held for it comes first.
    if (ReleaseNumberTextBefore(r, c)) return;
    if (c >= 128) {
        WriteDocumentByte(r, false, c);
        return;
    }
    if (c < 32) {
        if (c == '\t') {
            UnreadByte(c);
            ReadControlWord(r);
        } else if (!IsLineEnd(c)) {
            WriteDocumentByte(r, false, c);
        }
        return;
    }
    switch (c) {
        case '\\':
            ReadControlWord(r);
            break;
        case '{':
            EnterGroup(r);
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

void RunMainLoop(RtfReader& r) {
    for (;;) {
        int c = NextRtfByte();
        if (c == -1 && !ReleaseNumberTextAtEnd(r)) return;
        if (c != -1) HandleDocumentByte(r, c);
    }
}

// Nothing follows the end of the input, so every pair that stands open is closed and nothing
// new is begun: a pending paragraph layout, indent, alignment, tab, table row, frame or style
// start would govern no text.
void FinishDocument(RtfReader& r) {
    CloseSubDocuments(r);
    EndStyle(r);
    r.styles.in_force = -1;
    if (r.table.in_table || r.table.region_open) LeaveTable(r);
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
    EndFrame(r);
    r.doc.pending_changes = 0;
    EndAlignment(r);
    if (r.doc.columns_active) {
        CodeBare(codes::ColumnsEnd);
        r.doc.columns_active = 0;
    }
    CloseOpenWrappers(r);
    // The plain header of a title-page document stands in the stream even when no page
    // break came to release it.
    FlushDeferredOutput(r);
    ReleaseOutputHold(r);
    FreeFontTable(r);
    FreeStyleTable(r);
}

}  // namespace pvx::rtf
