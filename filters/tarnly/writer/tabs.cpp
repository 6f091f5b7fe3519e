/*
 * Turns tab stops, line spacing and tab characters into the tags and text of the current
 * paragraph. Both ruler handlers read their stops into the format state, shift them to the left
 * margin where needed and pass them to PlaceRuler, which either marks the ruler for the next
 * paragraph or gives it to the layout. The two spacing handlers meet in SetSpacing, which writes a
 * tag only on a change. Stop kinds are coded by TabKind, so those of the state and of a layout can
 * be compared directly.
 */
#include "writer/tabs.h"

#include <algorithm>
#include <array>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "writer/diversion.h"
#include "writer/handlers.h"
#include "writer/layouts.h"
#include "writer/params.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

constexpr size_t kTagParamsMax = 299;
constexpr int32_t kDecimalComma = ',';
constexpr int32_t kDecimalPoint = '.';

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The ruler in force changed: in the text it goes with the next paragraph; before any text it
// is the layout's own.
void PlaceRuler(TarnlyWriter& w) {
    FormatState& s = w.state;
    // Diverted text has its ruler marked even if it equals the layout's. In the body a ruler that
    // matches the layout needs no mark of its own.
    if (OutputDiverted(w) || (w.body_text_seen && TabsDiffer(w))) {
        s.tabs_changed = true;
        s.ruler_reset_pending = false;
        return;
    }
    LayoutTabs(w, w.current_layout);
    s.tabs_changed = false;
    // An earlier paragraph has put a ruler into the text, so going back to the layout's stops has
    // to be announced as well.
    if (s.ruler_in_text) s.ruler_reset_pending = true;
}

void SetSpacing(TarnlyWriter& w, int32_t value, int32_t twips) {
    // An unchanged value writes no tag and also leaves the stored twips as they were.
    if (value == w.state.line_spacing) return;
    w.state.line_spacing = value;
    w.state.line_spacing_twips = twips;
    WriteSpacingTag(w, w.text.paragraph);
    w.para.spacing_tag_in_paragraph = true;
}

}  // namespace

// The low part holds the index of the letter and the two top bits of 16 the leader. 'D' with a dot
// leader gives 4 + 0x8000 = 0x8004; an unknown letter counts as 'L', which is 1.
int32_t TabKind(int kind_letter, int leader) {
    constexpr int kLetters[] = {0, 'L', 'C', 'R', 'D'};
    int32_t kind = 1;
    for (int i = 0; i < 5; ++i) {
        if (kLetters[i] == kind_letter) {
            kind = i;
            break;
        }
    }
    if (leader == '-') kind += 0x4000;
    if (leader == '.') kind += 0x8000;
    if (leader == '_') kind += 0xC000;
    return kind;
}

void WriteRulerTag(const FormatState& state, int queue) {
    std::string pairs;
    int written = 0;
    for (int i = 0; i < state.tab_count; ++i) {
        const std::string pair = FullDecimal(state.tab_kinds[static_cast<size_t>(i)]) + "," +
                                 ShortDecimal(state.tab_positions[static_cast<size_t>(i)]) + ",";
        // The head is rebuilt for each stop because its length grows with the count: "1,9," has
        // four characters and "1,10," five. The first stop that would pass 299 ends the list, and
        // the rest are left out.
        const std::string head = "1," + std::to_string(written + 1) + ",";
        if (head.size() + pairs.size() + pair.size() > kTagParamsMax) break;
        pairs += pair;
        ++written;
    }
    QueueText("<:R1," + std::to_string(written) + "," + pairs + ">", queue);
}

void WriteSpacingTag(TarnlyWriter& w, int queue) {
    QueueText("<:S+" + ShortDecimal(w.state.line_spacing_twips) + ">", queue);
}

bool TabsDiffer(const TarnlyWriter& w) {
    // Only the first column of the layout is compared, even when the layout has several.
    const LayoutColumn& column = w.layouts[static_cast<size_t>(w.current_layout)].columns[0];
    const FormatState& s = w.state;
    if (column.tab_count != s.tab_count) return true;
    for (int i = 0; i < s.tab_count; ++i) {
        const TabStop& stop = column.tabs[static_cast<size_t>(i)];
        if (stop.kind != s.tab_kinds[static_cast<size_t>(i)] ||
            stop.position != s.tab_positions[static_cast<size_t>(i)])
            return true;
    }
    return false;
}

