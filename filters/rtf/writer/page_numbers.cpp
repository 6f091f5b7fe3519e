// Page numbers, page counts and page breaks.
#include <algorithm>

#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/paragraph_props.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int kRomanBit = 0x80;
constexpr int kLowerRoman = 4;
constexpr int kUpperRoman = 5;

// The format switch of a page field for the number style.
const char* FormatWord(int style) {
    switch (style) {
        case 2:
            return "alphabetic";
        case 3:
            return "ALPHABETIC";
        case kLowerRoman:
            return "roman";
        case kUpperRoman:
            return "ROMAN";
        default:
            return "arabic";
    }
}

void CountPage() {
    RtfSectionState& s = Writer().section;
    if (s.page_counter < INT32_MAX) ++s.page_counter;
    if (s.restart_start != 0 && s.restart_start < INT32_MAX) ++s.restart_start;
}

}  // namespace

int SetPageNumberStart(int, int) {
    RtfSectionState& s = Writer().section;
    ParamReader p;
    p.Dec();
    p.Dec();
    int high = p.Dec();
    const int low = p.Dec();
    const int style = p.Dec();
    CodeSkip();
    const int roman = s.roman;
    const int number_style = s.number_style;
    if (high >= 0 && low >= 0) {
        // The high byte carries the roman mark: 128 added for roman numbers.
        s.roman = (high & kRomanBit) != 0 ? 1 : 0;
        high &= ~kRomanBit;
        s.restart_start = ClampTwips(int64_t{high & 0xFF} * 256 + (low & 0xFF));
    }
    if (style != -1) {
        s.number_style = style;
        if (style == kUpperRoman) s.roman = 2;
    }
    // A new number style is the section's as much as a new start number is.
    if (s.restart_start != s.page_counter || s.roman != roman || s.number_style != number_style) {
        MarkSectionPending(0, 0);
    }
    return 0;
}

int SetPageNumberStyle(int, int) {
    RtfSectionState& s = Writer().section;
    ParamDecRead();
    const int style = ParamDecRead();
    CodeSkip();
    if (style < 0 || style == s.number_style) return 0;
    s.number_style = style;
    s.roman = style == kLowerRoman ? 1 : style == kUpperRoman ? 2 : 0;
    MarkSectionPending(0, 0);
    return 0;
}

int WritePageNumberField(int, int) {
    const int style = Writer().section.number_style;
    CodeSkip();
    WritePendingParagraph();
    OutRtfByte('{');
    WriteWord(kw::kField);
    OutRtfString("{\\*");
    WriteWord(kw::kFldinst);
    OutRtfString("page ");
    if (style != 0) {
        OutRtfString("\\\\* ");
        OutRtfString(FormatWord(style));
    }
    OutRtfString("}{");
    WriteWord(kw::kFldrslt);
    OutRtfString("1}}");
    return 0;
}

int WritePageCountField(int, int) {
    CodeSkip();
    WritePendingParagraph();
    OutRtfString("{\\field{\\*\\fldinst numpages }{\\fldrslt 1}}");
    return 0;
}

int WritePageBreak(int, int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    CodeSkip();
    bool paragraph_ended = false;
    if (d.line_width > 0) {
        WriteWord(kw::kPar);
        d.line_width = 0;
        w.soft_breaks = 0;
        paragraph_ended = true;
    }
    if (w.frame_input_held) {
        if (!paragraph_ended) WriteWord(kw::kPar);
        ReplayFrameInput();
    } else {
        // At a line start the look-ahead before the break has collected the paragraph's
        // properties up to here; the look-ahead goes on from the break without starting
        // the paragraph again.
        ParagraphLookAhead(paragraph_ended ? 0 : kLookAheadAfterBreak);
    }
    if (w.table.cell_count == 0 && !w.in_frame) {
        if (w.section_pending && (d.writer_page_width != d.writer_page_width_written ||
                                  d.writer_page_length != d.writer_page_length_written)) {
            w.section.page_break_in_section = true;
        } else {
            WriteWord(kw::kPage);
        }
    }
    CountPage();
    w.page_break_flag = true;
    return 0;
}

int SoftPageEnd(int parameter, int code) {
    CountPage();
    return SoftLineEnd(parameter, code);
}

}  // namespace pvx
