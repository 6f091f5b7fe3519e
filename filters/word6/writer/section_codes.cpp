// The section codes: page, margins, header and footer distances, page numbering, text columns
// and outline numbering.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/fonts.h"
#include "writer/sections.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

// Ten columns to the inch at 1440 twips an inch, so 85 columns make 12240 twips, the Letter width.
constexpr int64_t kTwipsPerColumn = 144;
// Six lines to the inch, so 66 lines make 15840 twips, the Letter height.
constexpr int64_t kTwipsPerLine = 240;

// Products of record parameters are worked out in 64 bits and saturate here, so a huge count ends
// at the int32 limit instead of wrapping round.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A negative parameter counts as not given and yields the fallback; zero is a real value and is
// kept.
int64_t Or(int value, int64_t fallback) {
    return value < 0 ? fallback : value;
}

// Whether the record's parameters have run out (its RS, or the end of the input, is next).
bool RecordEnded() {
    // The byte is only peeked at: it goes back unless the input has ended, so the next parameter
    // read still finds it.
    int b = pvx::InByte();
    if (b == -1) return true;
    pvx::UnreadByte(b);
    return b == pvx::kRs;
}

// Gives Word's page number format: 0 arabic, 1 and 2 upper and lower roman, 3 and 4 upper and
// lower letters. For another style, or none given, -1 tells the caller to leave the current format
// alone.
int PageNumberFormat(int style) {
    switch (style) {
        case 0:
            return 0;
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 2;
        case 5:
            return 1;
        default:
            return -1;
    }
}

// Shares the letter and roman codes with PageNumberFormat, but an unknown style becomes arabic (0)
// here rather than an error. Only the bullet style writes font, so the caller has to clear it
// beforehand.
uint8_t OutlineFormat(int style, int32_t& font) {
    switch (style) {
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 2;
        case 5:
            return 1;
        case 6:
            font = FontIndex("Symbol", 1, 1);
            return 255;
        case 7:
            return 7;
        case 8:
            return 5;
        case 9:
            return 6;
        default:
            return 0;
    }
}

// The record gives the right margin as an edge measured from the left of the page, so it is
// subtracted from the page width known at this moment; a later width change does not recompute it.
// With nothing given and a width of 12240, left is 10 * 144 = 1440 and right is 12240 - 75 * 144 =
// 1440. A twips parameter wins over its column count.
int LeftRightMargins(SectionProperties& sep) {
    WriterState& w = W();
    pvx::ParamDecRead();
    pvx::ParamDecRead();
    const int64_t a = Or(pvx::ParamDecRead(), 10);
    const int64_t cc = Or(pvx::ParamDecRead(), 75);
    const int32_t left = Clamp32(Or(pvx::ParamDecRead(), a * kTwipsPerColumn));
    const int64_t edge = Or(pvx::ParamDecRead(), cc * kTwipsPerColumn);
    const int64_t width = sep.page_width.value;
    const int32_t right = width > edge ? Clamp32(width - edge) : 0;
    int result = 0;
    // The comparison is with the value, present or not: a margin equal to the default stays absent
    // from the list and starts no new section.
    if (left != sep.left_margin.value) {
        sep.left_margin.Set(left);
        result = 1;
    }
    if (right != sep.right_margin.value) {
        sep.right_margin.Set(right);
        result = 1;
    }
    // Kept even when nothing changed, because TextColumns overwrites the margin values and
    // ColumnsOff restores them from here.
    w.saved_left_margin = left;
    w.saved_right_margin = right;
    return result;
}

// The twips parameter is applied second and so overrides the line count: 3 lines alone give 720.
// With neither given the distance stays as it was, yet a new section is still reported.
int Distance(Prop<int32_t>& distance) {
    const int lines = pvx::ParamDecRead();
    const int twips = pvx::ParamDecRead();
    if (lines >= 0) distance.Set(Clamp32(lines * kTwipsPerLine));
    if (twips >= 0) distance.Set(twips);
    return 1;
}

