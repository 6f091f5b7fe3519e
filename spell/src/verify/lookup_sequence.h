// The lookup sequence over every source of words, and the check of words made of parts.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Is this text (in lower case, written with the work state's capitalisation) a word of the
// language? The user dictionaries, the recent-word cache, the short-word table, the main
// dictionary and the language variants, in that order: 10 found, 2 found with a replacement
// (the first suggestion), 3 found but flagged, 11 not found.
int LookupWord(const Run& r, const uint8_t* text, int length);

// The lookup of the prepared word for a dictionary with compound analysis.
int CompoundLookup(const Run& r);

// The word as written (its capitals on the prepared word) split at the separator, every part
// looked up: 10, 2, 3 or 11 (see the algorithm for the rebuilt text and AlternativeWord).
int CheckParts(const Run& r, const uint8_t* text, int length, uint8_t separator);

}  // namespace spell::verify
