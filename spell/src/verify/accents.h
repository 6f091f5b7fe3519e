// Accented letters: capitals written without their accents, and the plain forms of Dutch
// accented letters.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// The plain letter of an accented vowel of either case (engine bytes 0xC0-0xDC and their small
// letters), in the same case; other bytes stay.
uint8_t PlainLetter(uint8_t b);

// French and Spanish dialects that write capitals without accents: every accented capital vowel
// (for Spanish not one with a diaeresis) becomes its plain capital.
void StripCapitalAccents(uint8_t* text, int length, const uint32_t* classes, uint8_t engine);

// Dutch: mode 3 writes every letter with an acute or grave accent as its plain small letter
// (work flag 0x10); mode 2 does the same for a diaeresis at the compound joint. 0, or 8 for
// another mode.
int StripDutchAccents(uint8_t* text, int length, int mode, const Run& r);

// 1 with the position of the first letter with an acute accent, else 0.
int FindAcute(const uint8_t* text, int length, const uint32_t* classes, int* position);

}  // namespace spell::verify