// Stores a column definition without switching it on: the values are filled in but no presence
// byte is set, which is left to ColumnsBegin. That is why 0 is returned on success too. Edges come
// twice, first in whole columns for all n, then in twips as a refinement.
int TextColumns(SectionProperties& sep) {
    const int flags = pvx::ParamHexRead();
    const int n = pvx::ParamDecRead();
    // The count is checked before it is used to index the fixed arrays here and in the section
    // record.
    if (flags < 0 || n < 1 || n > kMaxColumns) return 0;
    int64_t left[kMaxColumns] = {};
    int64_t right[kMaxColumns] = {};
    // A column's left edge lies beyond the previous one's right edge, its right edge beyond
    // its left.
    auto place = [&](int i, int64_t l, int64_t r) {
        // Overlapping or empty columns are pushed apart by one twip, which keeps a width of at
        // least 1. If the previous column ends at 5760 and this one claims to start at 5000, it
        // starts at 5761.
        if (i > 0 && l <= right[i - 1]) l = right[i - 1] + 1;
        if (r <= l) r = l + 1;
        left[i] = l;
        right[i] = r;
    };
    for (int i = 0; i < n; ++i) {
        const int l = pvx::ParamDecRead();
        const int r = pvx::ParamDecRead();
        pvx::ParamDecRead();
        // Nothing in sep has been touched yet, so the earlier definition stays in force.
        if (l < 0 || r < 0) return 0;  // a column is missing: the definition is dropped
        place(i, l * kTwipsPerColumn, r * kTwipsPerColumn);
    }
    for (int i = 0; i < n; ++i) {
        const int l = pvx::ParamDecRead();
        const int r = pvx::ParamDecRead();
        pvx::ParamDecRead();
        // The twips edges may be left out: from the first missing pair on, columns keep the edges
        // worked out from whole columns.
        if (l < 0 || r < 0) break;
        place(i, l, r);
    }
    sep.columns_minus_one.value = n - 1;
    sep.line_between.value = (flags & 0x10) != 0 ? 1 : 0;
    sep.evenly_spaced.value = 0;
    // The outer column edges become the page margins. On a 12240 page, columns 10-40 and 45-75
    // give a left margin of 1440, widths of 4320 each, a spacing of 720 and a right margin of
    // 12240 - 10800 = 1440.
    sep.left_margin.value = Clamp32(left[0]);
    sep.right_margin.value = Clamp32(sep.page_width.value - right[n - 1]);
    for (int i = 0; i < n; ++i) {
        sep.column_widths[i] = Clamp32(right[i] - left[i]);
        if (i + 1 < n) sep.column_spacings[i] = Clamp32(left[i + 1] - right[i]);
    }
    return 0;
}

// Takes the columns out of the list and puts back the margins last set by LeftRightMargins. The
// margins' presence bytes are not cleared, so once set the restored margins go on being written.
// Without clear the widths, spacings and count survive.
void ColumnsOff(SectionProperties& sep, bool clear) {
    WriterState& w = W();
    sep.columns_minus_one.present = 0;
    sep.line_between.present = 0;
    sep.evenly_spaced.present = 0;
    sep.columns_present = 0;
    sep.left_margin.value = w.saved_left_margin;
    sep.right_margin.value = w.saved_right_margin;
    if (!clear) return;
    sep.columns_minus_one.value = 0;
    sep.line_between.value = 0;
    // One evenly spaced column, the same state ResetSectionProperties starts from.
    sep.evenly_spaced.value = 1;
    for (int32_t& width : sep.column_widths)
        width = 0;
    for (int32_t& spacing : sep.column_spacings)
        spacing = 0;
}

// Reads up to nine levels, stopping early when the record runs out; levels not reached keep what
// they had. The texts of all levels lie end to end in outline_text and are told apart by their
// lengths alone, so they must be stored in reading order, before and after text for one level,
// then the next.
int OutlineNumbering(SectionProperties& sep) {
    const int levels = pvx::ParamDecRead();
    int used = 0;
    for (int i = 0; i < levels && !RecordEnded(); ++i) {
        if (i >= kOutlineLevels) {
            // A level beyond the ninth: its six parameters are read and dropped.
            pvx::ParamDecRead();
            DropIrText();
            pvx::ParamDecRead();
            pvx::ParamDecRead();
            DropIrText();
            pvx::ParamDecRead();
            continue;
        }
        OutlineLevel& level = sep.outline[i];
        level.start = pvx::ParamDecRead();
        // The room passed shrinks as texts are added. With "(" and ")" on the first level, used is
        // 2 and the second level's text begins at byte 2.
        const int before = ReadIrTextBytes(sep.outline_text + used, kOutlineText - used);
        used += before;
        level.before_length = static_cast<uint8_t>(before);
        // OutlineFormat sets the font for a bullet only; without this a redefined level would keep
        // its old font.
        level.font = 0;
        level.format = OutlineFormat(pvx::ParamDecRead(), level.font);
        pvx::ParamDecRead();
        const int after = ReadIrTextBytes(sep.outline_text + used, kOutlineText - used);
        used += after;
        level.after_length = static_cast<uint8_t>(after);
        level.follows_previous = static_cast<uint8_t>(pvx::ParamDecRead());
    }
    sep.outline_present = 1;
    W().numbering_defined = 0;
    return 1;
}

}  // namespace

