/*
 * Turns the current formatting state into output records and maintains the tab stops held in that
 * state. Callers update DocumentState first and then emit, since the margin, tab and font emitters
 * read whatever it holds at that moment. Both font emitters share one writer, which takes the font
 * from CurrentFont. Tab stops live in parallel arrays of position, kind and leader, whose entries
 * must move together, and tab_count is clamped to the array size before it bounds a loop.
 */
#include "reader/emitters.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "reader/function_record.h"
#include "shared/wp6_charsets.h"

namespace pvx::wp6 {
namespace {

// Divided by a size in twips to give a pitch, with the fraction dropped: 240 gives 10, 200 gives
// 12.
constexpr int32_t kPitchBase = 2400;

// A size that can divide: below 1 twip a size counts as 12 points.
int32_t UsableSize(int32_t size) {
    return size < 1 ? kDefaultFontSize : size;
}

// The flags do not combine: the first one set, in this order, decides. A size of 240 becomes 144
// when fine, even if large is set too. The product is formed in 64 bits so that it cannot overflow
// before the division.
int32_t ScaledSize(const DocumentState& s) {
    const int64_t size = s.font_size;
    const uint8_t f = s.relative_size_flags;
    if ((f & kSizeFine) != 0) return static_cast<int32_t>(size * 60 / 100);
    if ((f & kSizeSmall) != 0) return static_cast<int32_t>(size * 80 / 100);
    if ((f & kSizeLarge) != 0) return static_cast<int32_t>(size * 120 / 100);
    if ((f & kSizeVeryLarge) != 0) return static_cast<int32_t>(size * 150 / 100);
    if ((f & kSizeExtraLarge) != 0) return static_cast<int32_t>(size * 2);
    return static_cast<int32_t>(size);
}

void WriteFontChange(const Wp6Reader& r, int32_t old_size, int32_t new_size) {
    // Both sizes divide kPitchBase below, so zero must be replaced first.
    old_size = UsableSize(old_size);
    new_size = UsableSize(new_size);
    const Wp6FontEntry* font = CurrentFont(r);
    const int32_t number = font != nullptr ? font->number : 0;
    CodeBegin(codes::FontChange);
    ParamDecWord(kPitchBase / old_size);
    ParamDecWord(number);
    ParamDecWord(kPitchBase / new_size);
    ParamDecWord(number);
    ParamDecWord(new_size);
    ParamText(font != nullptr ? font->name.c_str() : "Courier");
    // The two flags are written as a pair; a negative flag10 leaves both out of the record.
    if (font != nullptr && font->flag10 >= 0) {
        ParamDecWord(font->flag10);
        ParamDecWord(font->flag08);
    }
    CodeEnd();
}

// The leader character of the tab set inside a text parameter.
void WriteLeader(const DocumentState& s) {
    // In set 0 the number is itself the byte to write, and 0 means no character. Other sets go
    // through the character conversion, with an underscore when that returns -1.
    if (s.leader_set == 0) {
        if (s.leader_number != 0) PutTextByte(s.leader_number & 0xFF);
    } else if (Wp6CharToText(s.leader_set, s.leader_number) == -1) {
        OutByte('_');
    }
    // The separator follows even when no character was written, keeping one field per stop.
    OutByte(kUs);
}

}  // namespace

const Wp6FontEntry* CurrentFont(const Wp6Reader& r) {
    const int32_t index = r.state.current_font;
    // An index outside the list falls back to the first font, so null means an empty list. The
    // result points into r.fonts, not to a copy.
    if (index >= 0 && static_cast<size_t>(index) < r.fonts.size())
        return &r.fonts[static_cast<size_t>(index)];
    return r.fonts.empty() ? nullptr : &r.fonts.front();
}

void EmitLeftRightMargins(Wp6Reader& r) {
    const DocumentState& s = r.state;
    const int32_t left = s.left_indent + s.left_margin;
    // The right edge is measured from the left side of the page: width 12240 with a right margin
    // of 1440 and no indent gives 10800.
    const int32_t right = s.page_width - s.right_margin - s.right_indent;
    CodeBegin(codes::LeftRightMargins);
    ParamDecWord(10);
    ParamDecWord(75);
    // Adding half of 144 rounds to the nearest column: 1440 gives 10, 1512 gives 11.
    ParamDecWord((left + 72) / 144);
    ParamDecWord((right + 72) / 144);
    ParamDecWord(left);
    ParamDecWord(right);
    CodeEnd();
    r.left_position = left;
}

void EmitTabSet(Wp6Reader& r) {
    const DocumentState& s = r.state;
    const int count = std::clamp<int32_t>(s.tab_count, 0, kTabStopsMax);
    if (count == 0) return;
    int first = 0;
    // Relative stops may lie left of the margin, and the leading negative ones are left out of the
    // ruler: -720, 0, 720 gives a count of 2.
    if (s.tabs_relative != 0) {
        while (first < count && s.tab_positions[first] < 0)
            ++first;
    }
    CodeBegin(codes::TabStopScale);
    ParamHexByteUs(s.tabs_relative != 0 ? 0 : 1);
    ParamDecWord(count - first);
    for (int i = first; i < count; ++i)
        ParamDecWord(s.tab_positions[i]);
    for (int i = first; i < count; ++i) {
        // A kind below 0x20 leaves its field empty, but the separator keeps later fields aligned
        // with their stops.
        if (s.tab_kinds[i] >= 0x20) OutByte(s.tab_kinds[i]);
        OutByte(kUs);
    }
    for (int i = first; i < count; ++i) {
        if (s.tab_leaders[i] != 0)
            WriteLeader(s);
        else
            OutByte(kUs);
    }
    CodeEnd();

    // The shared table takes every stop, including those the ruler left out, and must be filled
    // before EmitTabStops.
    TabTable& t = Tabs();
    t.count = count;
    for (int i = 0; i < count; ++i) {
        t.positions[i] = s.tab_positions[i];
        t.kinds[i] = static_cast<char>(s.tab_kinds[i]);
        uint8_t leader = 0;
        // The table has one byte per leader, so a character from any set but 0 is represented by a
        // dot.
        if (s.tab_leaders[i] != 0)
            leader = s.leader_set == 0 ? static_cast<uint8_t>(s.leader_number) : '.';
        t.leaders[i] = leader;
    }
    EmitTabStops(s.tabs_relative != 0 ? s.left_margin : 0);
}

void EmitFontChange(Wp6Reader& r) {
    // The old size is the unscaled one: 240 with only the large flag set is written as a change
    // from 240 to 288.
    WriteFontChange(r, r.state.font_size, ScaledSize(r.state));
}

void EmitFontSizeChange(Wp6Reader& r, int32_t old_size, int32_t new_size) {
    WriteFontChange(r, old_size, new_size);
}

void EmitColor(int red, int green, int blue) {
    // The index has one bit per nonzero component, plus 8 when any exceeds 127: (255, 0, 0) gives
    // 12 and (100, 100, 0) gives 6.
    int index = 0;
    if (red != 0) index += 4;
    if (green != 0) index += 2;
    if (blue != 0) index += 1;
    if (red > 127 || green > 127 || blue > 127) index += 8;
    CodeBegin(codes::ColorOn);
    for (int v : {index, red, green, blue, 0, 0, 0})
        ParamDecWord(v);
    CodeEnd();
}

// Each scan returns its first hit, which is the nearest stop only while the positions ascend.
int32_t FindTabStop(const Wp6Reader& r, int32_t a, int reference, int direction, int result) {
    const DocumentState& s = r.state;
    const int count = std::clamp<int32_t>(s.tab_count, 0, kTabStopsMax);
    if (count == 0) return -1;
    int64_t base = 0;
    int64_t at = a;
    // Relative stops are shifted to the current column by adding the left edge and all earlier
    // columns with their gutters. A left edge of 1440, one earlier column of 4000 and a gutter of
    // 500 give a base of 5940.
    if (reference == 2 && s.tabs_relative != 0) {
        base = int64_t{s.left_indent} + s.left_margin;
        if (s.columns_on != 0) {
            const int before = std::clamp<int32_t>(s.current_column, 0, kColumnsMax);
            for (int i = 0; i < before; ++i)
                base += int64_t{s.column_widths[i]} + s.gutter_widths[i];
        }
    }
    // Here the stops are absolute, so the position is moved by the left edge instead.
    if (reference == 1 && s.tabs_relative == 0) at += int64_t{s.left_indent} + s.left_margin;
    auto answer = [&](int i) {
        return result == 1 ? i : static_cast<int32_t>(base + s.tab_positions[i]);
    };
    if (direction == 1) {
        for (int i = count - 1; i >= 0; --i) {
            if (base + s.tab_positions[i] < at) return answer(i);
        }
    } else if (direction == 2) {
        for (int i = 0; i < count; ++i) {
            if (at < base + s.tab_positions[i]) return answer(i);
        }
    } else if (direction == 4) {
        for (int i = 0; i < count; ++i) {
            if (base + s.tab_positions[i] == at) return answer(i);
        }
    }
    return -1;
}

void InsertTabStop(DocumentState& s, int index, int32_t position, uint8_t kind, uint8_t leader) {
    int count = std::clamp<int32_t>(s.tab_count, 0, kTabStopsMax);
    // A negative index inserts at the front and one past the end appends. In a full table,
    // appending replaces the last stop.
    if (index < 0) index = 0;
    if (index > count) index = count;
    if (index >= kTabStopsMax) index = kTabStopsMax - 1;
    const int last = std::min(count, kTabStopsMax - 1);  // the slot that receives the top stop
    // Copying from the top down keeps each stop from being overwritten before it has moved.
    for (int i = last; i > index; --i) {
        s.tab_positions[i] = s.tab_positions[i - 1];
        s.tab_kinds[i] = s.tab_kinds[i - 1];
        s.tab_leaders[i] = s.tab_leaders[i - 1];
    }
    s.tab_positions[index] = position;
    s.tab_kinds[index] = kind;
    s.tab_leaders[index] = leader;
    s.tab_count = std::min(count + 1, kTabStopsMax);
}

void RemoveTabStop(DocumentState& s, int index) {
    const int count = std::clamp<int32_t>(s.tab_count, 0, kTabStopsMax);
    // An index without a stop is ignored, which also covers an empty table.
    if (index < 0 || index >= count) return;
    for (int i = index; i + 1 < count; ++i) {
        s.tab_positions[i] = s.tab_positions[i + 1];
        s.tab_kinds[i] = s.tab_kinds[i + 1];
        s.tab_leaders[i] = s.tab_leaders[i + 1];
    }
    // The last slot still holds a copy of the stop that moved down, so it is cleared.
    s.tab_positions[count - 1] = 0;
    s.tab_kinds[count - 1] = 0;
    s.tab_leaders[count - 1] = 0;
    s.tab_count = count - 1;
}

}  // namespace pvx::wp6
