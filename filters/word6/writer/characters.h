// Character properties: the codes that change the pending record, and the record encoded as
// a complete Word 6 character sprm list. Also the Word 6 date-time encoding.
#pragma once

#include <cstdint>

#include "writer/properties.h"
#include "writer/writer_state.h"

namespace word6::writer {

// The longest list EncodeCharacterSprms writes, and the buffer size that holds it.
inline constexpr int kCharListMax = 255;

void ResetCharacterProperties(CharacterProperties& chp);
// One character code whose ESC, GS and letters have been read: 1 when it changed the record.
int HandleCharCode(int code, CharacterProperties& chp);
// The sprm list (no style index in front); its length.
int EncodeCharacterSprms(uint8_t* out, const CharacterProperties& chp);
// Two little-endian words; 4.
int EncodeDttm(uint8_t* out, const DateTimeRecord& when);

}  // namespace word6::writer
