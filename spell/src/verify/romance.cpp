#include "verify/romance.h"

#include "verify/lookup_sequence.h"

namespace spell::verify {

int AnalyseRomanceWord(const Run& r) {
    // The splits into elided prefix, stem and clitic suffix are not built yet: the whole word is
    // looked up, which is the analysis's first try.
    const int result = LookupWord(r, r.word(), r.length());
    return result == kResultFound || result == kResultReplacement ? result : kResultNotFound;
}

}  // namespace spell::verify
