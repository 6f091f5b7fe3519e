// Indents in the intermediate format: a table of tab stops with temporary vertical stops at
// the indents, Indent runs to the following lines' start, and the first line set apart from it.
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

// Inserts a vertical stop at position (relative to the text's left edge) unless a stop stands
// there; returns whether it did.
bool InsertVerticalStop(int32_t position) {
    TabTable& t = Tabs();
    int at = 0;
    while (at < t.count && t.positions[at] < position)
        ++at;
    if (at < t.count && t.positions[at] == position) return false;
    if (t.count >= kTabStopsMax) return false;
    for (int i = t.count; i > at; --i) {
        t.positions[i] = t.positions[i - 1];
        t.kinds[i] = t.kinds[i - 1];
        t.leaders[i] = t.leaders[i - 1];
    }
    t.positions[at] = position;
    t.kinds[at] = 'V';
    t.leaders[at] = 0;
    ++t.count;
    return true;
}

// Takes the stops back out again, closing up the table.
void RemoveVerticalStops(const std::vector<int32_t>& inserted) {
    TabTable& t = Tabs();
    for (int32_t position : inserted) {
        for (int i = 0; i < t.count; ++i) {
            if (t.positions[i] != position || t.kinds[i] != 'V') continue;
            for (int j = i; j + 1 < t.count; ++j) {
                t.positions[j] = t.positions[j + 1];
                t.kinds[j] = t.kinds[j + 1];
                t.leaders[j] = t.leaders[j + 1];
            }
            --t.count;
            break;
        }
    }
}

void Record4(int code, int a, int b, int c, int d) {
    CodeBegin(code);
    ParamDecWord(a);
    ParamDecWord(b);
    ParamDecWord(c);
    ParamDecWord(d);
    CodeEnd();
}

}  // namespace

void WriteIndents(TarnlyReader& r, int32_t first_line, int32_t following, int32_t right) {
    const int32_t left = r.state.left;
    TabTable& t = Tabs();

    std::vector<int32_t> inserted;
    for (int32_t position : {int32_t{0}, first_line - left, following - left}) {
        if (InsertVerticalStop(position)) inserted.push_back(position);
    }
    if (!inserted.empty()) WriteTabs(left);

    // Indent runs from stop to stop up to the start of the following lines.
    r.indent_x = 0;
    for (int i = 0; i + 1 < t.count && following >= t.positions[i + 1] + left; ++i) {
        int32_t from = t.positions[i] + left;
        int32_t to = t.positions[i + 1] + left;
        Record4(codes::Indent, Columns(from), Columns(to), from, to);
        r.indent_x += to - from;
    }
    r.line_x += r.indent_x;

    if (first_line < following) {
        // The first line steps back out, stop by stop.
        int j = 0;
        while (j < t.count && t.positions[j] + left < following)
            ++j;
        for (; j > 0 && j < t.count && first_line < t.positions[j] + left; --j) {
            int32_t distance = t.positions[j] - t.positions[j - 1];
            CodeBegin(codes::MarginRelease);
            ParamDecWord(Columns(distance));
            ParamDecWord(distance);
            CodeEnd();
        }
    } else if (first_line > following) {
        CodeBegin(codes::FirstLineIndent);
        ParamDecWord(Columns(following - left));
        ParamDecWord(Columns(first_line - left));
        ParamDecWord(following - left);
        ParamDecWord(first_line - left);
        ParamDecWord(right);
        CodeEnd();
        for (int i = 0; i < t.count; ++i) {
            int32_t position = t.positions[i] + left;
            if (position > following && position <= first_line)
                DecRecord(codes::AdvanceToNextStop, {1});
        }
        r.line_x += first_line - left;
    }

    if (right != 0) {
        DecRecord(codes::RightIndent, {Columns(right), right});
        const PageLayout& layout = r.layouts[static_cast<size_t>(r.layout_in_force)];
        DecRecord(codes::LeftRightMargins,
                  {Columns(r.state.left), Columns(r.state.right), Columns(r.state.left),
                   Columns(r.state.right), layout.left_margin,
                   layout.page_width - layout.right_margin - right});
        r.margins_changed = true;
    }

    RemoveVerticalStops(inserted);
}

}  // namespace pvx::tarnly
