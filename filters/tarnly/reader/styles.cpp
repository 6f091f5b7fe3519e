/*
 * Writes the codes that switch a paragraph style on and off, in two settings. EmitStyles writes
 * each style once as a named definition, running ApplyStyle and EndStyle with definition set. In
 * the text, ApplyStyle first ends the style in force, then writes the new one's codes and what
 * belongs to the paragraph itself: space, number, contents mark and column break. r.state.style
 * tells which style is open, and layout_tabs_pending carries unwritten layout tabs from the end of
 * one style to the start of the next.
 */
#include "reader/styles.h"

#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "reader/attributes.h"
#include "reader/fonts.h"
#include "reader/numbering.h"
#include "reader/tab_stops.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

// Space before and after a paragraph is also given as one HardReturn for every 240 twips;
// more than a page of them is not written.
constexpr int kMaxSpaceLines = 66;
constexpr char kSpaceTooLarge[] =
    "space before or after a paragraph of more than a page was cut to a page";

constexpr int32_t kCharacterBits = 0xFFF;  // the attribute bits a style applies

// The style's alignment bits as attribute bits.
int32_t AlignmentBits(const Style& s) {
    // The result lines up with the bits from 8192 to 65536 that ApplyStyle tests, apart from the
    // character bits below 4096.
    return (s.alignment & 0xF) << kAlignmentShift;
}

// Part lines are dropped: 500 twips give two returns, 200 give none, and a negative value gives
// none.
void SpaceLines(int32_t twips) {
    int32_t lines = twips / 240;
    if (lines > kMaxSpaceLines) {
        Warn(kExitWarningPartial, kSpaceTooLarge);
        lines = kMaxSpaceLines;
    }
    for (int32_t i = 0; i < lines; ++i)
        DecRecord(codes::HardReturn, {1});
}

// Holds the exact twips beside the whole lines, so 360 is written as 360 and 1. Zero writes no
// record.
void SpaceRecord(int code, int32_t twips) {
    if (twips != 0) DecRecord(code, {twips, twips / 240});
}

// Each colour part is either full or off: a red of 0x80 becomes 255, and only 0 stays 0.
int Component(int32_t color, int shift) {
    return ((color >> shift) & 0xFF) != 0 ? 255 : 0;
}

}  // namespace

int StyleFind(const TarnlyReader& r, const std::string& name) {
    for (int i = 0; i < r.style_count && i < static_cast<int>(r.styles.size()); ++i) {
        if (r.styles[static_cast<size_t>(i)].name == name) return i;
    }
    return -1;
}

