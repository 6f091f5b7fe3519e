/*
 * Maps attribute codes of the intermediate stream to table rows, and rows to toggles in the
 * paragraph queue and bits in the writer's state. A record passes through FindAttribute, then
 * ApplyAttributeRow, which picks the paragraph's alignment word or the character word, then
 * SetAttribute, which changes it. ReassertAttributes enters at SetAttribute directly, with no
 * record open. FindAttribute may read ahead in the stream and change the strike state, so it is
 * called once per record, right after the code's letters.
 */
#include "writer/attributes.h"

#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/tarnly_tables.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

// Index of the "#" row in the shared table; it must move if rows are inserted before it.
constexpr int kUnderlineRow = 3;

bool IsAlignmentCode(int code) {
    return code == codes::JustifyCenter || code == codes::JustifyFull ||
           code == codes::JustifyRight || code == codes::JustifyLeft;
}

}  // namespace

char AttributeCharacter(const TarnlyWriter& w, int row) {
    if (row == kUnderlineRow) return w.underline_character;
    return Attributes()[static_cast<size_t>(row)].character;
}

int FindAttribute(TarnlyWriter& w, int code, bool& on) {
    int row = -1;
    for (int i = 0; i < kAttributeCount; ++i) {
        const Attribute& a = Attributes()[static_cast<size_t>(i)];
        // The first match wins. JustifyLeft is the end code of several rows but is found in the
        // "@" row, where it is also the begin code, so it counts as turned on.
        if (a.begin == code || a.end == code) {
            row = i;
            break;
        }
    }
    if (row < 0) return -1;
    if (code == codes::UnderlineOn) {
        // The character chosen here stays in the writer, so the later UnderlineOff closes the
        // underline with the same toggle that opened it.
        switch (w.underline_style) {
            case 0:
                w.underline_character = '$';
                break;
            case 1:
            case 3:
                w.underline_character = ')';
                break;
            default:
                w.underline_character = '#';
                break;
        }
    } else if (code == codes::StrikeoutOn) {
        // The byte is looked at and put back: RS or US means that the record carries no strike
        // character, and the plain attribute route can take it.
        const int next = InByte();
        if (next != -1) UnreadByte(next);
        if (next == kRs || next == kUs) {
            w.strike_lookahead = -1;
        } else {
            w.strike_lookahead = next;
            return -1;
        }
    } else if (code == codes::StrikeoutOff && w.strike_lookahead != -1) {
        // Cleared on first use, so one StrikeoutOff goes to the handler for each StrikeoutOn that
        // carried a character.
        w.strike_lookahead = -1;
        return -1;
    }
    on = code == Attributes()[static_cast<size_t>(row)].begin;
    return row;
}

void SetAttribute(TarnlyWriter& w, int row, bool on, int32_t& bits) {
    const int32_t bit = Attributes()[static_cast<size_t>(row)].bit;
    // A bit already in the wanted state writes no second toggle.
    if (((bits & bit) != 0) != on) {
        if (IsAlignmentBit(bit)) {
            // Clearing the whole group first leaves at most one alignment bit set; turning one off
            // clears them all.
            ClearAlignment(bits);
        } else {
            std::string toggle = on ? "<+" : "<-";
            toggle += AttributeCharacter(w, row);
            toggle += '>';
            QueueText(toggle, w.text.paragraph);
        }
        if (on)
            bits |= bit;
        else
            bits &= ~bit;
    }
    // While reasserting there is no record to finish, and skipping here would swallow text that
    // follows.
    if (!w.reasserting) SkipToCodeEnd();
}

// Works from the lowest bit upwards. Bits still set in bits produce no toggle, so the caller has
// to clear those it wants written again.
void ReassertAttributes(TarnlyWriter& w, int32_t mask, int32_t& bits) {
    w.reasserting = true;
    for (int32_t b = 1; b <= kAlignFullBit; b <<= 1) {
        if ((mask & b) == 0) continue;
        // Row 0 has no bit and can never match.
        for (int row = 1; row < kAttributeCount; ++row) {
            if (Attributes()[static_cast<size_t>(row)].bit == b) {
                SetAttribute(w, row, true, bits);
                break;
            }
        }
    }
    w.reasserting = false;
}

void ApplyAttributeRow(TarnlyWriter& w, int row, bool on, int code) {
    if (IsAlignmentCode(code)) {
        SetAttribute(w, row, on, w.state.paragraph_alignment);
        w.state.char_attributes &= ~kLineAlignmentBits;
    } else {
        SetAttribute(w, row, on, w.state.char_attributes);
    }
}

void ClearAlignment(int32_t& bits) {
    bits &= ~kAlignmentBits;
}

bool IsAlignmentBit(int32_t bit) {
    return (bit & kAlignmentBits) != 0;
}

void SetLineAlignment(TarnlyWriter& w, int32_t bit) {
    ClearAlignment(w.state.char_attributes);
    w.state.char_attributes |= bit;
}

}  // namespace pvx::tarnly::writer
