/*
 * Switches rows of the attribute table on and off in a word of attribute bits and writes the
 * matching codes. Toggles by character, by bit and for a whole word all pass through AttributeSet,
 * which also handles aligned lines and word underlining. An aligned line stays open in the
 * reader's state, across other toggles, until CloseAlignedLine writes its end code.
 */
#include "reader/attributes.h"

#include "pvx/align.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

void CloseAlignedLine(TarnlyReader& r) {
    if (r.state.open_line == 0) return;
    AlignTabPosition(Columns(r.state.left), Columns(r.state.right));
    CodeBare(r.state.open_line == 1 ? codes::FlushRightEnd : codes::CenterEnd);
    r.state.open_line = 0;
}

void StartAlignedLine(TarnlyReader& r, int kind) {
    CloseAlignedLine(r);
    r.state.open_line = kind;
    if (kind == 1) {
        int right = Columns(r.state.right);
        DecRecord(codes::FlushRightBegin, {10, right, right});
    } else if (kind == 2) {
        int centre = Columns((r.state.right - r.state.left) / 2);
        DecRecord(codes::CenterBegin, {0, centre, centre});
    }
}

void AttributeSet(TarnlyReader& r, int row, bool on, int32_t& word, ToggleMode mode) {
    if (row < 0 || row >= kAttributeCount) return;
    const Attribute& a = Attributes()[static_cast<size_t>(row)];
    // A row already in the wanted state writes nothing, so a repeated toggle cannot write a second
    // begin or end code.
    if (((word & a.bit) != 0) == on) return;
    if (on) {
        if (a.begin != kNoCode) CodeBare(a.begin);
        word |= a.bit;
    } else {
        if (a.end != kNoCode && !(a.end_is_left && mode == ToggleMode::Definition)) CodeBare(a.end);
        word &= ~a.bit;
    }
    switch (a.effect) {
        case AttributeEffect::FlushRightLine:
        case AttributeEffect::CentredLine: {
            if (!on || mode == ToggleMode::Definition) break;
            int kind = a.effect == AttributeEffect::FlushRightLine ? 1 : 2;
            // A style only leaves the line kind in pending_line; a toggle in the text starts the
            // line at once.
            if (mode == ToggleMode::Style)
                r.pending_line = kind;
            else
                StartAlignedLine(r, kind);
            break;
        }
        case AttributeEffect::WordUnderline:
            CodeBegin(codes::UnderlineMode);
            // The two numbers swap with the direction: 2 then 0 when turned on, 0 then 2 when
            // turned off.
            ParamDecWord(on ? 2 : 0);
            ParamDecWord(on ? 0 : 2);
            CodeEnd();
            CodeBare(on ? codes::UnderlineOn : codes::UnderlineOff);
            break;
        case AttributeEffect::None:
            break;
    }
}

void AttributeByChar(TarnlyReader& r, int c, bool on, int32_t& word, ToggleMode mode) {
    AttributeSet(r, AttributeRowOfCharacter(c), on, word, mode);
}

void AttributeByBit(TarnlyReader& r, int32_t bit, int32_t& word, ToggleMode mode) {
    AttributeSet(r, AttributeRowOfBit(bit), true, word, mode);
}

void AttributesOff(TarnlyReader& r, int32_t& word, ToggleMode mode) {
    for (int row = 0; row < kFirstAlignmentRow; ++row)
        AttributeSet(r, row, false, word, mode);
    // Alignment bits were not visited by the loop, so they are dropped here without codes.
    word = 0;
}

}  // namespace pvx::tarnly
