/*
 * Writes paragraph styles into the style queue and page layouts into the layout queue, as indented
 * lines in a fixed order. The values carry no names, so a line's place alone tells what it means,
 * and adding, dropping or moving one shifts all that follow in its section. The functions share
 * one Lines object for each section; it keeps the indent level in the writer, and helpers rely on
 * the level their caller has set. Its destructor puts the level back to 0 for the next user.
 */
#include "writer/sections.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "writer/queue_text.h"
#include "writer/section_lines.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kFullMargin = 1440;

// A line of text that may stand in the head: without line ends or control characters.
std::string LineText(const std::string& text) {
    // The comparison is made on unsigned values, so that characters from 128 up are kept; as
    // signed ones they would be negative and fall below 32.
    std::string line;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 32) line += c;
    }
    return line;
}

// The header and footer frames' values that follow from a margin: value x part / 1440 of a
// full margin, and part itself once the margin is full.
int32_t Share(int32_t margin, int32_t part) {
    // With a margin of 720, a part of 792 gives 720 * 792 / 1440 = 396 and a part of 72 gives 36.
    // The division rounds down: 110 * 72 / 1440 is 5. From 1440 on, the result no longer grows
    // with the margin.
    if (margin >= kFullMargin) return part;
    const auto product =
        static_cast<uint32_t>(static_cast<uint32_t>(margin) * static_cast<uint32_t>(part));
    return static_cast<int32_t>(product / kFullMargin);
}

// Sets no indent level itself and writes at the one WriteLayout left, which is 2. Each count comes
// before the items it counts: the number of columns, then for each column its start, end and
// number of tabs, followed by a kind and a position for each tab.
void WriteColumns(Lines& lines, const PageLayout& layout) {
    lines.Number(layout.column_count);
    for (int c = 0; c < layout.column_count && c < kMaxLayoutColumns; ++c) {
        const LayoutColumn& column = layout.columns[static_cast<size_t>(c)];
        lines.Numbers({column.start, column.end, column.tab_count});
        for (int t = 0; t < column.tab_count; ++t)
            lines.Numbers({column.tabs[static_cast<size_t>(t)].kind,
                           column.tabs[static_cast<size_t>(t)].position});
    }
}

void WriteHeaderArea(Lines& lines, const PageLayout& l) {
    lines.At(1).Text("[hrght]").Text("[lyfrm]");
    lines.At(2).Numbers({1, 11200, 0, 0, l.width, 1440, 0, 1, 3});
    lines.Text("1 0 0 0 0 0 0").Numbers({0, 0, 1});
    lines.At(1).Text("[frmlay]");
    // The header frame is as high as the top margin. For a margin of 720 the two shares are 36 and
    // 396. The left margin and the width less the right margin, such as 12240 - 1440 = 10800,
    // stand near the end as the edges of the text.
    lines.At(2).Numbers({l.top_margin,
                         l.width,
                         1,
                         l.left_margin,
                         Share(l.top_margin, 72),
                         1,
                         Share(l.top_margin, 792),
                         l.right_margin,
                         0,
                         1,
                         0,
                         1,
                         1,
                         0,
                         1,
                         l.left_margin,
                         l.width - l.right_margin,
                         1,
                         3,
                         9360});
    lines.At(1).Text("[txt]");
    // The ">" ends the area's empty text and stands without TABs, as the footer's does.
    lines.At(0).Text(">");
}

void WriteFooterArea(Lines& lines, const PageLayout& l) {
    lines.At(1).Text("[frght]").Text("[lyfrm]");
    lines.At(2).Numbers({1, 13248, 0, 14400, l.width, 15840, 0, 1, 3});
    lines.Text("1 0 0 0 0 0 0").Numbers({0, 0, 2});
    lines.At(1).Text("[frmlay]");
    // Where the body text ends, measured from the top of the page. For a length of 15840 and a
    // bottom margin of 720 that is 15120, and the share of 36 added below gives 15156.
    const int32_t text_bottom = l.length - l.bottom_margin;
    lines.At(2).Numbers({l.length,
                         l.width,
                         1,
                         l.left_margin,
                         Share(l.bottom_margin, 720),
                         1,
                         text_bottom + Share(l.bottom_margin, 72),
                         l.right_margin,
                         0,
                         1,
                         0,
                         1,
                         1,
                         0,
                         1,
                         l.left_margin,
                         l.width - l.right_margin,
                         2,
                         2,
                         4680,
                         3,
                         9360});
    lines.At(1).Text("[txt]");
    lines.At(0).Text(">");
}

}  // namespace

