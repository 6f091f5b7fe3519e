// The spelling changes that hyphenation makes in German and Dutch words: a word hyphenated at
// a line end may be spelt otherwise than the word written whole (German Zuk-ker for Zucker,
// Schiff-fahrt for Schiffahrt; Dutch na-apen for naäpen). The dictionary holds such hyphenated
// forms as entries with their split position (lookup flag 0x40, known to verification only)
// and marks the words they belong to (lookup flag 0x400).
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// 2 when the main dictionary knows the word and no user dictionary excludes it, else 11.
int LookupNotExcluded(const Run& r, const uint8_t* word, int length);

// The word's other spelling across a hyphenation, into out (at most 64 characters): mode 0
// from the word written whole to its hyphenated form (2 when one is known), mode 1 from a
// hyphenated form at the positions of split back to the whole word (10 when known); 11 none.
int HyphenationVariants(const Run& r, const uint8_t* text, int length, uint8_t* out,
                        int* out_length, const CapsMask& split, int mode);

// ResultFlags 0x8 when the first split position of a part (below part_length - offset) has no
// soft hyphen at offset + that position, or when the text had no soft hyphen at all.
void CheckSoftHyphenPlaces(const Run& r, int part_length, const CapsMask& part_split, int offset);

// A word found whose entry carries hyphenation forms: its other spelling becomes
// AlternativeWord (WordFlags 0x40; with 0x04 and its split positions for a hyphenated form, with
// 0x02 for the whole word, which is then offered). 10 with a variant, else 11.
int CheckHyphenChanges(const Run& r);

// A compound found whose parts are hyphenated forms (Zuk-kerdose): the soft hyphens are
// checked at the parts' split positions and, unless the caller checks soft hyphens itself, the
// compound written whole is the replacement (2). 10 when no part is such a form.
int CheckLineBreakHyphen(const Run& r);

}  // namespace spell::verify
