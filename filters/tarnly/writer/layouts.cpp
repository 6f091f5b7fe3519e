/*
 * Builds the page layouts, writes switch and break tags into the paragraph queue, and keeps a
 * rough position of the text on the page. Changes to margins and tabs gather in the state;
 * NewLayout starts from a copy of layout 0 and takes them in, and SwitchLayout makes a layout
 * current and clears the pending marks. CreateFirstLayout has to run first, since NewLayout
 * refuses an empty list. The estimate measures against the text area, which is therefore worked
 * out again at each switch.
 */
#include "writer/layouts.h"

#include <algorithm>
#include <string>

#include "writer/diversion.h"
#include "writer/format_state.h"
#include "writer/frames.h"
#include "writer/headers.h"
#include "writer/paragraph.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kFirstLayoutStops[] = {720, 1440, 2880, 4320, 5760};
// A position the document format can hold in a layout's list of tab stops.
constexpr int32_t kLayoutStopLimit = 32768;

// The reference points into the vector, so it must not be used after a layout is added.
PageLayout& Current(TarnlyWriter& w) {
    return w.layouts[static_cast<size_t>(w.current_layout)];
}

// Worked out in 64 bits so that large margins cannot overflow: a width of 12000 with margins of
// 1000 and 1500 leaves 9500.
void SetTextArea(TarnlyWriter& w) {
    const PageLayout& l = Current(w);
    w.text_width = int64_t{l.width} - (int64_t{l.right_margin} + l.left_margin);
    w.text_height = int64_t{l.length} - (int64_t{l.top_margin} + l.bottom_margin);
}

void LineDown(TarnlyWriter& w) {
    ++w.line_estimate;
    w.column_position = 0;
    w.vertical_position += LineHeight(w);
    // A line that exactly fills the height still fits; only one beyond it moves the estimate to a
    // new page.
    if (w.vertical_position > w.text_height) {
        w.line_estimate = 0;
        w.vertical_position = 0;
        ++w.page_estimate;
    }
}

}  // namespace

bool CreateFirstLayout(TarnlyWriter& w) {
    PageLayout first;
    first.top_margin = w.top_margin_setting;
    first.bottom_margin = w.bottom_margin_setting;
    LayoutColumn& column = first.columns[0];
    column.start = first.left_margin;
    column.end = first.width - first.right_margin;
    for (int32_t position : kFirstLayoutStops)
        column.tabs[static_cast<size_t>(column.tab_count++)] = {1, position};
    w.layouts.clear();
    w.layouts.push_back(first);
    w.current_layout = 0;
    // Both text edges are measured from the left edge of the page, so the right one is the width
    // less the right margin.
    w.state.text_left = first.left_margin;
    w.state.text_right = first.width - first.right_margin;
    SetTextArea(w);
    return true;
}

int NewLayout(TarnlyWriter& w) {
    if (static_cast<int>(w.layouts.size()) >= kMaxLayouts || w.layouts.empty()) return -1;
    PageLayout layout = w.layouts[0];
    layout.page_kind = w.landscape_setting ? 769 : 513;
    layout.length = w.page_length_setting;
    layout.width = w.page_width_setting;
    layout.columns[0].end = layout.width - layout.right_margin;
    const PageLayout& current = Current(w);
    // Several columns are carried over from the current layout; a single one is not, and column 0
    // of the first layout stays with the end just set.
    if (current.column_count > 1) {
        layout.column_flags = current.column_flags;
        layout.column_count = current.column_count;
        layout.columns = current.columns;
    }
    w.layouts.push_back(layout);
    const int index = static_cast<int>(w.layouts.size()) - 1;
    // Both calls find the layout by its index, so it has to be in the list already.
    LayoutTabs(w, index);
    LayoutMargins(w, index);
    return index;
}

void StartLayout(TarnlyWriter& w, bool forced) {
    const int index = NewLayout(w);
    if (index < 0) return;
    SwitchLayout(w, index, forced);
    // Only the position starts over here; SwitchLayout counts the page when it writes a tag.
    w.line_estimate = 0;
    w.column_position = 0;
    w.vertical_position = 0;
}

void SwitchLayout(TarnlyWriter& w, int index, bool forced) {
    if (index < 0 || index >= static_cast<int>(w.layouts.size())) return;
    if (w.body_text_seen || forced) {
        const std::string name = index == 0 ? "Standard" : ShortDecimal(index);
        QueueText("<:p</@>" + name + ">", w.text.paragraph);
        // The blocks have to follow the switch tag to stand in the new layout.
        RepeatPageTags(w);
        ++w.page_estimate;
        w.frame_page_offset = w.body_text_seen ? 0 : 1;
    } else {
        w.layout_number = index;
    }
    w.current_layout = index;
    // The switch begins a new page itself, so a pending page break is settled with it.
    w.layout_change_pending = false;
    w.margin_change_pending = false;
    w.page_break_pending = false;
    w.state.tabs_changed = false;
    SetTextArea(w);
}

