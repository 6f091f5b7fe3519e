/*
 * Builds the paragraph's tab stops from keywords and writes them as ruler records. Kind and leader
 * keywords fill the slot just past the counted stops, and AddTabPosition completes that slot and
 * counts it. EmitTabTable later extends the list with default stops and compares it with the list
 * last written, so unchanged stops produce no output. TabCharacter uses the same list to follow
 * the line width and to choose the code for a tab. The list holds at most kMaxTabStops entries.
 */
#include "reader/tab_stops.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/tabs.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// Gives a slot the defaults of a left stop without leader, so nothing is inherited from an earlier
// list. The index may equal the count; in a full list that slot does not exist and the call does
// nothing.
void PrepareSlot(TabList& list, int index) {
    if (index >= kMaxTabStops) return;
    list.kinds[index] = 'N';
    list.leaders[index] = 0;
}

// The paragraph's own list begins with the first tab keyword of the paragraph.
void BeginOwnList(RtfReader& r) {
    if (r.para.tabs_defined) return;
    r.tabs.current.count = 0;
    PrepareSlot(r.tabs.current, 0);
    r.para.tabs_defined = true;
}

// Can be zero or negative when the margins take up the whole page; callers then get few or no
// default stops.
int32_t TextWidth(const RtfReader& r) {
    return r.doc.page_width - r.doc.right_margin - r.doc.left_margin;
}

