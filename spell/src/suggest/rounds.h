// The suggestion rounds of a word: the first round over the main dictionary, pass by pass, and
// the further rounds over the user dictionaries.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::suggest {

// Runs passes of the first round on the kept word: 1 when the caller should deliver what it
// has and call again, 0 when the round is finished.
int SuggestFirstRound(const verify::Run& r);

// Runs the user-dictionary rounds from the work state's command up to 107: 10 when a round
// added a suggestion, 11 otherwise.
int SuggestNextRound(const verify::Run& r);

// The accent-free candidate search of verification: up to room dictionary words that equal
// the lower-case word when accents are ignored, through the settings of the dictionary's first
// accent pass (none without one). Returns how many were found.
int FindUnaccentedCandidates(const verify::Run& r, const uint8_t* word, int length,
                             uint8_t (*candidates)[kMaxWord + 1], int room);

// The pair matches of a word: for every position, the substitution pairs whose first group
// stands there (at most 499).
void FindPairMatches(const uint8_t* word, int length, const dict::DictionaryInfo& info,
                     SuggestState* s);

// Puts the suggestions from index first on in ascending order of their score against the
// reference text (equal scores keep their order).
void RankSuggestions(const verify::Run& r, int first, const uint8_t* reference, int length);

}  // namespace spell::suggest
