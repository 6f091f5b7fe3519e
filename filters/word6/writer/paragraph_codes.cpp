// The paragraph code handler: justification, keeps, spacing, hyphenation, tabs and style
// switches here; indents, borders, shading, numbering, frames and tables in their own files.
#include <algorithm>
#include <cstdint>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "word6_shared.h"
#include "writer/dispatch.h"
#include "writer/input.h"
#include "writer/paragraph_rules.h"
#include "writer/paragraphs.h"
#include "writer/style_closing.h"
#include "writer/style_sheet.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int32_t kSingleLine = 240;
constexpr int64_t kMostLineSpacing = 0x7FFF;
constexpr int kStyleNameBuffer = 66;

// Sets the justification; 1 unless it already was that.
int Justify(ParagraphProperties& pap, uint8_t value) {
    bool same = pap.justification.present != 0 && pap.justification.value == value;
    pap.justification.Set(value);
    return same ? 0 : 1;
}

int LineSpacing(ParagraphProperties& pap, bool in_text) {
    pvx::ParamDecRead();  // the spacing before
    int half_lines = pvx::ParamDecRead();
    int twips = pvx::ParamDecRead();
    int32_t line = kSingleLine;
    if (!(half_lines < 0 || (half_lines == 2 && twips < 0) || twips == kSingleLine))
        // Word keeps the spacing in 16 bits: a larger count of half lines is held there.
        line = twips >= 0 ? twips
                          : static_cast<int32_t>(
                                std::min<int64_t>(int64_t{half_lines} * 120, kMostLineSpacing));
    // Single spacing right behind a picture's paragraph is that paragraph's own spacing
    // ending (a reader closes it so): the paragraphs after it keep none of their own, as the
    // picture's spacing left them.
    if (in_text && line == kSingleLine && W().picture_spacing_ended) return 0;
    pap.line.Set(line);
    pap.line_multiple = 0;
    return 1;
}

// What the records ahead hold, read behind codes only and given back after: each code goes
// to `at_code` (1: stop, the answer is yes; 0: read on; -1: stop, no); text stops with no, the
// input's end with `at_end`, and so do the first 64 records without an answer.
template <typename AtCode>
bool LookAhead(AtCode at_code, bool at_end) {
    constexpr int kMostRecords = 64;
    std::string ahead;
    bool ended = false;
    auto take = [&]() {
        const int b = ended ? -1 : pvx::InByte();
        if (b == -1)
            ended = true;
        else
            ahead += static_cast<char>(b);
        return b;
    };
    int answer = -1;
    for (int n = 0; n < kMostRecords; ++n) {
        const int b = take();
        if (b != pvx::kEsc) {
            if (ended) answer = at_end ? 1 : -1;
            break;
        }
        int head[4] = {};
        for (int& h : head)
            h = take();
        for (int depth = 1; depth > 0 && !ended;) {
            const int r = take();
            if (r == pvx::kEsc) ++depth;
            if (r == pvx::kRs) --depth;
        }
        if (ended) break;
        answer = at_code(pvx::CodePack(head[1], head[2], head[3]));
        if (answer != 0) break;
        answer = -1;
    }
    PushBack(ahead);
    return answer == 1;
}

// Whether a paragraph mark comes next, before any text, behind paragraph and character codes
// only. A style's end met at the start of a paragraph then ends the range of that (empty)
// paragraph, as a reader ends a range ahead of its last mark, and not the paragraph before.
bool MarkComesBeforeText() {
    return LookAhead(
        [](int code) {
            if (code == c::HardReturn) return 1;
            return IsParagraphCode(code) || IsCharacterCode(code) ? 0 : -1;
        },
        false);
}

int LineHeight(ParagraphProperties& pap) {
    int twips = pvx::ParamDecRead();
    if (twips < 0) twips = 0;
    pap.line_multiple = 0;
    if (twips == 0) {
        pap.line.Set(kSingleLine);
    } else {
        // The height applies only where line spacing is already given.
        pap.line.value = -twips;
    }
    return 1;
}

int TabStops(int code, ParagraphProperties& pap, const SectionProperties& sep) {
    pvx::TabTable& tabs = pvx::Tabs();
    if (code == c::TabStopTable) {
        tabs.twips = 1;  // the exact positions behind the stop bitmap
        pvx::ReadTabStopCodes(code);
        pvx::UnreadByte(pvx::kRs);
        SubtractMarginFromTabs(sep.left_margin.value);
    } else {
        int kind = 0;
        int count = 0;
        pvx::ReadRulerCode(&kind, &count, tabs.positions, tabs.kinds, tabs.leaders, nullptr,
                           pvx::kTabStopsMax);
        tabs.count = count;
        pvx::UnreadByte(pvx::kRs);
        if (kind == 1) SubtractMarginFromTabs(sep.left_margin.value);
    }
    TabsToPap(pap.tabs, W().dop.default_tab_width);
    return 1;
}

int StyleBegins(ParagraphProperties& pap, SectionProperties& sep) {
    char name[kStyleNameBuffer] = {};
    ReadIrText(name, sizeof name);
    const int index = ResolveStyleName(name, sep);
    W().style_index = index;
    // A character style leaves the paragraph's style as it is.
    if (index != kDefaultParagraphFont && !IsCharacterStyle(index)) {
        pap.style = index;
        W().style_begun_since_mark = true;
        // Left justification read between two paragraphs closes the alignment of the one
        // before: the paragraph this style begins takes the style's own unless it states one
        // after this code.
        if (W().inside_paragraph == 0 && pap.justification.present != 0 &&
            pap.justification.value == 0)
            pap.justification.Off();
    }
    W().back_to_normal = 0;
    pvx::CodeSkip();
    pvx::UnreadByte(pvx::kRs);
    return 0;
}

// A style's end in the text. A paragraph mark behind it is formatted by the style alone (see
// AddCharacter). A character style's end changes no paragraph: the paragraph's own style goes
// on, and so does an alignment begun for it.
int StyleEnds(ParagraphProperties& pap, bool in_text) {
    WriterState& w = W();
    char name[kStyleNameBuffer] = {};
    ReadIrText(name, sizeof name);
    pvx::CodeSkip();
    if (!in_text) {
        w.back_to_normal = 1;
        pvx::UnreadByte(pvx::kRs);
        return 0;
    }
    const int index = StyleIndexByName(name);
    const bool character = index == kDefaultParagraphFont || IsCharacterStyle(index);
    const bool ended_before = !character && w.inside_paragraph == 0 && !w.style_begun_since_mark &&
                              !MarkComesBeforeText();
    // Given back after the look-ahead, which reads on from behind the record.
    pvx::UnreadByte(pvx::kRs);
    if (ended_before) {
        // The style ended with the paragraph before (its end came after the paragraph mark):
        // the paragraph that begins here is Normal.
        pap.style = 0;
        pap.justification.Off();
        return 0;
    }
    if (!character) {
        w.back_to_normal = 1;
        BeginStyleClosing(pap);
    }
    if (!w.mark_chp_held) {
        w.mark_chp_held = true;
        w.mark_chp = CharacterProperties{};
        w.mark_chp.hidden = w.char_pending.hidden;
        w.mark_chp.field_vanish = w.char_pending.field_vanish;
        w.mark_chp.revision = w.char_pending.revision;
        w.mark_chp.deleted_strike = w.char_pending.deleted_strike;
    }
    return 0;
}

}  // namespace

bool OnlyCodesFollow() {
    return LookAhead([](int) { return 0; }, true);
}

bool EndParagraphFirst(int code, bool in_text) {
    const int last = W().last_text;
    if (!in_text || last == -1 || last == 12 || last == 13 || last == 7) return false;
    // In reading order: the RS the dispatcher's skip takes, a paragraph mark, and the code.
    PushBackCode(code);
    PushBackRecord(c::HardReturn);
    PushBackByte(pvx::kRs);
    return true;
}

void ResetParagraphProperties(ParagraphProperties& pap) {
    pap = ParagraphProperties{};
}

int HandleParagraphCode(int code, ParagraphProperties& pap, SectionProperties& sep, bool in_text) {
    WriterState& w = W();
    if (in_text) NoteCodeAfterText(pap);
    switch (code) {
        case c::JustifyLeft:
            if (pap.in_table.value != 0 && w.inside_paragraph != 0) {
                w.restore_justification = 1;
                return 0;
            }
            pap.justification.Set(0);
            return 1;
        case c::JustifyCenter:
            pap.justification.Set(1);
            return 1;
        case c::JustifyRight:
            pap.justification.Set(2);
            return 1;
        case c::JustifyFull:
            pap.justification.Set(3);
            return 1;
        case c::CenterBegin: {
            int changed = Justify(pap, 1);
            w.restore_justification = 1;
            return changed;
        }
        case c::FlushRightBegin:
            return Justify(pap, 2);
        case c::FlushRightEnd:
            w.restore_justification = 1;
            return 0;
        case c::CenterEnd:
            return 0;
        case c::KeepTogether:
            pap.keep_together.Set(1);
            return 1;
        case c::KeepWithNext:
            pap.keep_with_next.Set(1);
            return 1;
        case c::WidowOrphanOn:
            pap.widow_control.Set(1);
            return 1;
        case c::WidowOrphanOff:
            pap.widow_control.Set(0);
            return 1;
        case c::HyphenationOn:  // marks a stretch that is not hyphenated
            pap.no_auto_hyphenation.Set(1);
            return 1;
        case c::HyphenationOff:
            pap.no_auto_hyphenation.Off();
            return 1;
        case c::SpaceBefore: {
            int twips = pvx::ParamDecRead();
            pap.space_before.Set(twips < 0 ? 0 : twips);
            return 1;
        }
        case c::SpaceAfter: {
            int twips = pvx::ParamDecRead();
            pap.space_after.Set(twips < 0 ? 0 : twips);
            return 1;
        }
        case c::LineSpacing:
            return LineSpacing(pap, in_text);
        case c::LineHeight:
            return LineHeight(pap);
        case c::RightIndent:
        case c::Indent:
        case c::MarginRelease:
        case c::FirstLineIndent:
            return HandleIndent(code, pap, sep);
        case c::TabStopTable:
        case c::TabStopScale:
            return TabStops(code, pap, sep);
        case c::ParagraphBorder:
            return HandleParagraphBorder(pap);
        case c::Shading:
            return HandleShading(pap);
        case c::NumberingDefinition:
            return HandleNumberingDefinition();
        case c::ParagraphNumberBegin:
            return HandleParagraphNumber(pap);
        case c::NamedFormatBegin:
            return StyleBegins(pap, sep);
        case c::NamedFormatEnd:
            return StyleEnds(pap, in_text);
        case c::NamedFormatCodesEnd:
            if (in_text) EndStyleClosing(pap);
            return 0;
        case c::FrameBegin:
            return HandleFrameBegin(pap, in_text);
        case c::FrameEnd:
            return HandleFrameEnd(pap, in_text);
        case c::ColumnDefinition:
            return HandleTableColumns(pap, sep, in_text);
        case c::ColumnsBegin:
            pap.in_table.present = 1;
            return 1;
        case c::TableRow:
            return HandleTableRow(pap);
        case c::TableCell:
            return HandleTableCell(pap);
        case c::TableRowEnd:
        case c::ColumnsEnd:
            RestoreCellJustification(pap);
            return 0;
        default:
            return 0;
    }
}

void PrepareNextParagraph(ParagraphProperties& pap, int ended_by) {
    WriterState& w = W();
    w.style_begun_since_mark = false;
    pap.left_indent.Off();
    pap.first_indent.Off();
    pap.right_indent.Off();
    pap.keep_together.Off();
    pap.keep_with_next.Off();
    pap.space_before.Off();
    pap.space_after.Off();
    pap.level.Off();
    if ((ended_by == c::ColumnsEnd || ended_by == c::TableRowEnd) && pap.row_end_value != 0) {
        // The table is over. Its cell shading goes with it, so that a later table does not
        // take it over.
        pap.in_table.Off();
        pap.cell_count = 0;
        pap.cell_shading_present = 0;
        for (Shading& s : pap.cell_shading)
            s = Shading{};
    }
    pap.row_end_value = 0;
    pap.row_end = 0;
    if (w.back_to_normal != 0) {
        pap.style = 0;
        pap.justification.Off();
        w.back_to_normal = 0;
    }
    if (w.restore_justification != 0) {
        // In a story the next paragraph states its left justification.
        if (w.subdoc_kind != 0)
            pap.justification.value = 0;
        else
            pap.justification.Off();
        w.restore_justification = 0;
    }
    if (w.cell_shading_used != 0 && w.subdoc_kind == 0) {
        pap.shading.present = 0;
        pap.shading.value.pattern = 0;
        pap.shading.value.background = 0;
        w.cell_shading_used = 0;
    }
    pap.numbering.present = 0;
}

}  // namespace word6::writer
