// The elision and clitic analysis of French, Italian, Catalan, Spanish and Portuguese words,
// which runs during preparation for a dictionary with an elision and clitic table.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// 2, 3, 10 or 11 for the prepared word.
int AnalyseRomanceWord(const Run& r);

}  // namespace spell::verify
