// The paragraph group (0xD3): line height and spacing, tab sets, justification, paragraph
// spacing and the first-line indent.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/text_loop.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kFractionOne = 65536;
constexpr int32_t kSpacingRounding = 3275;  // added to the fraction before it is used
constexpr int32_t kHalf = 0x8000;
// Blank lines a paragraph end writes for the spacing: more than a page holds serve no
// document, and a damaged value would repeat them at every paragraph.
constexpr int32_t kSpaceAfterLinesMax = 16;

constexpr int kTabRepeat = 0x80;
constexpr int kTabLeader = 0x10;

// The low three bits choose the kind; values 4 to 7 have no letter and give 0.
uint8_t TabKindOf(int type) {
    switch (type & 0x07) {
        case 0:
            return 'L';
        case 1:
            return 'C';
        case 2:
            return 'R';
        case 3:
            return 'D';
        default:
            return 0;
    }
}

}  // namespace

int HandleLineHeight(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> height = f->Twips(0);
    if (!height) return 0;
    r.state.line_height = *height;
    DecRecord(codes::LineHeight, {*height});
    return 0;
}

int HandleLineSpacing(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> fraction = f->U16(0);
    std::optional<int32_t> whole = f->U16(2);
    if (!fraction || !whole) return 0;
    const uint16_t a = static_cast<uint16_t>(*whole * 240);
    // Brings the fraction to twips of a 240-twip line: 32768 * 100 / 27306 is 120, so a spacing of
    // one and a half gives 240 + 120 = 360.
    const uint16_t b = static_cast<uint16_t>(*fraction * 100 / 27306);
    const uint16_t spacing = static_cast<uint16_t>(a + b);
    r.state.line_spacing = spacing;
    // Rounds to whole lines and then doubles, so the result is even: 360 gives 2 lines and a value
    // of 4.
    const int32_t half_lines = ((spacing + 120) / 240) * 2;
    DecRecord(codes::LineSpacing, {half_lines, half_lines, spacing});
    return 0;
}

int HandleTabSet(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> relative = f->Byte(0);
    std::optional<int32_t> stored_offset = f->U16(1);
    std::optional<int32_t> entries = f->Byte(3);
    if (!relative || !stored_offset || !entries) return 0;
    DocumentState& s = r.state;
    // Positions of a relative set are stored with this offset included, and it is taken off each
    // one below. Other sets use 0.
    const int32_t offset = *relative != 0 ? WpuToTwips(*stored_offset) : 0;
    std::fill(std::begin(s.tab_positions), std::end(s.tab_positions), 0);
    int count = 0;
    uint8_t last_kind = 0;
    // Stops when the table is full, whatever count the record states, and the break below ends it
    // when the record runs out of entries.
    for (int e = 0; e < *entries && count < kTabStopsMax; ++e) {
        std::optional<int32_t> type = f->Byte(4 + 3 * e);
        std::optional<int32_t> value = f->U16(5 + 3 * e);
        if (!type || !value) break;
        // A repeat entry holds a number of stops in its low seven bits and the distance between
        // them as its value. After a stop at 720 twips, type 0x83 with a distance of 720 adds
        // 1440, 2160 and 2880. The offset is not taken off again, because the previous position
        // already lacks it.
        if ((*type & kTabRepeat) != 0) {
            for (int k = 0; k < (*type & 0x7F) && count < kTabStopsMax; ++k) {
                const int32_t previous = count > 0 ? s.tab_positions[count - 1] : 0;
                s.tab_positions[count] = previous + WpuToTwips(*value);
                // Repeated stops take the kind and leader of the stop before them; with none
                // before, both are 0.
                s.tab_kinds[count] = last_kind;
                s.tab_leaders[count] = count > 0 ? s.tab_leaders[count - 1] : 0;
                ++count;
            }
            continue;
        }
        last_kind = TabKindOf(*type);
        s.tab_positions[count] = WpuToTwips(*value) - offset;
        s.tab_kinds[count] = last_kind;
        s.tab_leaders[count] =
            (*type & kTabLeader) != 0 ? static_cast<uint8_t>(s.leader_number & 0xFF) : 0;
        ++count;
    }
    s.tab_count = count;
    s.tabs_relative = *relative;
    if (*relative != 0) {
        bool at_zero = false;
        int first_positive = -1;
        for (int i = 0; i < count; ++i) {
            if (s.tab_positions[i] == 0) at_zero = true;
            if (first_positive == -1 && s.tab_positions[i] > 0) first_positive = i;
        }
        // A relative set with stops beyond zero but none at zero gets a left stop there, put
        // before the first positive one to keep the order: -360 and 720 become -360, 0 and 720.
        if (!at_zero && first_positive != -1) InsertTabStop(s, first_positive, 0, 'L', 0);
    }
    EmitTabSet(r);
    return 0;
}

