// What every step of verification works on: the context, its engine and the flag bits they
// share.
#pragma once

#include <cstdint>

#include "charset/classes.h"
#include "dictionary/dictionary.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/words.h"

namespace spell::verify {

// Engine codes with rules of their own.
inline constexpr uint8_t kCzech = 1;
inline constexpr uint8_t kRussian = 2;
inline constexpr uint8_t kCatalan = 3;
inline constexpr uint8_t kFrench = 5;
inline constexpr uint8_t kGerman = 6;
inline constexpr uint8_t kSpanish = 8;
inline constexpr uint8_t kItalian = 9;
inline constexpr uint8_t kDutch = 11;
inline constexpr uint8_t kPortuguese = 12;
inline constexpr uint8_t kFinnish = 14;
inline constexpr uint8_t kEnglish = 16;

// Engine results beside those of engine/context.h.
inline constexpr int kResultRepeated = 5;
inline constexpr int kResultWildcards = 17;

// The flag byte of WordPosition.
namespace pos {
inline constexpr uint8_t kCached = 0x01;      // stored in the recent-word cache
inline constexpr uint8_t kFlagged = 0x02;     // flagged by a rule
inline constexpr uint8_t kBuilding = 0x04;    // a replacement is being built
inline constexpr uint8_t kAnalysed = 0x08;    // compound or part analysis ran
inline constexpr uint8_t kMorphology = 0x10;  // the morphology library was asked
inline constexpr uint8_t kFromCache = 0x20;   // found in the recent-word cache
inline constexpr uint8_t kFromMain = 0x40;    // found in the main dictionary
inline constexpr uint8_t kFromShort = 0x80;   // found in the short-word table
}  // namespace pos

// ResultFlags bits of the verify side.
namespace rf {
inline constexpr uint32_t kPrefixMismatch = 0x1;
inline constexpr uint32_t kSuffixMismatch = 0x2;
inline constexpr uint32_t kYoForm = 0x4;
inline constexpr uint32_t kSoftHyphen = 0x8;
inline constexpr uint32_t kAffixEntry = 0x10;
inline constexpr uint32_t kExcluded = 0x20;
inline constexpr uint32_t kTrailingHyphenIn = 0x40;
inline constexpr uint32_t kLeadingHyphenIn = 0x80;
inline constexpr uint32_t kCompound = 0x200;
inline constexpr uint32_t kReplacement = 0x400;
inline constexpr uint32_t kRomanceJoined = 0x2000;
inline constexpr uint32_t kOrdinal = 0x4000;
inline constexpr uint32_t kRepeated = 0x8000;
inline constexpr uint32_t kWantsA = 0x10000;   // "an" before a word that wants "a"
inline constexpr uint32_t kWantsAn = 0x20000;  // "a" before a word that wants "an"
inline constexpr uint32_t kLettersDropped = 0x1000;
inline constexpr uint32_t kSuffixReplaced = 0x80000;
inline constexpr uint32_t kOtherPunctuation = 0x40000;
inline constexpr uint32_t kMorphologyPeriod = 0x200000;
inline constexpr uint32_t kHyphensDropped = 0x400000;
inline constexpr uint32_t kAccentedCapital = 0x1000000;
}  // namespace rf

// WordFlags bits.
namespace wf {
inline constexpr uint16_t kTwoReplacements = 0x01;
inline constexpr uint16_t kAlternativeReady = 0x02;
inline constexpr uint16_t kSeparatorInAlternative = 0x04;
inline constexpr uint16_t kSoftHyphens = 0x08;
inline constexpr uint16_t kHyphenChanged = 0x10;
inline constexpr uint16_t kFromUser = 0x20;
inline constexpr uint16_t kAlternative = 0x40;
inline constexpr uint16_t kDotted = 0x80;
inline constexpr uint16_t kHyphenAccepted = 0x100;
inline constexpr uint16_t kUserReplacement = 0x200;
}  // namespace wf

// Work flags of WorkState.
namespace work {
inline constexpr uint16_t kOrdinalRule = 0x01;
inline constexpr uint16_t kAccentSearch = 0x02;
inline constexpr uint16_t kSpanishOtherAccent = 0x04;
inline constexpr uint16_t kSpanishTwoAcutes = 0x08;
inline constexpr uint16_t kDutchPlain = 0x10;
inline constexpr uint16_t kSuffixSplit = 0x80;
inline constexpr uint16_t kPrefixSplit = 0x100;
inline constexpr uint16_t kSharpS = 0x40;
inline constexpr uint16_t kApostrophe = 0x400;
}  // namespace work

inline constexpr int kSuggestionLimit = 20;

// One verify command on an open context.
struct Run {
    SpellContext* c;
    Engine* e;
    const uint32_t* classes;
    uint8_t engine;

    WorkState& work() const { return e->work; }
    dict::WalkState& walk() const { return e->work.walk; }
    WordPosition& position() const { return e->position; }
    CompoundState& compound() const { return e->compound; }
    uint8_t* word() const { return c->word_buffer + 1; }
    int length() const { return c->word_length; }
    bool HasTable(dict::TableId id) const { return e->info.HasTable(id); }
    // A dictionary with compound analysis: one with an entry flag table.
    bool Compounds() const { return HasTable(dict::kEntryFlags); }
    bool Elisions() const { return HasTable(dict::kClitics); }
    bool Building() const { return (e->position.lookup_flags & pos::kBuilding) != 0; }
    bool Letter(uint8_t b) const { return (classes[b] & kClassLetter) != 0; }
    bool Upper(uint8_t b) const { return (classes[b] & kClassUpper) != 0; }
};

}  // namespace spell::verify
