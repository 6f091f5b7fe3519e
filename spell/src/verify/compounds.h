// Compound analysis of German, Dutch, Swedish, Danish and Norwegian words: dictionary words that
// may begin a compound, the rest after the class's joint text or a linking element, and the
// spelling changes at the joint (three equal consonants, a Dutch hyphen or diaeresis between
// vowels, a hyphen before a capitalised part).
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

inline constexpr int kMaxCompoundCandidates = 15;

// A dictionary word that may begin the word.
struct CompoundCandidate {
    int length = 0;
    int cls = 0;
    bool links = false;
    int group = 31;
    int kind = 0;
    uint8_t type = kCapsLower;  // of the last entry found
    uint16_t lookup_flags = 0;
    bool no_joint = false;
    uint8_t extra = 0;
};

// The beginnings of the word in the word buffer that the entry flag table and the dictionary
// know (at most 15, shortest first).
int FindCompoundPrefixes(const Run& r, CompoundCandidate* out);

// The compound analysis of the word in the word buffer: 10 (right as written), 2 (the corrected
// compound is the replacement, or with WordFlags 0x40 the alternative spelling) or 11.
int SplitCompound(const Run& r);

// German words in capitals, which write ß as SS: the word with an ss written ß, looked up and
// split as a compound: 10, 2 or 11.
int CheckSharpS(const Run& r);

}  // namespace spell::verify
