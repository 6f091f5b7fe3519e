// Finnish: words the main dictionary does not know go to the morphology library.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Asks the morphology library about the prepared word: an engine result. What the library
// leaves in the parameter block is checked first; a block that does not hold together counts as
// 11 with no texts.
int CallMorphology(const Run& r);

// Whether what the library left in a parameter block holds together: a result the engine knows,
// at most 20 texts, each ending inside the text area and at most 64 characters long, analyses
// only within their 60 slots, capitalisation types 0-3.
bool MorphologyAnswerValid(const uint8_t* params);

// One text the library proposes, with the analyses of it loaded as the match list: it gets the
// capitalisation that fits the word's and joins the suggestions. 10 when an analysis fits the
// word's capitalisation, else 2.
int CheckMorphologyResult(const Run& r, const uint8_t* text, int length);

}  // namespace spell::verify
