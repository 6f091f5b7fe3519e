// The attribute toggles <+c> and <-c>, and the alignment bits that go with the paragraph.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The row of the attribute table whose begin or end code is code (on: the begin code), or
// -1. UnderlineOn sets the underline row's character by the underline mode. StrikeoutOn that
// carries a character, and the StrikeoutOff after it, answer -1: their handlers take them.
int FindAttribute(TarnlyWriter& w, int code, bool& on);
// Sets or clears a row's bit in bits and writes its toggle into the paragraph; alignment bits
// write nothing (the paragraph's end writes them) and replace each other. Outside
// ReassertAttributes the rest of the record is skipped.
void SetAttribute(TarnlyWriter& w, int row, bool on, int32_t& bits);
// Turns on again, with their toggles, the attributes of mask.
void ReassertAttributes(TarnlyWriter& w, int32_t mask, int32_t& bits);
// A found row through the attribute route: the paragraph's alignment for the four alignment
// codes (the line alignment of the character word cleared), the character word otherwise.
void ApplyAttributeRow(TarnlyWriter& w, int row, bool on, int code);

void ClearAlignment(int32_t& bits);
bool IsAlignmentBit(int32_t bit);
// The line alignment of the character word: the alignment bits cleared and bit set.
void SetLineAlignment(TarnlyWriter& w, int32_t bit);
// The toggle character of a row as the run has it.
char AttributeCharacter(const TarnlyWriter& w, int row);

}  // namespace pvx::tarnly::writer
