// Compound analysis of German, Dutch, Swedish, Danish and Norwegian words: dictionary words that
// may begin a compound, the rest after the class's joint text or a linking element, and the
// spelling changes at the joint (three equal consonants, a Dutch hyphen or diaeresis between
// vowels, a hyphen before a capitalised part).
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

inline constexpr int kMaxCompoundCandidates = 15;

// Compound flags (CompoundState::flags).
namespace cf {
inline constexpr uint16_t kCompletedPrefix = 0x0001;
inline constexpr uint16_t kJointInserted = 0x0002;  // with 0x0008
inline constexpr uint16_t kSingleCandidate = 0x0008;
inline constexpr uint16_t kHyphenOut = 0x0010;
inline constexpr uint16_t kThreeBeforeLR = 0x0020;
inline constexpr uint16_t kHyphenIn = 0x0080;
inline constexpr uint16_t kLinked = 0x0100;
inline constexpr uint16_t kJointAccepted = 0x0200;
inline constexpr uint16_t kPrefixBeforeHyphen = 0x0400;
inline constexpr uint16_t kEndAfterHyphen = 0x0800;
inline constexpr uint16_t kTripled = 0x1000;
inline constexpr uint16_t kReduced = 0x2000;
inline constexpr uint16_t kDiaeresis = 0x4000;
inline constexpr uint16_t kAlternative = 0x8000;
}  // namespace cf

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
    CapsMask split;  // the entry's split positions (a form the word takes when hyphenated)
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

// Two parts' capitalisations merged at the joint (the second part's position 0 there).
Capitalisation CombineCapsMasks(uint8_t first_type, const CapsMask& first_mask, int joint,
                                uint8_t second_type, const CapsMask& second_mask);

// A word with a hyphen that the lookup did not find: an abbreviation or a name, a hyphen and a
// word that may end a compound (10, with the merged capitals in the match list), or a compound
// written with a hyphen, offered joined (2); else 11.
int CheckHyphenatedCompound(const Run& r);

}  // namespace spell::verify
