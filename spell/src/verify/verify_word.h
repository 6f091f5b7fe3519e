// The verify pipeline: one prepared word looked up and judged with the rules that need its
// surroundings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Verifies the prepared word (prepared: the result of preparation): an engine result.
int VerifyWord(const Run& r, int prepared);

// The repeated-word check after every verified word: sets or clears ResultFlags 0x8000 and
// updates PreviousWord.
void CheckRepeatedWord(const Run& r);

// The word with its removed prefix and suffix, lower-cased, into out (room bytes): its length.
int BuildFullWord(char* out, size_t room, const Run& r);

// 1 when the word is one of the words of the list (words separated by single blanks).
int FindInWordList(const char* word, const uint8_t* list, size_t list_size);

// A word of letters and periods (U.S.A., U.S.A.'s) looked up without its periods: 2 with the
// form found as the suggestion, or 11.
int CheckDottedAbbreviation(const Run& r, const uint8_t* word, int length, const CapsMask& mask);

// A word with hyphens: its hyphen-free form, else its parts. 2, 3 or the part check's result.
int CheckHyphenatedParts(const Run& r);

}  // namespace spell::verify