void LayoutTabs(TarnlyWriter& w, int index) {
    PageLayout& layout = w.layouts[static_cast<size_t>(index)];
    const FormatState& s = w.state;
    // The index runs on across the columns, so each stop is tried once, in the first column that
    // ends beyond it. With columns ending at 4000 and 8000, stops at 1000, 3000 and 5000 give two
    // to the first and one to the second; a stop at 4000 would go to the second.
    int next = 0;
    for (int c = 0; c < layout.column_count && c < kMaxLayoutColumns; ++c) {
        LayoutColumn& column = layout.columns[static_cast<size_t>(c)];
        column.tab_count = 0;
        for (; next < s.tab_count && s.tab_positions[static_cast<size_t>(next)] < column.end;
             ++next) {
            const TabStop stop{s.tab_kinds[static_cast<size_t>(next)],
                               s.tab_positions[static_cast<size_t>(next)]};
            // The format's list of a layout's stops ends at a stop out of order or too far
            // out: such a stop is left out, so that a reader gets the rest of the layout.
            const bool in_order =
                column.tab_count == 0 ||
                stop.position >= column.tabs[static_cast<size_t>(column.tab_count - 1)].position;
            if (!in_order || stop.position >= kLayoutStopLimit) continue;
            // Stops beyond a full column's limit are used up too, so they do not spill into the
            // next column.
            if (column.tab_count < kMaxColumnStops)
                column.tabs[static_cast<size_t>(column.tab_count++)] = stop;
        }
    }
}

void LayoutMargins(TarnlyWriter& w, int index) {
    PageLayout& layout = w.layouts[static_cast<size_t>(index)];
    FormatState& s = w.state;
    // A pending indent is relative and wins over new_text_left, which is a position: 1440 with a
    // pending 720 becomes 2160. Both are cleared once used, or the next layout would move the
    // margin again.
    if (s.pending_left_indent != 0 || w.new_text_left != kNoMargin) {
        if (s.pending_left_indent != 0)
            s.text_left += s.pending_left_indent;
        else
            s.text_left = w.new_text_left;
        layout.columns[0].start = s.text_left;
        layout.left_margin = s.text_left;
        s.pending_left_indent = 0;
        w.new_text_left = kNoMargin;
    }
    // The right edge moves inward by the pending indent: with a width of 12000, an edge at 10800
    // and an indent of 600, the edge becomes 10200 and the margin 1800. Limiting the edge to the
    // width keeps the margin from going below 0.
    if (s.pending_right_indent != 0 || w.new_text_right != kNoMargin) {
        if (s.pending_right_indent != 0)
            s.text_right -= s.pending_right_indent;
        else
            s.text_right = w.new_text_right;
        s.text_right = std::min(s.text_right, layout.width);
        layout.right_margin = layout.width - s.text_right;
        layout.columns[0].end = s.text_right;
        s.pending_right_indent = 0;
        w.new_text_right = kNoMargin;
    }
    layout.bottom_margin = w.bottom_margin_setting;
    layout.top_margin = w.top_margin_setting;
}

void WritePageBreak(TarnlyWriter& w) {
    // The break begins the next paragraph; one that has no text yet is that paragraph
    // (ending it would add an empty one).
    if (w.state.text_in_paragraph) {
        w.from_break_path = true;
        ParagraphEnd(w);
        w.from_break_path = false;
    }
    // A new layout is started only from the body itself. In diverted text or under a saved format
    // a plain break is written, and the layout change stays pending.
    if ((w.layout_change_pending || w.margin_change_pending) && !OutputDiverted(w) &&
        !FormatSaved(w)) {
        StartLayout(w, true);
        return;
    }
    QueueText("<:p >", w.text.paragraph);
    w.page_break_pending = false;
    NewPage(w);
}

// Integer arithmetic throughout: a font size of 240 at single spacing gives 270, and the spacing
// counts in whole multiples of kSingleSpacing.
int64_t LineHeight(const TarnlyWriter& w) {
    return (int64_t{w.state.font_size} * 9 / 8) * (int64_t{w.state.line_spacing} / kSingleSpacing);
}

// Each character counts as half the font size, so 10 characters at 240 advance 1200. However large
// n is, one call moves down by one line at most and starts it at column 0.
void AdvanceColumns(TarnlyWriter& w, int n) {
    w.column_position += int64_t{w.state.font_size} * n * 120 / 240;
    if (w.column_position >= w.text_width) {
        LineDown(w);
        if (w.fw.context == Context::FrameFilling) w.fw.height_so_far += LineHeight(w);
        if (InTable(w)) GiveUpCellPicture(w);
    }
    // Done after the wrap above, so a line filled by the first text of a frame does not count
    // towards its height.
    if (w.fw.context == Context::FrameOpened) {
        w.fw.context = Context::FrameFilling;
        w.fw.height_so_far = 0;
    }
}

// Moves the page position only; the frame height and a waiting cell picture are left alone, unlike
// at a wrap in AdvanceColumns.
void AdvanceLine(TarnlyWriter& w) {
    LineDown(w);
}

// Counts the page itself, since the plain break does not pass through SwitchLayout.
void NewPage(TarnlyWriter& w) {
    w.column_position = 0;
    w.line_estimate = 0;
    w.vertical_position = 0;
    ++w.page_estimate;
}

}  // namespace pvx::tarnly::writer