void TabsFromMargin(TarnlyWriter& w) {
    FormatState& s = w.state;
    int first = 0;
    // Only the leading run of stops is dropped, which relies on rising positions. With a left edge
    // of 1440, stops at 720, 1440 and 2160 leave one stop, at 720.
    while (first < s.tab_count && s.tab_positions[static_cast<size_t>(first)] <= s.text_left)
        ++first;
    int kept = 0;
    for (int i = first; i < s.tab_count; ++i, ++kept) {
        // The list is packed in place; kept does not run ahead of i, so no stop is overwritten
        // before it has been read.
        s.tab_kinds[static_cast<size_t>(kept)] = s.tab_kinds[static_cast<size_t>(i)];
        s.tab_positions[static_cast<size_t>(kept)] =
            Clamp32(int64_t{s.tab_positions[static_cast<size_t>(i)]} - s.text_left);
    }
    s.tab_count = kept;
}

int HandleLineSpacing(TarnlyWriter& w) {
    ParamDec(w);
    const int32_t half_lines = ParamDec(w);
    const int status = w.handler_status;
    int32_t twips = ParamDec(w);
    if (w.handler_status != status) {
        // Without a twips value the half lines count 120 each: 3 half lines make 360.
        twips = Clamp32(int64_t{half_lines} * 120);
        w.handler_status = status;
    } else if (twips == 0) {
        twips = kSingleSpacingTwips;
    }
    CodeSkip();
    // The compared value is nine eighths of the twips, so 360 becomes 405, while the tag is
    // written from the plain 360.
    SetSpacing(w, Clamp32(int64_t{twips} * 9 / 8), twips);
    return w.handler_status;
}

int HandleLineHeight(TarnlyWriter& w) {
    const int32_t twips = ParamDec(w);
    CodeSkip();
    // A height of 0 leaves the spacing in force unchanged.
    if (twips != 0) SetSpacing(w, twips, twips);
    return w.handler_status;
}

int HandleTabStopScale(TarnlyWriter& w) {
    FormatState& s = w.state;
    std::array<char, kMaxStateStops> kinds{};
    std::array<uint8_t, kMaxStateStops> leaders{};
    int mode = 0;
    int count = 0;
    ReadRulerCode(&mode, &count, s.tab_positions.data(), kinds.data(), leaders.data(), nullptr,
                  kMaxStateStops);
    s.tab_count = std::clamp(count, 0, kMaxStateStops);
    for (int i = 0; i < s.tab_count; ++i)
        s.tab_kinds[static_cast<size_t>(i)] =
            TabKind(kinds[static_cast<size_t>(i)], leaders[static_cast<size_t>(i)]);
    // Only mode 1 positions are shifted by the left edge; in other modes they are taken as read.
    if (mode == 1) TabsFromMargin(w);
    PlaceRuler(w);
    return w.handler_status;
}

int HandleTabStopTable(TarnlyWriter& w) {
    ReadTabStopCodes(codes::TabStopTable);
    const TabTable& t = Tabs();
    FormatState& s = w.state;
    // Stops beyond what the state can hold are dropped.
    s.tab_count = std::clamp(t.count, 0, kMaxStateStops);
    for (int i = 0; i < s.tab_count; ++i) {
        s.tab_positions[static_cast<size_t>(i)] = t.positions[i];
        s.tab_kinds[static_cast<size_t>(i)] = TabKind(t.kinds[i], t.leaders[i]);
    }
    TabsFromMargin(w);
    PlaceRuler(w);
    return w.handler_status;
}

int HandleTab(TarnlyWriter& w) {
    // A tab covered by an indent (parameter 1) stands for no tab of the text.
    if (ParamDecReadOpt() != 1) QueueText("\t", w.text.paragraph);
    CodeSkip();
    return w.handler_status;
}

int HandleFlushRightBegin(TarnlyWriter& w) {
    const int32_t kind = ParamDec(w);
    CodeSkip();
    // The parameter is a character code: a point or comma asks for alignment on that sign, which a
    // plain tab stands for. Other values turn on right alignment instead.
    if (kind == kDecimalPoint || kind == kDecimalComma)
        QueueText("\t", w.text.paragraph);
    else
        w.state.char_attributes |= kAlignRightBit;
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer
