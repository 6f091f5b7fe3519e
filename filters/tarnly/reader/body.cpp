/*
 * Reads a text token by token and writes it as characters and codes, in a loop that also serves
 * nested texts. The loop starts the paragraph style before text, hands tags on, and closes style,
 * attributes and aligned line at each paragraph end. Formatting lives in r.state, which a nested
 * text can save and restore in pairs. Records left open carry the depth of the text they began in,
 * so each text closes its own.
 */
#include "reader/body.h"

#include <cstdint>

#include "pvx/align.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/attributes.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/layouts.h"
#include "reader/numbering.h"
#include "reader/styles.h"
#include "reader/tags.h"
#include "reader/text_out.h"
#include "reader/tokenizer.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr char kTooManyOpen[] =
    "revision and reference marks nested more than 20 deep were left open-ended";

// Before the first text of a paragraph its style starts, when none is in force.
void StartParagraphStyle(TarnlyReader& r, bool no_styles) {
    if (r.state.style >= 0 || no_styles || r.current_style < 0) return;
    ApplyStyle(r, r.current_style, false);
}

void CloseRecordsOfThisText(TarnlyReader& r) {
    // Records of the innermost text lie at the back of the list, so the loop can stop at the first
    // one from an outer text.
    while (!r.open_records.empty() && r.open_records.back().depth >= r.body_depth) {
        OutByte(kUs);
        CodeEnd();
        r.open_records.pop_back();
    }
}

}  // namespace

void StateReset(TarnlyReader& r) {
    TextState& s = r.state;
    s.line_spacing = 240;
    s.attributes = 0;
    s.style = -1;
    s.toc_level = -1;
    s.font = 0;
    s.font_size = 240;
    s.column_break = false;
    s.column_break_each = false;
    s.toc_open = -1;
    s.open_line = 0;
    s.has_text = false;
}

bool StateStackFull(const TarnlyReader& r) {
    // After one save has merely been counted, later ones are counted too, so that restores meet
    // them in reverse order.
    return r.saves_overflowed > 0 || static_cast<int>(r.saved.size()) >= kStateStackDepth;
}

void StateSave(TarnlyReader& r) {
    if (StateStackFull(r)) {
        ++r.saves_overflowed;
        return;
    }
    r.saved.push_back(r.state);
}

void StateRestore(TarnlyReader& r) {
    // The counted saves are the innermost, so their restores come first and leave both the state
    // and the stack alone.
    if (r.saves_overflowed > 0) {
        --r.saves_overflowed;
        return;
    }
    if (r.saved.empty()) return;
    r.state = r.saved.back();
    r.saved.pop_back();
}

bool SkipTag(TarnlyReader& r) {
    // The tag being skipped is already open, hence 1. For "a<<b>" the depth goes 1, 2, back to 1
    // at the second "<", and 0 at ">". Clearing c after a pair lets a third "<" count as a new
    // opening.
    int depth = 1;
    int previous = 0;
    for (int c = Get(r); c >= 0; c = Get(r)) {
        if (c == '<') {
            depth += previous == '<' ? -1 : 1;  // "<<" is an escaped "<"
            c = previous == '<' ? 0 : c;
        } else if (c == '>') {
            --depth;
        }
        if (depth <= 0) return true;
        previous = c;
    }
    return false;
}

void CloseParagraph(TarnlyReader& r) {
    CloseAlignedLine(r);
    if (r.state.style >= 0) EndStyle(r, r.state.style, false);
    if (r.state.attributes != 0) AttributesOff(r, r.state.attributes, ToggleMode::Text);
}

void ParagraphEnd(TarnlyReader& r) {
    // Ending the style clears its mark for a break after every paragraph: it is taken first.
    const bool break_each = r.state.column_break_each;
    CloseParagraph(r);
    if (r.pending_layout < 0) {
        CodeBare(codes::HardReturn);
        if (r.state.column_break || break_each) {
            CodeBare(codes::ColumnBreak);
            r.state.column_break = false;
        }
    } else {
        // A waiting layout takes the place of the hard return. A number beyond the layouts read
        // falls back to the first: with 3 read, a pending 5 gives 0.
        r.layout_in_force = r.pending_layout < r.layouts_read ? r.pending_layout : 0;
        r.pending_layout = -1;
        ApplyLayout(r);
    }
    r.line_x = 0;
    r.indent_x = 0;
    if (r.margins_changed) {
        // The current edges go out twice in columns, then the layout's edges in its own units; a
        // page 12240 wide with a right margin of 1440 has its right edge at 10800.
        const PageLayout& layout = r.layouts[static_cast<size_t>(r.layout_in_force)];
        DecRecord(
            codes::LeftRightMargins,
            {Columns(r.state.left), Columns(r.state.right), Columns(r.state.left),
             Columns(r.state.right), layout.left_margin, layout.page_width - layout.right_margin});
        r.margins_changed = false;
    }
    if (r.state.line_spacing != 240) SetLineSpacing(r, 240, false);
}

void NextLine(TarnlyReader& r) {
    ++r.line_count;
    // Compared unsigned, as a page of no height breaks at every line and one of a negative
    // height never.
    const uint64_t height = static_cast<uint32_t>(r.page_text_height);
    if (static_cast<uint64_t>(kLineHeight) * static_cast<uint64_t>(r.line_count) > height) {
        // The line that no longer fits is the first of the new page, so the count restarts at 1:
        // with room for 3 lines, the fourth brings the break.
        r.line_count = 1;
        ++r.page_number;
        CodeBare(codes::SoftPageBreak);
        if (r.frames.page_frames > 0) EmitPageFrames(r, r.page_number);
    }
}

bool OpenRecordFor(TarnlyReader& r, int code) {
    if (static_cast<int>(r.open_records.size()) >= kMaxOpenRecords) {
        Warn(kExitWarningPartial, kTooManyOpen);
        return false;
    }
    r.open_records.push_back({code, r.body_depth});
    return true;
}

bool IsOpenHere(const TarnlyReader& r, int code) {
    for (const OpenRecord& o : r.open_records) {
        if (o.code == code && o.depth == r.body_depth) return true;
    }
    return false;
}

void CloseRecord(TarnlyReader& r, int code) {
    if (r.open_records.empty()) return;
    const OpenRecord& top = r.open_records.back();
    // Only the innermost record can be closed, and only by the text that opened it; otherwise the
    // codes would cross. Any other stays open until its text ends.
    if (top.code != code || top.depth != r.body_depth) return;
    OutByte(kUs);
    CodeEnd();
    r.open_records.pop_back();
}

int BodyLoop(TarnlyReader& r, int& count, bool count_lines, bool no_styles) {
    StateReset(r);
    if (count_lines) r.text_width = int64_t{r.state.right} - r.state.left;
    ++r.body_depth;
    TokenizerState t;
    Token kind = Token::Character;
    int value = 0;
    bool ended = true;  // by the input rather than by ">"
    while (NextToken(r, t, kind, value)) {
        if (kind == Token::TextEnd) {
            ended = false;
            break;
        }
        switch (kind) {
            case Token::Character:
                StartParagraphStyle(r, no_styles);
                // A waiting number is written after the style has started and just before the
                // paragraph's first character.
                WritePendingNumber(r);
                PutChar(r, value, count_lines);
                r.state.has_text = true;
                ++count;
                break;
            case Token::ParagraphEnd:
                ParagraphEnd(r);
                // Zero makes CaseOf treat the next letter as the start of a word.
                r.previous_char = 0;
                r.state.has_text = false;
                if (count_lines) NextLine(r);
                break;
            case Token::Tab:
                StartParagraphStyle(r, no_styles);
                PutTab(r);
                break;
            case Token::AttributeOn:
            case Token::AttributeOff:
                StartParagraphStyle(r, no_styles);
                AttributeByChar(r, value, kind == Token::AttributeOn, r.state.attributes,
                                ToggleMode::Text);
                break;
            case Token::StyleSwitch:
                if (!no_styles) ApplyStyle(r, value, false);
                break;
            case Token::Tag:
                StartParagraphStyle(r, no_styles);
                ReadTag(r);
                break;
            default:
                break;
        }
    }
    // The records are compared with body_depth, so they are closed before it drops.
    CloseRecordsOfThisText(r);
    --r.body_depth;
    // A nested text cut off by the end of the input reports 9 without closing its paragraph; the
    // text that counts lines may end with the input and is closed normally.
    if (ended && !count_lines) return 9;
    CloseParagraph(r);
    return 0;
}

}  // namespace pvx::tarnly
