// Page set-up: the page's size, orientation and margins. Settings before the first text go
// into the first layout; later ones start a new layout at the next text. Left and right
// margins given before the first text are the layout's (indents are measured from them);
// later ones indent the paragraphs, or, when they widen the text, start a layout at the next
// page.
#include <algorithm>
#include <cstdint>

#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/params.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kLineTwips = 240;
constexpr int32_t kMostMargin = 14400;
constexpr int32_t kMostMarginLines = 66;
// A margin moved out by less than this (one column) keeps the layout's.
constexpr int64_t kMarginSlack = 144;

}  // namespace

int HandleLeftRightMargins(TarnlyWriter& w) {
    ParamDec(w);
    ParamDec(w);
    const int32_t left_columns = ParamDec(w);
    const int32_t right_columns = ParamDec(w);
    const int status = w.handler_status;
    int32_t left = ParamDec(w);
    int32_t right = ParamDec(w);
    if (w.handler_status != status) {
        left = static_cast<int32_t>(std::min<int64_t>(int64_t{left_columns} * 144, INT32_MAX));
        right = static_cast<int32_t>(std::min<int64_t>(int64_t{right_columns} * 144, INT32_MAX));
        w.handler_status = status;
    }
    CodeSkip();
    const bool main_text = !OutputDiverted(w) && !FormatSaved(w);
    if (!w.body_text_seen && main_text) {
        // The margins in force before the body's first text are the layout's.
        w.new_text_left = left;
        w.new_text_right = right;
        w.state.pending_left_indent = 0;
        w.state.pending_right_indent = 0;
        LayoutMargins(w, w.current_layout);
        w.margin_change_pending = false;
        return w.handler_status;
    }
    // In the text: narrower margins indent the paragraphs that follow; wider ones need a layout
    // of their own, which starts at the next page.
    FormatState& s = w.state;
    if (s.text_left <= left && !w.margin_change_pending) {
        s.pending_left_indent = left - s.text_left;
    } else if ((int64_t{left} + kMarginSlack < s.text_left || w.margin_change_pending) &&
               main_text) {
        w.new_text_left = left;
        s.pending_left_indent = 0;
        w.margin_change_pending = true;
    } else if (!w.margin_change_pending) {
        s.pending_left_indent = 0;  // back to within a column of the layout's margin
    }
    if (s.text_right >= right && !w.margin_change_pending) {
        s.pending_right_indent = s.text_right - right;
    } else if ((int64_t{right} - kMarginSlack > s.text_right || w.margin_change_pending) &&
               main_text) {
        w.new_text_right = right;
        s.pending_right_indent = 0;
        w.margin_change_pending = true;
    } else if (!w.margin_change_pending) {
        s.pending_right_indent = 0;
    }
    return w.handler_status;
}

int HandleSkippedLayout(TarnlyWriter& w) {
    CodeSkip();
    return w.handler_status;
}

namespace {

// Whether a page setting may still go into the one layout: no text and no other layout yet.
bool FirstLayoutOpen(const TarnlyWriter& w) {
    return w.layouts.size() == 1 && !w.body_text_seen;
}

// The twips value, or the other unit's value times its size when the twips are missing.
int32_t TwipsOr(TarnlyWriter& w, int32_t other, int32_t twips, int status, int64_t unit) {
    if (w.handler_status == status) return twips;
    w.handler_status = status;
    return static_cast<int32_t>(std::clamp<int64_t>(other * unit, INT32_MIN, INT32_MAX));
}

// A margin the format can hold: twips in 0..14400, or lines in 0..66.
bool MarginValue(TarnlyWriter& w, int32_t lines, int32_t twips, int status, int32_t& value) {
    if (w.handler_status == status) {
        value = twips;
        return twips >= 0 && twips <= kMostMargin;
    }
    w.handler_status = status;
    value = lines * kLineTwips;
    return lines >= 0 && lines <= kMostMarginLines;
}

}  // namespace

int HandlePageLength(TarnlyWriter& w) {
    ParamDec(w);
    ParamDec(w);
    const int status = w.handler_status;
    const int32_t lines = ParamDec(w);
    ParamDec(w);
    const int32_t twips = TwipsOr(w, lines, ParamDec(w), status, kLineTwips);
    CodeSkip();
    if (twips <= 0 || twips == w.page_length_setting) return w.handler_status;
    w.page_length_setting = twips;
    if (FirstLayoutOpen(w))
        w.layouts[0].length = twips;
    else
        w.layout_change_pending = true;
    return w.handler_status;
}

int HandlePageWidth(TarnlyWriter& w) {
    const int status = w.handler_status;
    const int32_t columns = ParamDec(w);
    const int32_t twips = TwipsOr(w, columns, ParamDec(w), status, 144);
    CodeSkip();
    if (twips <= 0 || twips == w.page_width_setting) return w.handler_status;
    w.page_width_setting = twips;
    if (FirstLayoutOpen(w)) {
        PageLayout& l = w.layouts[0];
        l.width = twips;
        l.columns[0].end = twips - l.right_margin;
    } else {
        w.layout_change_pending = true;
    }
    return w.handler_status;
}

int HandlePageOrientation(TarnlyWriter& w) {
    const bool landscape = ParamDec(w) != 0;
    CodeSkip();
    if (landscape == w.landscape_setting) return w.handler_status;
    w.landscape_setting = landscape;
    if (FirstLayoutOpen(w))
        w.layouts[0].page_kind = landscape ? 769 : 513;
    else
        w.layout_change_pending = true;
    return w.handler_status;
}

int HandleTopMargin(TarnlyWriter& w) {
    ParamDec(w);
    const int status = w.handler_status;
    const int32_t lines = ParamDec(w);
    const int32_t twips = ParamDec(w);
    int32_t value = 0;
    const bool valid = MarginValue(w, lines, twips, status, value);
    CodeSkip();
    if (valid && value != w.top_margin_setting) {
        w.top_margin_setting = value;
        w.layout_change_pending = true;
    }
    return w.handler_status;
}

int HandleBottomMargin(TarnlyWriter& w) {
    const int status = w.handler_status;
    const int32_t lines = ParamDec(w);
    const int32_t twips = ParamDec(w);
    int32_t value = 0;
    const bool valid = MarginValue(w, lines, twips, status, value);
    CodeSkip();
    if (valid && value != w.bottom_margin_setting) {
        w.bottom_margin_setting = value;
        w.layout_change_pending = true;
    }
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
