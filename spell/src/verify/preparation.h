// Word preparation: the word proper inside the caller's text, what stood around it, its lower-case
// form in WordBuffer with its capitalisation, and the positions of its separators.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Marks, for each position of word[first, past_last), hyphens (a single "-"), dashes (two or more
// "-", the em dash), slashes and ellipses (three or more ".") in the maps. Returns 0.
int MarkSeparators(const uint8_t* word, int first, int past_last, uint32_t hyphens[2],
                   uint32_t slashes[2], uint32_t dashes[2], uint32_t ellipses[2], uint8_t em_dash);

// Prepares length bytes of engine text: 4 (accept without lookup), 11 (go on), 17 (wildcards
// only) or a result of the elision and clitic analysis.
int SplitWord(const Run& r, const uint8_t* text, int length);

// The per-word start of verification and of the first suggestion round: resets the word's
// state and runs SplitWord. *done is 1 when the result is final.
int PrepareWord(const Run& r, const uint8_t* text, int length, int* done);

// Removes the first character of a NUL-ended text (of room bytes at most).
void DropFirstChar(char* text, size_t room);

}  // namespace spell::verify
