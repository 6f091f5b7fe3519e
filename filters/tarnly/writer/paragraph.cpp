#include "writer/paragraph.h"
#include "writer/frames.h"

#include <cstdint>
#include <string>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "writer/attributes.h"
#include "writer/fonts.h"
#include "writer/format_state.h"
#include "writer/headers.h"
#include "writer/layouts.h"
#include "writer/paragraph_move.h"
#include "writer/queue_text.h"
#include "writer/tabs.h"

namespace pvx::tarnly::writer {

namespace {

// The weights of the tags in front of the text, which count towards its first line.
constexpr int kStyleWeight = 10;
constexpr int kFontWeight = 5;
constexpr int kCentredLineWeight = 5;
constexpr int kAlignmentWeight = 10;
constexpr int kSpacingWeight = 7;
constexpr int kRulerWeight = 80;
constexpr int kRulerResetWeight = 4;
constexpr int kIndentWeight = 10;
constexpr int kColumnBreakWeight = 5;
// An indent may not bring a line closer than this to the right edge of the text.
constexpr int64_t kIndentRoom = 1440;

// The alignment tag of the paragraph, and its weight; empty when none.
std::string AlignmentTag(const FormatState& s, int& weight) {
    weight = kAlignmentWeight;
    if ((s.char_attributes & kAlignCentreBit) != 0) {
        weight = kCentredLineWeight;
        return "<+B>";
    }
    if ((s.char_attributes & kAlignRightBit) != 0) return "<+A>";
    if ((s.paragraph_alignment & kAlignRightBit) != 0) return "<+A>";
    if ((s.paragraph_alignment & kAlignLeftBit) != 0) return "<+@>";
    if ((s.paragraph_alignment & kAlignCentreBit) != 0) return "<+B>";
    if ((s.paragraph_alignment & kAlignFullBit) != 0) return "<+C>";
    return "";
}

// The captured indents as a tag: only on a page of one column and with room left on the line.
bool WriteIndentTag(TarnlyWriter& w) {
    if (w.para.indent_first == 0 && w.para.indent_left == 0 && w.para.indent_right == 0)
        return false;
    if (w.layouts[static_cast<size_t>(w.current_layout)].column_count != 1) return false;
    const FormatState& s = w.state;
    // Compared as the 32-bit unsigned values they are in the format.
    const auto limit = static_cast<uint32_t>(int64_t{s.text_right} - kIndentRoom);
    const auto first = static_cast<uint32_t>(int64_t{s.text_left} + w.para.indent_first);
    const auto left = static_cast<uint32_t>(int64_t{s.text_left} + w.para.indent_left);
    if (first > limit || left > limit) return false;
    WriteBodyTag(w, "<:I0," + ShortDecimal(w.para.indent_first) + "," +
                        ShortDecimal(w.para.indent_left) + "," + ShortDecimal(w.para.indent_right) +
                        ">");
    return true;
}

}  // namespace

bool ParagraphHasText(const TarnlyWriter& w) {
    return QueueLength(w.text.paragraph) > 0;
}

int FlushParagraph(TarnlyWriter& w, bool end_paragraph, bool write_page_tags) {
    FormatState& s = w.state;
    const bool has_text = ParagraphHasText(w);
    int weights = 0;
    if (w.fw.table_open && InTable(w)) {
        // A cell's text gives up the picture waiting for the cell, and follows its line.
        if (w.fw.table_picture_state == 2 && has_text) GiveUpCellPicture(w);
        WritePendingCellLine(w);
    }

    if (w.para.style_switch_pending && s.text_in_paragraph && !s.style_name.empty()) {
        if (w.para.line_break_before_style) WriteBodyTag(w, "\r\n");
        WriteBodyTag(w, "@" + s.style_name + "@");
        weights += kStyleWeight;
        w.para.tags_written = true;
    }
    if (w.para.font_restore_pending && s.font_given) {
        s.font_number = w.para.restore_font_number;
        s.font_size = w.para.restore_font_size;
    }
    w.para.font_restore_pending = false;
    w.para.style_switch_pending = false;

    if ((s.font_given || s.color_given) && (s.text_in_paragraph || end_paragraph)) {
        WriteFontTag(w, true, w.text.body);
        weights += kFontWeight;
        w.para.tags_written = true;
    }

    if (end_paragraph && s.text_in_paragraph) {
        int weight = 0;
        const std::string tag = AlignmentTag(s, weight);
        if (!tag.empty()) {
            WriteBodyTag(w, tag);
            weights += weight;
            w.para.tags_written = true;
        }
        // A reader keeps a spacing for the paragraph it stands in: it goes in front, unless
        // the paragraph's own spacing record put it into the text.
        if (s.line_spacing != kSingleSpacing && !w.para.spacing_tag_in_paragraph) {
            WriteSpacingTag(w, w.text.body);
            weights += kSpacingWeight;
            w.para.tags_written = true;
        }
    }

    // In a header or footer whose own ruler did not change, the ruler of the text around it.
    const bool in_header = w.header_footer_depth > 0;
    const FormatState* ruler = &s;
    if (in_header && !s.tabs_changed && PeekSaved(w, 0) != nullptr) ruler = PeekSaved(w, 0);
    if ((ruler->tabs_changed && has_text) || (ruler->tab_count > 0 && in_header)) {
        WriteRulerTag(*ruler, w.text.body);
        weights += kRulerWeight;
        w.para.tags_written = true;
        if (ruler == &s) {
            s.ruler_in_text = true;
            s.ruler_reset_pending = false;
        }
    } else if (s.ruler_reset_pending && has_text) {
        WriteBodyTag(w, "<:R>");
        weights += kRulerResetWeight;
        w.para.tags_written = true;
        s.ruler_in_text = false;
        s.ruler_reset_pending = false;
    }

    if (w.para.indent_captured && has_text) {
        if (WriteIndentTag(w)) {
            weights += kIndentWeight;
            w.para.tags_written = true;
        }
    } else if ((s.pending_left_indent != 0 || s.pending_right_indent != 0) && has_text) {
        WriteBodyTag(w, "<:I" + ShortDecimal(s.pending_left_indent) + ",0,0," +
                            ShortDecimal(s.pending_right_indent) + ">");
        weights += kIndentWeight;
        w.para.tags_written = true;
    }

    if (w.para.column_break_pending) {
        WriteBodyTag(w, "<:c>");
        weights += kColumnBreakWeight;
        w.para.tags_written = true;
        w.para.column_break_pending = false;
    }
    w.para.indent_captured = false;
    w.para.style_indent_captured = false;
    w.para.tags_written = w.para.tags_written || (end_paragraph && has_text);

    if (write_page_tags) EmitHeaderTags(w);
    const int64_t moved = MoveParagraph(w, weights);

    if (end_paragraph) {
        WriteBodyTag(w, "\r\n");
        if (w.para.tags_written) {
            WriteBodyTag(w, "\r\n");
            w.para.tags_written = false;
        }
        w.text.line_start = true;
        w.para.spacing_tag_in_paragraph = false;
    }
    w.para.line_break_before_style = false;
    const int64_t total = moved + weights;
    return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

void ParagraphEnd(TarnlyWriter& w) {
    FormatState& s = w.state;
    const int32_t kept = s.char_attributes;
    if (!w.from_break_path) {
        const int spacing = ParamDecReadOpt();
        if (spacing != -1 && spacing != 0) {
            // A blank line that stands for space before a paragraph.
            CodeSkip();
            return;
        }
    }
    FlushParagraph(w, true, w.header_footer_depth == 0);
    s.text_in_paragraph = false;
    if (!w.from_break_path) CodeSkip();
    if (kept != 0) {
        s.char_attributes = 0;
        ReassertAttributes(w, kept, s.char_attributes);
        s.char_attributes &= ~kLineAlignmentBits;
    }
    s.paragraph_start = true;
    if (s.revision_on) QueueText("<:VS+>", w.text.paragraph);
    if (s.deleted_open) QueueText("<:VS->", w.text.paragraph);
    AdvanceLine(w);
    if (s.pending_font_set) {
        s.font_number = s.pending_font_number;
        s.font_size = s.pending_font_size;
        s.pending_font_set = false;
    }
    if (s.pending_color_set) {
        s.red = s.pending_red;
        s.green = s.pending_green;
        s.blue = s.pending_blue;
        s.pending_color_set = false;
    }
    w.para.font_restore_pending = false;
}

}  // namespace pvx::tarnly::writer
