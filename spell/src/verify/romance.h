// The elision and clitic analysis of French, Italian, Catalan, Spanish and Portuguese words,
// which runs during preparation for a dictionary with an elision and clitic table: an elided
// prefix (l'homme), a clitic suffix (donne-moi, a-t-il, mangiarlo), checked against the table
// and against the classes the stem's entry accepts.
#pragma once

#include <cstdint>

#include "dictionary/affix_table.h"
#include "verify/run.h"

namespace spell::verify {

// Internal answers of the analysis: the analysis does not apply, and try the next split.
inline constexpr int kNotApplicable = 888;
inline constexpr int kNextSplit = 889;

// 2, 3, 10 or 11 for the prepared word; the prefix and suffix taken off are in the affix record
// and the stem in the word buffer.
int AnalyseRomanceWord(const Run& r);

// 10 with the text's table flags when the text is a prefix or suffix of the table, else 11.
int AffixLookup(const Run& r, const uint8_t* text, int length, int16_t* flags);

// Whether the classes of a stem's entry take the prefix and the suffix of the affix record
// (French capitals with "-la" excepted as the dialect allows): 10 or 11.
int AffixFits(const Run& r, const dict::StemClasses& stem);

// Whether the stem (lower case) can stand with the prefix and suffix of the affix record by the
// language's letter rules: 10 or 11.
int CheckStemAccepts(const Run& r, const uint8_t* stem, int length, uint16_t stem_suffixes);

// The classes the clitic bytes of the walk's matches give.
dict::StemClasses MatchClasses(const Run& r);

}  // namespace spell::verify
