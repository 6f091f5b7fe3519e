// Verification against the user dictionaries.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// Searches every open user dictionary for the word (in lower case) written with the given
// capitalisation: 10 with the answering entry's capitalisation in *type_out and *mask_out, 2
// when an entry gives a replacement (it is the suggestion), 11, or -1 when an entry excludes
// the word.
int SearchUserDictionaries(const Run& r, const uint8_t* word, int length, uint8_t type,
                           const CapsMask& mask, uint8_t* type_out, CapsMask* mask_out);

// The same for the word being verified, with its written capitalisation: 10 (WordFlags 0x20,
// one entry listed), 2 (WordFlags 0x200) or 11 (ResultFlags 0x20 when excluded).
int CheckUserDictionaries(const Run& r, const uint8_t* word, int length);

}  // namespace spell::verify
