// The tab stops of a paragraph as RTF writes them.
#include <algorithm>

#include "shared/rtf_keywords.h"
#include "writer/lookahead.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/style_sheet.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

// Writes the tab stops of the current paragraph as "\tx" words with their alignment and leader.
// WriteTabStops first derives limits from centred or right-aligned text and from the indents, then
// adjusts kinds and positions in the writer's own tab table, and only then decides which stops to
// write. StopsToWrite trims trailing default stops when no limit is set. Stops for centred and
// right-aligned text are added last, computed from the margins.
constexpr int32_t kDefaultTabWidth = 720;
constexpr int32_t kMaxTabPosition = 31000;
constexpr int64_t kNoLimit = INT64_MIN;

void WriteLeader(int leader) {
    if (leader == '-') {
        WriteWord(kw::kTlhyph);
    } else if (leader == '_') {
        WriteWord(kw::kTlul);
    } else if (leader != 0) {
        WriteWord(kw::kTldot);
    }
}

void WriteKind(int kind) {
    // Kind 'N' needs no word, since a plain "\tx" is a left-aligned stop.
    if (kind == 'C') WriteWord(kw::kTqc);
    if (kind == 'R') WriteWord(kw::kTqr);
    if (kind == 'D') WriteWord(kw::kTqdec);
}

// How many stops to write when no limit applies: the trailing stops that Word's default
// stops would give anyway are dropped.
int StopsToWrite(const RtfTabTable& tabs, int64_t section_offset) {
    const int count = tabs.count;
    if (count == 0) return 0;
    auto default_like = [&](int i) {
        return tabs.kind[i] == 'N' && tabs.leader[i] == 0 &&
               (tabs.position[i] - section_offset) % kDefaultTabWidth == 0;
    };
    int i = count - 1;
    while (i > 0 && default_like(i))
        --i;
    // Example with offset 0 and plain stops at 1000, 1440, 2160 and 2880: the walk ends at 1000,
    // so keep is 1. The gap of 440 raises it to 2, the gaps of 720 change nothing, and 2160 and
    // 2880 are dropped.
    int keep = default_like(i) ? i : i + 1;
    for (int j = i; j + 1 < count; ++j) {
        if (static_cast<int64_t>(tabs.position[j + 1]) - tabs.position[j] != kDefaultTabWidth) {
            keep = std::max(keep, j + 2);
        }
    }
    // A single stop is not worth dropping: with 1000, 1440 and 2160 keep would be 2 of 3, so all
    // three are written.
    if (keep == count - 1) keep = count;
    if (keep == 0 && tabs.position[0] - section_offset != kDefaultTabWidth) keep = 1;
    return keep;
}

}  // namespace

int WriteTabStops() {
    RtfWriterState& w = Writer();
    RtfTabTable& tabs = w.tabs;
    // Adding base turns a table position into one measured from the page edge.
    const int64_t base = w.tab_base_flag == 1 ? w.left_margin : 0;

    int64_t centre_right_limit = kNoLimit;
    if (w.centre_col != -1 || w.right_col != -1) {
        int64_t column = w.centre_col == -1  ? w.right_col
                         : w.right_col == -1 ? w.centre_col
                                             : std::min(w.centre_col, w.right_col);
        // The nearer of the two columns counts. Column 10 with font_size 24 gives 1440; a
        // tab_limit of 1000 then moves the limit to the midpoint, 1220. Stops beyond it would
        // catch the tab meant for the centre or right stop written at the end.
        centre_right_limit = column * w.doc.font_size * 6;
        if (w.tab_limit != -1 && w.tab_limit < centre_right_limit) {
            centre_right_limit -= (centre_right_limit - w.tab_limit) / 2;
        }
    }
    int64_t indent_limit = kNoLimit;
    if (w.left_indent != 0 || w.first_indent != 0) {
        indent_limit = w.left_indent < 0 ? w.left_indent : 0;
        if (w.first_indent < 0) indent_limit -= w.left_indent;
        int32_t style_indent = StyleIndentValue(w.style);
        if (w.style != -1 && style_indent < indent_limit) indent_limit = style_indent;
    }

    // The first stop past each automatic tab's column takes over its kind, unless it already has
    // one: column 10 means the first stop beyond 1440. This has to precede StopsToWrite, which may
    // drop a stop that is still 'N'.
    for (int a = 0; a < w.auto_tab_count; ++a) {
        const RtfAutoTab& auto_tab = w.auto_tabs[a];
        for (int i = 0; i < tabs.count; ++i) {
            if (tabs.position[i] + base > static_cast<int64_t>(auto_tab.column) * 144) {
                if (tabs.kind[i] == 'N') tabs.kind[i] = auto_tab.kind;
                break;
            }
        }
    }

    if (w.char_set == kRtfMac && !w.in_frame) {
        // The Macintosh reader wants each stop clear of the margin and of the one before.
        int64_t previous = kNoLimit;
        for (int i = 0; i < tabs.count; ++i) {
            int64_t p = tabs.position[i];
            if (p > w.left_margin - base && p < w.right_edge - base) {
                // With margin 1440 and base 0, stops at 1500 and 1600 move to 1584 and 1728.
                p = std::max<int64_t>(p, w.left_margin + 144 - base);
                if (previous != kNoLimit) p = std::max(p, previous + 144);
                tabs.position[i] = ClampTwips(p);
            }
            previous = tabs.position[i];
        }
    }

    const bool limited = centre_right_limit != kNoLimit || indent_limit != kNoLimit;
    const int64_t section_offset = w.tab_base_flag == 0 ? w.doc.writer_section_left : 0;
    // Any limit, even one of 0 or below, turns the trimming of default stops off.
    const int count = limited ? tabs.count : StopsToWrite(tabs, section_offset);
    const int64_t lowest = w.in_frame ? w.frame_text_distance : w.left_margin - base;
    for (int i = 0; i < count; ++i) {
        int64_t p = tabs.position[i];
        if (p <= lowest) continue;
        // Positions from the page edge lose the margin, as "\tx" counts from there: stop 2160 with
        // margin 1440 becomes 720.
        int64_t written = w.tab_base_flag == 1 ? p
                          : w.in_frame         ? p - w.frame_text_distance
                                               : p - w.left_margin;
        written = std::min<int64_t>(written, kMaxTabPosition);
        if (centre_right_limit != kNoLimit && written > centre_right_limit) continue;
        if (indent_limit != kNoLimit && written <= indent_limit) continue;
        WriteKind(tabs.kind[i]);
        WriteLeader(tabs.leader[i]);
        WriteKeywordSigned(kw::kTx, written);
    }

    const int64_t text_width = static_cast<int64_t>(w.right_edge) - w.left_margin;
    if (w.centre_col != -1) {
        WriteWord(kw::kTqc);
        if (w.centre_leader != -1) WriteWord(kw::kTldot);
        // With margins at 1440 and 10800 the text is 9360 wide, so the centre stop is at 4680 and
        // the right one at 9360, before shift_left is added.
        WriteKeywordSigned(kw::kTx, w.shift_left + text_width / 2);
    }
    if (w.right_col != -1) {
        WriteWord(kw::kTqr);
        if (w.right_leader != -1) WriteWord(kw::kTldot);
        WriteKeywordSigned(kw::kTx, text_width + w.shift_left);
    }
    return 0;
}

}  // namespace pvx
