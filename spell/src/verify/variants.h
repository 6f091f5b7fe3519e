// Language variants of the lookup sequence: the Russian letter yo, and French and Spanish words
// whose capitals are written without accents.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

inline constexpr uint8_t kYo = 0xA1;  // ё in the engine code of Russian
inline constexpr uint8_t kYe = 0xE5;  // е

// Writes every ё of text as е: the number replaced, the position of the last one in *position.
int CountYo(uint8_t* text, int length, int* position);

// Russian, word not found: the word with е for every ё. 10 when that is the entry and the word
// had its one ё where the entry has it, 2 with the right form as the suggestion, or 11.
int LookupRussianYo(const Run& r, const uint8_t* word, int length);

// The accent-free candidate search: dictionary words that equal the word when accents are
// ignored, found by the accent pass of the suggestion rounds (none without such a pass).
int FindUnaccentedCandidates(const Run& r, const uint8_t* word, int length,
                             uint8_t (*candidates)[kMaxWord + 1], int room);

// French and Spanish in a dialect that writes capitals without accents, a capitalised word not
// found: 10 when a dictionary word with accents on its capitals is meant, else 11.
int SearchUnaccentedCapitals(const Run& r, const uint8_t* word, int length);

}  // namespace spell::verify