int TocLevel(const TarnlyReader& r, const std::string& name) {
    // The third contents name is empty until one is read, so without this test a nameless style
    // would be taken for level 2.
    if (name.empty()) return -1;
    for (int i = 0; i < 3; ++i) {
        if (r.toc_names[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

bool MultiColumnPage(const TarnlyReader& r) {
    // The index is not checked here, so ApplyLayout must have brought it into range first.
    return r.layouts[static_cast<size_t>(r.layout_in_force)].columns.count >= 2;
}

void ApplyStyle(TarnlyReader& r, int index, bool definition) {
    if (index < 0 || index >= static_cast<int>(r.styles.size())) return;
    const Style& s = r.styles[static_cast<size_t>(index)];
    const bool numbered = !s.numbering_text.empty() && index != r.footnote_style;
    if (!definition) {
        // Styles do not nest in the text: the open one is closed before the new name is written,
        // and EndStyle needs its index for that.
        if (r.state.style >= 0) EndStyle(r, r.state.style, false);
        CodeBegin(codes::NamedFormatBegin);
        OutEscapedText(s.name, false);
        ParamDecWord(index);
        CodeEnd();
        r.state.style = index;
        // Cleared before the style's codes, so a value found after them was set while this style
        // was being applied.
        r.pending_line = 0;
    }
    const ToggleMode mode = definition ? ToggleMode::Definition : ToggleMode::Style;
    int32_t& word = definition ? r.definition_word : r.state.attributes;

    bool own_tabs = (s.break_flags & kBreakOwnTabs) != 0 && s.tab_count > 0;
    if (own_tabs) {
        LoadTabs(s.tabs.data(), s.tab_count);
        // Definitions are written before the first ApplyLayout sets the left edge, so they use
        // 1440, the default left margin.
        WriteTabs(definition ? 1440 : r.state.left);
    }
    if (s.rule_flags & 3) {
        CodeBegin(codes::ParagraphBorder);
        ParamHexWord(((s.rule_flags & 1) != 0 ? 0x1000 : 0) | ((s.rule_flags & 2) != 0 ? 0x10 : 0));
        CodeEnd();
    }
    FontChange(r, s.font, s.size, definition);
    SetColor(r, Component(s.color, 0), Component(s.color, 8), Component(s.color, 16));
    // The two loops leave out 4096, which lies between the character bits and the alignment bits.
    for (int32_t bit = 1; bit <= 2048; bit <<= 1) {
        if ((s.attributes & bit) != 0) AttributeByBit(r, bit, word, mode);
    }
    for (int32_t bit = 8192; bit <= 65536; bit <<= 1) {
        if ((AlignmentBits(s) & bit) != 0) AttributeByBit(r, bit, word, mode);
    }
    if (s.first_indent > 0 || s.base_indent > 0 || s.following_indent > 0 || s.right_indent > 0) {
        // A numbered paragraph starts at the base indent and its other lines move in by the first
        // indent, which leaves room for the number. With a left edge of 1440, base 0, first 360
        // and following 720, a numbered style gets 1440 and 1800, any other 1800 and 2160.
        const int32_t left = r.state.left + s.base_indent;
        if (numbered)
            WriteIndents(r, left, left + s.first_indent, s.right_indent);
        else
            WriteIndents(r, left + s.first_indent, left + s.following_indent, s.right_indent);
        if (definition) r.line_x = 0;
    }
    SpaceRecord(codes::SpaceBefore, s.space_before);
    SpaceRecord(codes::SpaceAfter, s.space_after);
    if (definition) return;

    // What follows belongs to this one paragraph and not to the style's codes, which is why a
    // definition has already returned.
    CodeBare(codes::NamedFormatCodesEnd);
    // A style with its own stops has just written them, so the layout's stops must not follow and
    // replace them. The pending mark is cleared either way.
    if (r.layout_tabs_pending && !own_tabs) {
        LoadLayoutTabs(r);
        WriteTabs(r.state.left);
    }
    r.layout_tabs_pending = false;
    SpaceLines(s.space_before);
    PrepareNumber(r, index);
    // The aligned line starts after the space lines, so that their returns do not fall inside it.
    if (r.pending_line != 0) {
        StartAlignedLine(r, r.pending_line);
        r.pending_line = 0;
    }
    r.state.toc_level = TocLevel(r, s.name);
    if (r.state.toc_level >= 0) {
        HexRecord(codes::MarkedTextBegin, {r.state.toc_level});
        // The level is kept so that EndStyle closes the mark with the same level it was opened
        // with.
        r.state.toc_open = r.state.toc_level;
    }
    if (MultiColumnPage(r)) {
        // The break before is written at once, while the one after is only noted for the end of
        // each paragraph. Both need a page of at least two columns.
        if ((s.break_flags & kBreakColumnAfter) != 0) r.state.column_break_each = true;
        if ((s.break_flags & kBreakColumnBefore) != 0) CodeBare(codes::ColumnBreak);
    }
}

void EndStyle(TarnlyReader& r, int index, bool definition) {
    if (index < 0 || index >= static_cast<int>(r.styles.size())) return;
    const Style& s = r.styles[static_cast<size_t>(index)];
    // Worked out again from the style itself, so the bits to switch off do not depend on what the
    // text toggled meanwhile.
    r.definition_word = (s.attributes & kCharacterBits) | AlignmentBits(s);
    if (!definition) {
        if (r.state.toc_open >= 0) {
            HexRecord(codes::MarkedTextEnd, {r.state.toc_open});
            r.state.toc_open = -1;
        }
        CodeBegin(codes::NamedFormatEnd);
        OutEscapedText(s.name, false);
        ParamDecWord(index);
        CodeEnd();
        r.state.style = -1;
    }
    // Bits outside the style's own set are left on here.
    r.state.attributes &= ~r.definition_word;
    if ((s.break_flags & kBreakOwnTabs) != 0 && s.tab_count > 0) {
        // The layout's stops are loaded but not written; the next ApplyStyle writes them unless
        // its style brings its own.
        LoadLayoutTabs(r);
        if (!definition) r.layout_tabs_pending = true;
    }
    if (s.rule_flags & 3) {
        CodeBegin(codes::ParagraphBorder);
        ParamHexWord(0);
        CodeEnd();
    }
    // Every row of the style goes off with its codes, the alignment rows too.
    const ToggleMode mode = definition ? ToggleMode::Definition : ToggleMode::Style;
    for (int row = 0; row < kAttributeCount; ++row)
        AttributeSet(r, row, false, r.definition_word, mode);
    r.definition_word = 0;
    if (definition) return;
    CodeBare(codes::NamedFormatCodesEnd);
    // Written after the style's codes have ended, so the space lines stand outside it.
    SpaceLines(s.space_after);
    if (MultiColumnPage(r) && (s.break_flags & kBreakColumnAfter) != 0)
        r.state.column_break_each = false;
}

// The index written here is the one ApplyStyle and EndStyle write with the name in the text, so
// the order of r.styles must not change afterwards.
void EmitStyles(TarnlyReader& r) {
    for (int i = 0; i < r.style_count && i < static_cast<int>(r.styles.size()); ++i) {
        CodeBegin(codes::NamedFormatDefinition);
        OutEscapedText(r.styles[static_cast<size_t>(i)].name, false);
        ParamDecWord(i);
        // Each definition starts with no attributes on, as ApplyStyle collects them in this word
        // and not in r.state.
        r.definition_word = 0;
        ApplyStyle(r, i, true);
        CodeBare(codes::NamedFormatOffCodes);
        EndStyle(r, i, true);
        CodeEnd();
    }
}

}  // namespace pvx::tarnly
