// Attribute words: the 16-bit attribute sets of initial characters and table cells as
// attribute on and off records.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Bits 0x8000 down to 0x0080 (small capitals ... outline); the lower bits are not taken here.
void EmitAttributeOnCodes(uint16_t word);
void EmitAttributeOffCodes(uint16_t word);

// A table cell's two words: the first as above and further sub- and superscript and the five
// relative sizes (which set or clear the size flags of the state, each with its FontChange),
// the second blinking and reverse video.
void EmitCellAttributeOnCodes(Wp6Reader& r, uint16_t word, uint16_t second);
void EmitCellAttributeOffCodes(Wp6Reader& r, uint16_t word, uint16_t second);

}  // namespace pvx::wp6
