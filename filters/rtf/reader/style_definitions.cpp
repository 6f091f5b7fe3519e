/*
 * Writes the styles of the table as named format definitions: name and base, then the codes that
 * turn the formatting on, then behind NamedFormatOffCodes those that end it. The indent and tab
 * writers work on the reader's own paragraph state, so WriteStyleDefinitions saves that state
 * before the loop and puts it back after. Writing a definition can also change the style in the
 * table, which gains stops and a default size.
 */
#include <algorithm>
#include <cstdlib>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/attribute_flush.h"
#include "reader/characters.h"
#include "reader/font_table.h"
#include "reader/line_layout.h"
#include "reader/paragraph_layout.h"
#include "reader/record_out.h"
#include "reader/style_sheet.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"

namespace pvx::rtf {
namespace {

struct StyleAttribute {
    int32_t bit;
    int on;
    int off;
};

// The character flags a definition writes, in the order it writes them.
constexpr StyleAttribute kDefinitionOrder[] = {
    {attr::kBold, codes::BoldOn, codes::BoldOff},
    {attr::kItalic, codes::ItalicOn, codes::ItalicOff},
    {attr::kUnderline, codes::UnderlineOn, codes::UnderlineOff},
    {attr::kStrikeout, codes::StrikeoutOn, codes::StrikeoutOff},
    {attr::kOutline, codes::OutlineOn, codes::OutlineOff},
    {attr::kSuperscript, codes::SuperscriptOn, codes::SuperscriptOff},
    {attr::kSubscript, codes::SubscriptOn, codes::SubscriptOff},
    {attr::kSmallCaps, codes::SmallCapsOn, codes::SmallCapsOff},
};

// A stop at p joins the style's own, in order, unless one stands there already.
void AddStyleStop(RtfStyle& s, int32_t p) {
    int at = 0;
    while (at < s.tab_count && s.tab_positions[at] < p)
        ++at;
    // A full list takes no further stop.
    if ((at < s.tab_count && s.tab_positions[at] == p) || s.tab_count >= kStyleTabsMax) return;
    // Moving from the end down copies each stop before it is overwritten. With stops at 720 and
    // 2160, a stop at 1440 goes to index 1 and 2160 moves to index 2.
    for (int i = s.tab_count; i > at; --i) {
        s.tab_positions[i] = s.tab_positions[i - 1];
        s.tab_kinds[i] = s.tab_kinds[i - 1];
        s.tab_leaders[i] = s.tab_leaders[i - 1];
    }
    s.tab_positions[at] = p;
    s.tab_kinds[at] = 'L';
    s.tab_leaders[at] = 0;
    ++s.tab_count;
}

void WriteStyleStops(RtfReader& r, const RtfStyle& s) {
    TabList list;
    list.count = s.tab_count;
    for (int i = 0; i < s.tab_count; ++i) {
        list.positions[i] = s.tab_positions[i];
        list.kinds[i] = s.tab_kinds[i];
        list.leaders[i] = s.tab_leaders[i];
    }
    WriteTabList(r, list);
}

void WriteDefinition(RtfReader& r, int k) {
    // A reference, not a copy: the stops, flags and size added below stay in the table.
    RtfStyle& s = (*r.styles.table)[static_cast<size_t>(k)];
    CodeBegin(codes::NamedFormatDefinition);
    WriteEscapedText(r, s.name);
    OutByte(kUs);
    // The definition carries the table index, not the style's RTF number; based_on holds an RTF
    // number and is therefore looked up first.
    ParamDecWord(k);
    if (s.based_on >= 0) {
        int base = FindStyleNumber(r, s.based_on);
        if (base >= 0) WriteStyleReference(r, codes::NamedFormatBasedOn, base);
    }
    bool sized = (s.character_flags & attr::kStyleSize) != 0 && s.size > 0;
    if (s.line_spacing != 0) {
        // The sign of the spacing is dropped. A sized style gets at least its font height: size is
        // in half points, so size 24 is 12 points or 240 twips. A spacing of -200 becomes 240, and
        // (240 + 60) / 120 gives 2.
        int32_t spacing = std::abs(s.line_spacing);
        if (sized) spacing = std::max(spacing, 10 * s.size);
        DecRecord(codes::LineSpacing, {0, (spacing + 60) / 120, spacing});
    }
    // One alignment is written at most: right goes before centred, and centred before justified.
    if ((s.paragraph_flags & style_flag::kRight) != 0) {
        DecRecord(codes::FlushRightBegin, {10, 72, 13});
    } else if ((s.paragraph_flags & style_flag::kCentred) != 0) {
        DecRecord(codes::CenterBegin, {0, 72, 13});
    } else if ((s.paragraph_flags & style_flag::kJustified) != 0) {
        CodeBare(codes::JustifyFull);
    }
    if ((s.paragraph_flags & style_flag::kLayout) != 0) {
        // The indents need stops to reach them: \li720 with \fi-360 adds stops at 720 and 360.
        // Setting kTabs makes the list go out even when the style had no \tx.
        AddStyleStop(s, s.left_indent);
        AddStyleStop(s, s.left_indent + s.first_indent);
        s.paragraph_flags |= style_flag::kTabs;
    }
    if ((s.paragraph_flags & style_flag::kTabs) != 0) WriteStyleStops(r, s);
    if (s.left_indent != 0 || s.first_indent != 0) {
        r.para.indent_run_written = false;
        WriteStyleIndents(r, s.left_indent, s.first_indent, StyleTabStops(s));
    }
    if ((s.character_flags & (attr::kStyleFont | attr::kStyleSize)) != 0) {
        // The font record carries a size too, so a style that names only a font gets 24 half
        // points. The line spacing above was settled before this and is not raised by it.
        if (!sized) {
            s.size = 24;
            s.character_flags |= attr::kStyleSize;
        }
        int32_t font = s.font >= 0 ? s.font : 0;
        WriteFontChangeRecord(r, 0, font, FontNumberToIndex(r, font), s.size);
    }
    for (const StyleAttribute& a : kDefinitionOrder) {
        if ((s.character_flags & a.bit) != 0) CodeBare(a.on);
    }
    if (s.language >= 0) DecRecord(codes::Language, {s.language});
    // Codes before this mark start the style's formatting, and codes behind it end it; a new
    // attribute needs both halves.
    CodeBare(codes::NamedFormatOffCodes);
    if (s.line_spacing != 0) DecRecord(codes::LineSpacing, {0, 2, 240});
    if ((s.paragraph_flags & style_flag::kJustified) != 0) CodeBare(codes::JustifyLeft);
    for (const StyleAttribute& a : kDefinitionOrder) {
        if ((s.character_flags & a.bit) != 0) CodeBare(a.off);
    }
    CodeEnd();
}

}  // namespace

// The definitions leave no trace in the paragraph: its stops, indents and indent marks are
// as before.
void WriteStyleDefinitions(RtfReader& r, int first) {
    // Nothing is written when the sheet added no style.
    if (!r.styles.table || first >= r.styles.count) return;
    ParagraphState& p = r.para;
    TabList stops = r.tabs.current;
    TabList written = r.tabs.written;
    bool indent_written = p.indent_written;
    int32_t line_width = r.doc.line_width;
    for (int k = first; k < r.styles.count; ++k)
        WriteDefinition(r, k);
    r.tabs.current = stops;
    r.tabs.written = written;
    p.indent_written = indent_written;
    p.indent_run_written = false;
    r.doc.line_width = line_width;
    // The limit is worked out again last, once the stops and the line width are back.
    ComputeLineLimit(r);
}

}  // namespace pvx::rtf