// The lines go straight into w.style_queue, so styles stand in the document in the order of the
// calls. Values left out of a definition are written as they stand in the StyleDefinition, since
// each line is needed to keep the others in place.
void WriteStyle(TarnlyWriter& w, const StyleDefinition& s) {
    Lines lines(w, w.style_queue);
    // A style indented on both sides is a left-aligned one: its indents carry the rest.
    const int32_t alignment = s.alignment == 16 ? 1 : s.alignment;
    lines.At(0).Text("[tag]");
    lines.At(1).Text(s.name).Text("0").Text("[fnt]");
    // Colour and flags go through Full, which keeps each digit; Number keeps only the last eight.
    lines.At(2).Text(LineText(s.face_name)).Number(s.font_size).Full(s.color).Full(s.font_flags);
    lines.At(1).Text("[algn]");
    lines.At(2).Numbers({alignment, 1, s.indent_all, s.indent_first, s.indent_left});
    lines.At(1).Text("[spc]");
    lines.At(2).Numbers(
        {s.spacing_kind, s.spacing_value, 1, s.space_before, s.space_after, 1, 100});
    lines.At(1).Text("[brk]");
    lines.At(2).Number(s.break_flags);
    lines.At(1).Text("[line]");
    lines.At(2).Numbers({8, 0, 1, 0, 1, 1, 1, 10, 10, 1});
    lines.At(1).Text("[spec]");
    lines.At(2).Number(0).Number(s.special_b).Text(s.special_text);
    lines.Numbers({0, s.special_d, s.special_e, s.special_c, s.special_a, 0, 0});
    lines.At(1).Text("[nfmt]");
    lines.At(2).Numbers({s.number_width, s.number_b, s.number_c}).Text(".").Text(",").Text("$");
    // The number of stops tells a reader how many pairs of kind and position come before the right
    // indent, which closes the section.
    lines.At(1).Text(s.name).Number(s.tab_count);
    for (int t = 0; t < s.tab_count && t < kMaxStyleStops; ++t)
        lines.Numbers(
            {s.tabs[static_cast<size_t>(t)].kind, s.tabs[static_cast<size_t>(t)].position});
    lines.Number(s.indent_right);
}

// The index serves only for the name: layout 0 is "Standard", layout 1 is "2", layout 2 is "3".
void WriteLayout(TarnlyWriter& w, const PageLayout& l, int index) {
    Lines lines(w, w.layout_queue);
    lines.At(0).Text("[lay]");
    lines.At(1).Text(index == 0 ? "Standard" : ShortDecimal(index + 1)).Number(l.page_kind);
    lines.Text("[rght]");
    lines.At(2).Numbers({l.length, l.width, 1, l.left_margin, l.bottom_margin, 1, l.top_margin,
                         l.right_margin, l.column_flags});
    lines.Numbers({1, 0, 1, 1, 2});
    // Must follow directly on the level 2 lines above, since the columns take over that level. The
    // header and footer areas set their own.
    WriteColumns(lines, l);
    WriteHeaderArea(lines, l);
    WriteFooterArea(lines, l);
    lines.At(0).Text("[elay]");
}

void WriteAllLayouts(TarnlyWriter& w) {
    // The place in w.layouts gives each layout its name, so changing the order of the list renames
    // the layouts.
    for (size_t i = 0; i < w.layouts.size(); ++i)
        WriteLayout(w, w.layouts[i], static_cast<int>(i));
}

}  // namespace pvx::tarnly::writer
