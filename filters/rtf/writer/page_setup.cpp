// Page size, margins, gutter and the distances of headers and footers, as they change after
// the document's header has stated them: at output level 0 at once, in the older RTF form,
// at levels 1 and 2 as a section change.
#include <algorithm>

#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int32_t kRightEdgeLimit = 31000;
constexpr int kSourceWithOneMarginsRecord = 69;

// A changed page value: written at once at level 0, else a section change.
void PageValueChanged(int keyword, int64_t value) {
    if (Writer().output_level == 0) {
        WriteKeywordSigned(keyword, ClampTwips(value));
    } else {
        MarkSectionPending(0, 0);
    }
}

// Widens the page by 720 twips at a time until the text edge fits; true when it grew.
bool WidenPageTo(int32_t right_edge) {
    int32_t& width = Writer().doc.writer_page_width;
    if (width >= right_edge) return false;
    const int64_t steps = (static_cast<int64_t>(right_edge) - width + 719) / 720;
    width = ClampTwips(width + steps * 720);
    return true;
}

}  // namespace

int TakePageLength(int, int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    ParamReader p;
    p.Dec();
    p.Dec();
    const int page_lines = p.Dec();
    const int text_lines = p.Dec();
    const int page_twips = p.Dec();
    const int text_twips = p.Dec();
    CodeSkip();
    if (page_lines <= 0 || text_lines <= 0) return 0;
    d.writer_page_length = page_twips != -1 ? page_twips : ClampTwips(int64_t{page_lines} * 240);
    // The text length in twips, where the record has it, is exact; the lines are rounded.
    const int64_t text = text_twips != -1 ? text_twips : int64_t{text_lines} * 240;
    const int64_t bottom = static_cast<int64_t>(d.writer_page_length) - w.top_margin - text;
    w.bottom_margin = ClampTwips(std::max<int64_t>(bottom, 0));
    if (d.writer_page_length_written != -1) PageValueChanged(kw::kMargb, w.bottom_margin);
    return 0;
}

int TakePageWidth(int, int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    const int columns = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    const int64_t width = twips != -1 ? twips : int64_t{columns} * 144;
    if (width > 0) d.writer_page_width = ClampTwips(width);
    if (d.writer_page_width_written != -1) {
        PageValueChanged(kw::kMargr, static_cast<int64_t>(d.writer_page_width) - w.right_edge);
    }
    return 0;
}

int SetTopMargin(int, int) {
    RtfWriterState& w = Writer();
    ParamDecRead();
    const int lines = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    const int64_t top = twips != -1 ? twips : int64_t{lines} * 240;
    if (top >= 0) w.top_margin = ClampTwips(top);
    if (lines >= 0) w.doc.top_margin_lines = lines;
    if (w.top_written != -1) PageValueChanged(kw::kMargt, w.top_margin);
    return 0;
}

int SetBottomMargin(int, int) {
    RtfWriterState& w = Writer();
    const int lines = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    const int64_t bottom = twips != -1 ? twips : int64_t{lines} * 240;
    if (bottom >= 0) w.bottom_margin = ClampTwips(bottom);
    if (lines >= 0) w.doc.bottom_margin_lines = lines;
    if (w.bottom_written != -1) PageValueChanged(kw::kMargb, w.bottom_margin);
    return 0;
}

int SetLeftRightMargins(int, int) {
    RtfWriterState& w = Writer();
    RtfDocumentState& d = w.doc;
    if (d.in_header_footer != 0) return CodeSkip();
    ParamReader p;
    p.Dec();
    p.Dec();
    const int left_col = p.Dec();
    const int right_col = p.Dec();
    const int left_twips = p.Dec();
    const int right_twips = p.Dec();
    CodeSkip();
    if (left_col < 0 || right_col < 0) return 0;
    const int64_t left = left_twips != -1 ? left_twips : int64_t{left_col} * 144;
    int64_t right = right_twips != -1 ? right_twips : (std::min(right_col, 220) + 1) * 144;
    right = std::min<int64_t>(right, kRightEdgeLimit);
    d.left_margin_column = left_col;
    d.right_edge_column = right_col;
    // The look-ahead took the margins already; a stream whose source keeps the first margins
    // record alone is not changed by the later ones.
    if (w.source_filter != kSourceWithOneMarginsRecord) {
        w.left_margin = ClampTwips(left);
        w.right_edge = ClampTwips(right);
    }
    const bool widened = WidenPageTo(w.right_edge);
    if (w.output_level == 0) {
        w.shift_left = ClampTwips(static_cast<int64_t>(w.left_margin) - d.writer_section_left);
        w.shift_right = ClampTwips(static_cast<int64_t>(d.writer_section_right) - w.right_edge +
                                   d.writer_page_width - d.writer_page_width_written);
    }
    d.writer_paragraph_pending = 1;
    d.writer_left_margin = w.left_margin;
    d.writer_right_edge = w.right_edge;
    if (w.output_level == 0) return 0;
    const int64_t right_margin = static_cast<int64_t>(d.writer_page_width) - w.right_edge;
    if (widened || w.left_margin != w.section.left_written ||
        right_margin != w.section.right_written) {
        MarkSectionPending(0, 0);
    }
    return 0;
}

int WriteGutter(int, int) {
    const int columns = ParamDecRead();
    CodeSkip();
    if (columns >= 0) WriteKeyword(kw::kGutter, int64_t{columns} * 144);
    return 0;
}

int SkipSpacingRecord(int, int) {
    return CodeSkip();
}

int SetHeaderDistance(int, int) {
    RtfWriterState& w = Writer();
    const int lines = ParamDecRead();
    CodeSkip();
    if (lines < 0) return 0;
    w.section.header_lines = lines;
    w.header_margin = ClampTwips(int64_t{lines} * 240);
    return 0;
}

int SetHeaderMargin(int, int) {
    RtfWriterState& w = Writer();
    const int lines = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    if (lines < 0) return 0;
    w.section.header_lines = lines;
    // The twips, where the record has them, are exact; the lines are whole sixths of an
    // inch.
    w.header_margin = twips != -1 ? twips : ClampTwips(int64_t{lines} * 240);
    WriteKeyword(kw::kHeadery, w.header_margin);
    return 0;
}

int SetFooterMargin(int, int) {
    RtfWriterState& w = Writer();
    const int lines = ParamDecRead();
    const int twips = ParamDecRead();
    CodeSkip();
    if (lines < 0) return 0;
    w.section.footer_lines = lines;
    w.footer_margin = twips != -1 ? twips : ClampTwips(int64_t{lines} * 240);
    return 0;
}

int SetFooterDistance(int, int) {
    RtfWriterState& w = Writer();
    const int lines = ParamDecRead();
    CodeSkip();
    if (lines >= 0) w.section.footer_lines = lines;
    return 0;
}

}  // namespace pvx
