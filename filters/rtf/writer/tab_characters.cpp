// Tab characters, flush-right text, and the rows that only skip or write one word.
#include "writer/tab_characters.h"

#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kFlushRightAtMargin = 10;

}  // namespace

int WriteTab() {
    RtfWriterState& w = Writer();
    WriteWord(kw::kTab);
    // Stops measured from the page edge need the column moved by the margin.
    int64_t base = w.tab_base_flag == 1 ? 0 : w.left_margin;
    int64_t position = static_cast<int64_t>(w.doc.line_width) * 144 + base;
    for (int i = 0; i < w.tabs.count; ++i) {
        if (w.tabs.position[i] > position) {
            w.doc.line_width = static_cast<int32_t>((w.tabs.position[i] + 72 - base) / 144);
            return 0;
        }
    }
    ++w.doc.line_width;
    return 0;
}

int WriteTabCharacter(int, int) {
    RtfWriterState& w = Writer();
    int covered = ParamDecRead();
    CodeSkip();
    // A tab that stood for a hanging indent is the indent now.
    if (w.blanks_to_drop > 0 || covered == 1) {
        w.blanks_to_drop = 0;
        return 0;
    }
    WritePendingParagraph();
    return WriteTab();
}

int DecimalTabCharacter(int, int) {
    WritePendingParagraph();
    WriteTab();
    return CodeSkip();
}

int FlushRightStart(int, int) {
    RtfWriterState& w = Writer();
    int kind = ParamDecRead();
    // Without a kind the record's rest reaches the text loop, which marks the run.
    if (kind == -1) return 0;
    if (kind == kFlushRightAtMargin && !(w.doc.line_width > 0 && w.right_col != -1)) {
        w.alignment_override = kRtfAlignRight;
        w.doc.writer_paragraph_pending = 1;
        SetParaFlags(kParaFlushRight);
    } else {
        WritePendingParagraph();
        WriteTab();
    }
    return CodeSkip();
}

int FlushRightStop(int, int) {
    RtfWriterState& w = Writer();
    w.alignment_override =
        (w.doc.writer_paragraph_flags & kParaJustified) != 0 ? kRtfAlignJustify : kRtfAlignNone;
    return CodeSkip();
}

int SkipRecordWithChar(int parameter, int) {
    if (parameter != kNoParameter) WriteTextByte(parameter);
    return CodeSkip();
}

int SkipRecord(int, int) {
    return CodeSkip();
}

int WriteKeywordAndSkip(int parameter, int) {
    WriteWord(parameter);
    return CodeSkip();
}

}  // namespace pvx
