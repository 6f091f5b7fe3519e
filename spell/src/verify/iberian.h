// Spanish and Portuguese verbs with pronouns attached: the Spanish written accent of the
// stressed vowel (da + melo: dámelo, vamos + nos: vámonos) and the Portuguese changes of the
// verb and the pronoun (fazer + o: fazê-lo, dão + o: dão-no), after the clitic split of the
// elision and clitic analysis.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Clears the three Spanish flags of a split (they live per process, as one checker runs per
// process).
void ClearSpanishFlags();

// Spanish, before any split: a letter with another accent than the acute, or two acutes, in a
// word not found gives 11 (the word is not analysed further); else 0.
int CheckSpanishAccents(const Run& r, const uint8_t* word, int length, int lookup_result);

// Spanish, a stem before a clitic suffix: found says whether the stem was found as written.
// 10, 2 (the form with the accent as the replacement), 3, 11, or 889 to try the next split.
int CheckSpanishStem(const Run& r, const uint8_t* stem, int length, const uint8_t* suffix,
                     int suffix_length, bool found);

// Whether the capitals of a capitalised word cover its stem up to the stressed position, so
// that the accent may be left off: 1 or 0.
int CapitalsCoverStem(const Run& r, int stressed);

// Portuguese, a stem found before a clitic suffix: 10, 2, 3 or 11.
int CheckPortugueseClitic(const Run& r, const uint8_t* stem, int length, const uint8_t* suffix,
                          int suffix_length);

// Portuguese, a stem not found: 10, 3 or 11.
int CheckPortugueseFallback(const Run& r, const uint8_t* stem, int length, const uint8_t* suffix,
                            int suffix_length);

}  // namespace spell::verify
