// How close a key or a dictionary word is to the misspelt word: the key test, the candidate
// test, the short-word test and the score that ranks suggestions.
#pragma once

#include <cstdint>

#include "dictionary/dictionary.h"
#include "suggest/state.h"

namespace spell::suggest {

// Edit budgets: total, vowel, other and substitution-pair edits, and (candidate test) the
// largest length difference.
struct Budgets {
    int total = 0;
    int vowel = 0;
    int other = 0;
    int pairs = 0;
    int length = 0;
};

// The substitution pairs of the dictionary and those found in the word.
struct PairView {
    const uint8_t* table = nullptr;  // eight bytes per pair
    int count = 0;
    const PairMatch* matches = nullptr;
    int match_count = 0;

    // The pair's first (side 0) or second (side 1) group and its length (0 to 4).
    int Group(int pair, int side, const uint8_t** text) const;
};

// A test gives up (no match) after this many steps: no table of budgets makes one word slow.
inline constexpr int kStepLimit = 4000;
inline constexpr int kKeyFits = 10;
inline constexpr int kKeyMisses = 11;

// 10 when the key (length 1 to 4, blank-padded) fits the word's beginning within the budgets,
// else 11. longest is the length of the last decoded candidate (0: none).
int KeyMatches(const uint8_t* key, int key_length, const uint8_t* word, int word_length,
               const Budgets& b, const PairView& pairs, const uint32_t* classes, int longest = 0);

// Whether the dictionary word is close enough to the misspelt word. Exchange shortcuts are
// free unless no_shortcuts.
bool CandidateMatches(const uint8_t* candidate, int candidate_length, const uint8_t* word,
                      int word_length, const Budgets& b, const PairView& pairs,
                      const uint32_t* classes, bool no_shortcuts = false);

// The test of short words: a substitution pair, one letter more in the word, or equal but for
// full stops.
bool ShortWordMatches(const uint8_t* candidate, int candidate_length, const uint8_t* word,
                      int word_length, const PairView& pairs);

// The letter without its accent as the accent pass compares letters: à á â ä, è to ë, ì to ï,
// ò ó ô ö and ù to ü lose it; every other byte stays.
uint8_t Unaccented(uint8_t b);

// Lower is closer: letter counts, lengths, the longest common run and the last letters.
int Score(const uint8_t* reference, int reference_length, const uint8_t* candidate,
          int candidate_length, const uint32_t* classes);

}  // namespace spell::suggest