bool SameStops(const TabList& a, const TabList& b) {
    if (a.count != b.count) return false;
    // Only the counted entries are compared; what lies behind them may be left over from longer
    // lists.
    for (int i = 0; i < a.count; ++i) {
        if (a.positions[i] != b.positions[i] || a.kinds[i] != b.kinds[i] ||
            a.leaders[i] != b.leaders[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void WriteTabList(const RtfReader& r, const TabList& list) {
    TabTable& table = Tabs();
    table.count = list.count;
    std::copy_n(list.positions, list.count, table.positions);
    std::copy_n(list.kinds, list.count, table.kinds);
    std::copy_n(list.leaders, list.count, table.leaders);
    EmitRuler(0, list.count, list.positions, list.kinds, list.leaders, nullptr);
    EmitTabStops(r.doc.left_margin);
}

void ResetTabStops(RtfReader& r) {
    TabList& list = r.tabs.current;
    int32_t width = TextWidth(r);
    int32_t step = r.para.default_tab_width;
    list.count = 0;
    for (int32_t position = 0; list.count < kMaxTabStops; position += step) {
        list.positions[list.count] = position;
        PrepareSlot(list, list.count);
        ++list.count;
        // The stop beyond the width is stored before the loop ends: width 2000 and step 720 give
        // 0, 720, 1440 and 2160. A step of zero or less leaves the single stop at 0 instead of
        // repeating it.
        if (position > width || step <= 0) break;
    }
}

void EmitTabTable(RtfReader& r) {
    TabList& list = r.tabs.current;
    int32_t width = TextWidth(r);
    int32_t step = r.para.default_tab_width;
    // The step is tested first because it divides below. An empty list is left empty, since there
    // is no last stop to continue from.
    if (list.count > 0 && step > 0 &&
        ((!r.para.tabs_defined && r.para.left_indent != 0) ||
         list.positions[list.count - 1] <= width)) {
        int32_t last = list.positions[list.count - 1];
        // The next multiple of the step strictly after the last stop: with step 720, a last stop
        // at 1000 continues at 1440 and one at 1440 continues at 2160. Multiples left of the
        // paragraph's indent are skipped.
        int32_t position = last < 0 ? 0 : (last / step + 1) * step;
        for (; position <= width && list.count < kMaxTabStops; position += step) {
            if (position < r.para.left_indent) continue;
            list.positions[list.count] = position;
            PrepareSlot(list, list.count);
            ++list.count;
        }
    }
    if (SameStops(list, r.tabs.written)) return;
    r.tabs.written = list;
    WriteTabList(r, list);
}

// Expects the stops in ascending order and keeps them so. A stop already at p keeps its kind and
// leader, and nothing is marked for output.
void InsertTabStop(RtfReader& r, int32_t p) {
    TabList& list = r.tabs.current;
    int at = 0;
    while (at < list.count && list.positions[at] < p)
        ++at;
    if (at < list.count && list.positions[at] == p) return;
    if (at >= kMaxTabStops) return;
    int keep = std::min(list.count, kMaxTabStops - 1);  // a full list drops its last stop
    // Shifts from the end down so that no entry is overwritten before it is moved. In a full list
    // of 50, keep is 49: entry 48 moves to 49, and the old entry 49 is lost.
    for (int i = keep; i > at; --i) {
        list.positions[i] = list.positions[i - 1];
        list.kinds[i] = list.kinds[i - 1];
        list.leaders[i] = list.leaders[i - 1];
    }
    list.positions[at] = p;
    PrepareSlot(list, at);
    list.count = keep + 1;
    r.doc.paragraph_flags |= para::kTabsChanged;
    MarkPending(r, pending::kTabs);
}

void ClearTabStops(RtfReader& r) {
    r.tabs.current.count = 0;
}

void EmitStyleTabs(RtfReader& r, const TabList& style_stops) {
    // A full copy, because the loop below overwrites the positions, kinds and leaders of the live
    // list; it is put back after the style's stops are written.
    TabList paragraph = r.tabs.current;
    TabList& list = r.tabs.current;
    list.count = std::min(style_stops.count, kStyleTabsMax);
    for (int i = 0; i < list.count; ++i) {
        list.positions[i] = style_stops.positions[i];
        PrepareSlot(list, i);
    }
    TabList shifted = list;
    WriteTabList(r, list);
    list = paragraph;
    // The stream now holds the style's stops, so the paragraph's own count as unwritten.
    for (int i = 0; i < shifted.count; ++i)
        shifted.positions[i] += r.doc.left_margin;
    r.tabs.written = shifted;
}

void SaveTabState(RtfReader& r, TabSnapshot& into) {
    into.current = r.tabs.current;
    into.written = r.tabs.written;
    into.tabs_defined = r.para.tabs_defined;
    // The sub-document still sees the main text's stops, but its first tab keyword begins a list
    // of its own.
    r.para.tabs_defined = false;
}

void RestoreTabState(RtfReader& r, const TabSnapshot& from) {
    r.tabs.current = from.current;
    r.tabs.written = from.written;
    r.para.tabs_defined = from.tabs_defined;
}

int SetTabKind(RtfReader& r, int id, int) {
    BeginOwnList(r);
    TabList& list = r.tabs.current;
    if (list.count < kMaxTabStops) {
        // Stored in the slot that the next position will complete, so the kind has to come before
        // its \tx.
        list.kinds[list.count] = id == kw::kTqr ? 'R' : id == kw::kTqc ? 'C' : 'D';
    }
    SkipRtfDelimiter();
    return 0;
}

int SetTabLeader(RtfReader& r, int id, int) {
    BeginOwnList(r);
    TabList& list = r.tabs.current;
    if (list.count < kMaxTabStops) {
        char leader = id == kw::kTldot    ? '.'
                      : id == kw::kTlhyph ? '-'
                      : id == kw::kTlul   ? '_'
                                          : '=';
        list.leaders[list.count] = static_cast<uint8_t>(leader);
    }
    SkipRtfDelimiter();
    return 0;
}

int AddTabPosition(RtfReader& r, int, int) {
    BeginOwnList(r);
    TabList& list = r.tabs.current;
    int n = ReadTwips();
    // \tqr \tldot \tx2880 as the first tab keywords give one right stop at 2880 with a dot leader.
    // A negative position is not counted, and the kind and leader stay in the slot for the next
    // \tx.
    if (n >= 0 && list.count < kMaxTabStops) {
        list.positions[list.count] = n;
        ++list.count;
        PrepareSlot(list, list.count);
    }
    r.doc.paragraph_flags |= para::kTabsChanged;
    MarkPending(r, pending::kLayout);
    return 0;
}

int SetDefaultTab(RtfReader& r, int, int) {
    r.para.default_tab_width = ReadTwips();
    ResetTabStops(r);
    EmitTabTable(r);
    return 0;
}

int TabCharacter(RtfReader& r, int, int code) {
    ParagraphState& p = r.para;
    RtfDocumentState& d = r.doc;
    if (code != 0) SkipRtfDelimiter();
    // Text after an earlier right tab is still flush right; that has to end before the new tab
    // begins.
    if (p.right_tab_open) {
        CodeBare(codes::FlushRightEnd);
        p.flush_right_open = false;
        p.right_tab_open = false;
    }
    FlushIfPending(r);
    int32_t x_width = CharWidth('x');
    int32_t before = d.line_width;
    // Adding the width of an x first makes a tab move at least that far: from 700 with an x of
    // 120, the search starts at 820 and passes a stop at 720.
    d.line_width += x_width;
    const TabList& list = r.tabs.current;
    char kind = 'N';
    if (list.count > 0) {
        int at = 0;
        while (at < list.count && list.positions[at] < d.line_width)
            ++at;
        if (at < list.count) {
            kind = list.kinds[at];
            d.line_width = list.positions[at];
        } else {
            d.line_width = list.positions[list.count - 1];
        }
    }
    if (kind == 'D') {
        CodeBare(codes::DecimalTab);
    } else if (kind == 'R') {
        // A right tab does not take the stop as the new line width; it counts just one x. The
        // column is in units of 144 twips, so a width of 2880 adds 20 to the margin's column.
        d.line_width = before + x_width;
        int column = d.left_margin_column + d.line_width / 144;
        DecRecord(codes::FlushRightBegin, {44, column, column});
        p.flush_right_open = true;
        p.right_tab_open = true;
    } else {
        CodeBare(codes::AdvanceToNextStop);
    }
    return 0;
}

}  // namespace pvx::rtf
