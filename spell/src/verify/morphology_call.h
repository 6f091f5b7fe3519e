// Finnish: words the main dictionary does not know go to the morphology library.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Asks the morphology library about the prepared word: an engine result. What the library
// leaves in the parameter block is checked first; a block that does not hold together counts as
// 11 with no texts.
int CallMorphology(const Run& r);

// One text the library proposes, with the analyses of it loaded as the match list: it gets the
// capitalisation that fits the word's and joins the suggestions. 10 when an analysis fits the
// word's capitalisation, else 2.
int CheckMorphologyResult(const Run& r, const uint8_t* text, int length);

}  // namespace spell::verify
