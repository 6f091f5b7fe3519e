// The tries of the lookup sequence that avoid reading dictionary blocks (the recent-word cache
// and the short-word table) and the main dictionary lookup behind them.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// The main dictionary: 10 found (the matches are in the walk state) or 11. The word is in lower
// case, its written capitalisation in the work state.
int LookupMainDictionary(const Run& r, const uint8_t* word, int length);

// Remembers a word found in the main dictionary with its entry's type: 10, or 11 for a
// CapsMixed type (never stored) or no cache.
int CacheStore(const Run& r, const uint8_t* word, int length, uint8_t type);

// 10 when the cache holds the word with a type not above the written one (the match list then
// holds one entry of that type), else 11.
int CacheLookup(const Run& r, const uint8_t* word, int length, uint8_t written_type);

// The short-word table: 10 (one entry listed) or 11.
int LookupShortWord(const Run& r, const uint8_t* word, int first, int last);
int LookupShortWords(const Run& r, const uint8_t* word, int length);

}  // namespace spell::verify
