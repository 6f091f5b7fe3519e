// Capitalisation: re-casing a text, matching a written capitalisation against an entry's, and
// the capitalisation check of found words.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// The capital of a small letter, or the byte itself.
uint8_t ToUpper(uint8_t b, const uint32_t* classes);

// The position of the first letter, or -1.
int FirstLetter(const uint8_t* text, int length, const uint32_t* classes);

// The capitalisation that a mask of capital positions gives the letters of a text.
Capitalisation CapsFromMask(const uint8_t* text, int length, const CapsMask& mask,
                            const uint32_t* classes);

// The mask with every position moved by places (positive: later, negative: earlier); positions
// that leave 0-63 are dropped.
CapsMask ShiftMask(const CapsMask& mask, int places);

// Re-cases a text: the entry's type, raised to the word's type when that is higher and not
// CapsMixed. CapsMixed makes the mask's positions capitals, CapsInitial the first letter,
// CapsAll every letter; CapsLower changes nothing.
void ApplyCapitalisation(uint8_t* text, int length, uint8_t entry_type, const CapsMask& mask,
                         uint8_t word_type, const uint32_t* classes);

// Whether a text written with type w and mask wm fits an entry of type s and mask sm: 0 fits,
// 8 does not.
int CapsMatch(const uint8_t* text, int length, uint8_t w, const CapsMask& wm, uint8_t s,
              const CapsMask& sm);

// 1 when every character of the text is a digit.
int AllDigits(const uint8_t* text, int length, const uint32_t* classes);

// The capitalisation check of a found word against the entries of the match list: 10 (the text
// takes the fitting entry's capitalisation), 2 (the correctly capitalised form is the
// replacement) or 11. text is the word or the replacement, re-cased in place.
int CheckFoundCaps(uint8_t* text, int length, const Run& r);

// The same for a word the elision and clitic analysis split into prefix, stem and suffix, each
// capitalised on its own: 10 or 2.
int CheckAffixedCaps(const Run& r);

}  // namespace spell::verify
