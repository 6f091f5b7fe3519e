// The suggestion list of a word: texts one after another in the context's SuggestionText, each
// ended by NUL, with their offsets in SuggestionOffsets.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Adds length bytes of text (cut there) to a list: 10 added, 11 already listed, 8 full (the
// count has reached the limit, or the text and its NUL would not fit the capacity).
int AddSuggestion(const uint8_t* text, int length, int16_t* count, uint16_t* used, int limit,
                  int capacity, char* area, int16_t* offsets);

// The same on the context's list.
int AddSuggestion(const Run& r, const uint8_t* text, int length);

// Empties the context's list.
void ClearSuggestions(const Run& r);

// Makes text the only suggestion, the replacement of the word: ResultFlags 0x400 and the
// word-position flag 0x04. False when it does not fit (the list is then empty).
bool SetReplacement(const Run& r, const uint8_t* text, int length);

// The first suggestion (the replacement) and its length, or null.
uint8_t* FirstSuggestion(const Run& r, int* length);

}  // namespace spell::verify