int HandleJustification(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> j = f->Byte(0);
    if (!j) return 0;
    r.state.justification = *j;
    WriteJustification(*j, true);
    return 0;
}

int HandleParagraphSpacing(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> fraction = f->U16(0);
    std::optional<int32_t> whole = f->U16(2);
    if (!fraction || !whole) return 0;
    // The rounding lets a fraction just short of a half count as one: 29493 + 3275 reaches kHalf.
    const int32_t frac = *fraction + kSpacingRounding;
    int32_t n = *whole;
    // One line is the normal step between paragraphs, so just what exceeds it is kept, and a
    // spacing of one line with less than half a line more stores zeros. Nothing is written here.
    if (n > 1 || (n == 1 && frac >= kHalf)) {
        n -= 1;
        // A fraction beyond a whole line (a damaged value) adds a whole line.
        const int32_t divisor = std::max(kFractionOne / frac, 1);
        // The fraction is added as a whole division of a line. For whole 2 and fraction 13109, n
        // is 1, frac is 16384 and the divisor 4, giving 240 + 60 = 300 twips and one blank line.
        const int32_t twips = n * 240 + 240 / divisor;
        if (frac >= kHalf) n += 1;
        r.space_after_twips = twips;
        // The cap applies to the blank lines alone; the twips keep the full value.
        r.space_after_lines = std::min(n, kSpaceAfterLinesMax);
    } else {
        r.space_after_twips = 0;
        r.space_after_lines = 0;
    }
    return 0;
}

int HandleFirstLineIndent(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> units = f->S16(0);
    if (!units) return 0;
    DocumentState& s = r.state;
    const auto a = static_cast<int16_t>(WpuToTwips(*units));
    if (a != 0) {
        s.temporary_indent = a;
        s.first_line_indent = a;
        // A new tab set is written only when this search finds nothing and a stop has to be added.
        if (FindTabStop(r, a, 1, 4, 1) == -1) {
            // A vertical-bar stop marks where the first line begins.
            int index = s.tab_count;
            // The new stop goes where the second search points, or at the end when it finds
            // nothing or the table is empty.
            if (s.tab_count > 0) {
                int32_t beyond = FindTabStop(r, a, 1, 2, 1);
                if (beyond != -1) index = beyond;
            }
            // With no free place left, the last stop gives way to the bar instead of writing past
            // the arrays.
            if (index >= kTabStopsMax) {
                s.tab_positions[kTabStopsMax - 1] = a;
                s.tab_kinds[kTabStopsMax - 1] = 'V';
                s.tab_leaders[kTabStopsMax - 1] = 0;
            } else {
                InsertTabStop(s, index, a, 'V', 0);
            }
            EmitTabSet(r);
        }
        return 0;
    }
    // An indent of zero undoes the former one. The count is clamped so that the search stays
    // inside the arrays.
    const int count = std::clamp<int32_t>(s.tab_count, 0, kTabStopsMax);
    for (int i = 0; i < count; ++i) {
        if (s.tab_positions[i] != s.first_line_indent) continue;
        // Only a bar stop is taken out, since another kind at that position belongs to the tab
        // set. The search ends at the first stop there, whatever its kind.
        if (s.tab_kinds[i] == 'V') {
            int32_t found = FindTabStop(r, s.tab_positions[i], 1, 4, 1);
            if (found != -1) RemoveTabStop(s, found);
            EmitTabSet(r);
        }
        break;
    }
    // Cleared last, because the loop above finds the old bar by the former indent.
    s.temporary_indent = 0;
    s.first_line_indent = 0;
    return 0;
}

}  // namespace pvx::wp6