// Defaults go into the values alone, because other code reads them without looking at presence:
// LeftRightMargins compares with the margins and subtracts from the page width.
void ResetSectionProperties(SectionProperties& sep) {
    sep = SectionProperties{};
    sep.header_distance.value = 720;
    sep.footer_distance.value = 720;
    sep.page_width.value = 12240;
    sep.page_height.value = 15840;
    sep.left_margin.value = 1800;
    sep.right_margin.value = 1800;
    sep.top_margin.value = 1440;
    sep.bottom_margin.value = 1440;
    sep.evenly_spaced.value = 1;
    // EncodeOlst writes all nine levels, so those a definition leaves out go into the list with
    // these settings. The indent of 360 twips also stays for defined levels, as OutlineNumbering
    // does not set it.
    for (OutlineLevel& level : sep.outline) {
        level = OutlineLevel{};
        level.format = 255;
        level.before_length = 1;
        level.font = 1;
        level.start = 1;
        level.indent = 360;
    }
}

// Page numbering and column definitions alter the record but return 0, so by themselves they do
// not start a new section.
int HandleSectionCode(int code, SectionProperties& sep) {
    switch (code) {
        case c::PageOrientation:
            // Landscape needs an explicit 1; another value, or a missing one, gives portrait.
            sep.orientation.Set(pvx::ParamDecRead() == 1 ? 2 : 1);
            return 1;
        case c::PageWidth: {
            const int64_t columns = Or(pvx::ParamDecRead(), 85);
            // A width in twips, when given, replaces the one computed from the column count.
            sep.page_width.Set(Clamp32(Or(pvx::ParamDecRead(), columns * kTwipsPerColumn)));
            return 1;
        }
        case c::PageLength: {
            pvx::ParamDecRead();
            pvx::ParamDecRead();
            const int64_t lines = Or(pvx::ParamDecRead(), 66);
            pvx::ParamDecRead();
            sep.page_height.Set(Clamp32(Or(pvx::ParamDecRead(), lines * kTwipsPerLine)));
            return 1;
        }
        case c::TopMargin: {
            pvx::ParamDecRead();
            const int64_t lines = Or(pvx::ParamDecRead(), 6);
            sep.top_margin.Set(Clamp32(Or(pvx::ParamDecRead(), lines * kTwipsPerLine)));
            return 1;
        }
        case c::BottomMargin: {
            const int64_t lines = Or(pvx::ParamDecRead(), 6);
            sep.bottom_margin.Set(Clamp32(Or(pvx::ParamDecRead(), lines * kTwipsPerLine)));
            return 1;
        }
        case c::LeftRightMargins:
            return LeftRightMargins(sep);
        case c::HeaderMargin:
            return Distance(sep.header_distance);
        case c::FooterMargin:
            return Distance(sep.footer_distance);
        case c::PageNumberStart: {
            pvx::ParamDecRead();
            pvx::ParamDecRead();
            const int64_t high = Or(pvx::ParamDecRead(), 0);
            const int64_t low = Or(pvx::ParamDecRead(), 0);
            sep.restart_page_numbers.Set(1);
            // The start number arrives as two bytes, high first: 1 and 4 give 260.
            sep.page_number_start.Set(Clamp32(high * 256 + low));
            if (int f = PageNumberFormat(pvx::ParamDecRead()); f >= 0)
                sep.page_number_format.Set(static_cast<uint8_t>(f));
            return 0;
        }
        case c::PageNumberStyle: {
            pvx::ParamDecRead();
            if (int f = PageNumberFormat(pvx::ParamDecRead()); f >= 0)
                sep.page_number_format.Set(static_cast<uint8_t>(f));
            return 0;
        }
        case c::ColumnDefinition:
            return TextColumns(sep);
        case c::ColumnsBegin:
            // Switches on the values TextColumns stored earlier, the margins included.
            sep.columns_minus_one.present = 1;
            sep.line_between.present = 1;
            sep.evenly_spaced.present = 1;
            sep.left_margin.present = 1;
            sep.right_margin.present = 1;
            sep.columns_present = 1;
            return 1;
        // Columns end here but their definition is kept, unlike at ColumnsEnd.
        case c::TableRowEnd:
            ColumnsOff(sep, false);
            return 1;
        case c::ColumnsEnd:
            ColumnsOff(sep, true);
            return 1;
        case c::NumberingDefinition:
            return OutlineNumbering(sep);
        default:
            return 0;
    }
}

}  // namespace word6::writer
