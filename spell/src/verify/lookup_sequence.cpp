/*
 * Finds a word by going through the sources in a fixed order and stopping at the first that
 * answers. LookupWord asks the user dictionaries, the recent-word cache, the short words and the
 * main dictionary, then tries spellings with other accents. CompoundLookup starts from the word in
 * the buffer, settles a closing hyphen or apostrophe, and has words that are not found split as
 * compounds. CheckParts runs LookupWord on each piece between separators and joins the answers.
 * They all share the state behind Run, so a helper that puts other text into the word buffer must
 * restore it.
 */
#include "verify/lookup_sequence.h"

#include <cstring>

#include "verify/accents.h"
#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/compounds.h"
#include "verify/hyphenation.h"
#include "verify/post_lookup.h"
#include "verify/preparation.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"
#include "verify/variants.h"

namespace spell::verify {
namespace {

// An insertion sort by capitalisation type, lowest first; entries of equal type keep their order.
// The count is limited because match_count may exceed the array.
void OrderMatches(dict::WalkState& ws) {
    const int n = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && ws.matches[j].caps.type < ws.matches[j - 1].caps.type; --j)
            std::swap(ws.matches[j], ws.matches[j - 1]);
}

bool IsVowel(const Run& r, uint8_t b) {
    return (r.classes[b] & kClassVowel) != 0;
}

// Sets a capitalisation over length characters at offset into a mask.
void AddCaps(CapsMask* into, const uint8_t* text, int offset, int length, const Capitalisation& c,
             const uint32_t* classes) {
    switch (c.type) {
        case kCapsInitial: {
            const int first = FirstLetter(text + offset, length, classes);
            // FirstLetter counts from the start of the part, so the offset is added again. A part
            // without a letter marks its first character.
            into->Set(offset + (first < 0 ? 0 : first));
            break;
        }
        case kCapsAll:
            for (int i = 0; i < length; ++i)
                if (classes[text[offset + i]] & kClassLetter) into->Set(offset + i);
            break;
        case kCapsMixed:
            for (int i = 0; i < length && i < 64; ++i)
                if (c.mask.Has(i)) into->Set(offset + i);
            break;
        default:
            break;
    }
}

// German: a part of a hyphenated word that is a compound (NATO-Haustür), split as the word
// would be.
int SplitPart(const Run& r, const uint8_t* part, int n) {
    // SplitCompound works on the word buffer, so the part takes the place of the word for the
    // call, and text, length and hyphen map are put back afterwards. The compound state is not
    // restored and describes the part.
    SpellContext* c = r.c;
    uint8_t whole[kMaxWord + 2] = {};
    const int length = r.length();
    std::memcpy(whole, r.word(), static_cast<size_t>(length));
    const uint32_t hyphens[2] = {c->hyphen_map[0], c->hyphen_map[1]};
    std::memcpy(r.word(), part, static_cast<size_t>(n));
    r.word()[n] = 0;
    c->word_length = static_cast<int16_t>(n);
    // The hyphen positions belong to the whole word and would point to wrong places in the part.
    c->hyphen_map[0] = c->hyphen_map[1] = 0;
    r.compound().flags = 0;
    const int found = SplitCompound(r);
    std::memcpy(r.word(), whole, static_cast<size_t>(length));
    r.word()[length] = 0;
    c->word_length = static_cast<int16_t>(length);
    c->hyphen_map[0] = hyphens[0];
    c->hyphen_map[1] = hyphens[1];
    return found;
}

// Moves the apostrophe from the end of the word to the front of the trailing text, so that word,
// end position and following text still agree: hans' of 5 characters becomes hans of 4. The word
// must end in the apostrophe. If the trailing text already fills its buffer, its last character is
// lost.
void TakeApostropheOff(const Run& r) {
    SpellContext* c = r.c;
    c->word_length = static_cast<int16_t>(c->word_length - 1);
    r.word()[c->word_length] = 0;
    --r.position().end;
    char trailing[sizeof c->trailing_text] = {};
    trailing[0] = '\'';
    std::memcpy(trailing + 1, c->trailing_text, sizeof trailing - 2);
    std::memcpy(c->trailing_text, trailing, sizeof trailing);
    c->trailing_text[sizeof c->trailing_text - 1] = 0;
}

// Undoes TakeApostropheOff and may only follow it, as it drops the first trailing character
// without looking at it.
void PutApostropheBack(const Run& r) {
    SpellContext* c = r.c;
    r.word()[c->word_length] = '\'';
    c->word_length = static_cast<int16_t>(c->word_length + 1);
    r.word()[c->word_length] = 0;
    ++r.position().end;
    DropFirstChar(c->trailing_text, sizeof c->trailing_text);
}

// Dutch: a compound written with accents of stress (éénrichtingsverkeer), split without them:
// the plain form is the replacement.
int SplitPlainDutch(const Run& r) {
    SpellContext* c = r.c;
    const int length = r.length();
    uint8_t written[kMaxWord + 2] = {};
    std::memcpy(written, r.word(), static_cast<size_t>(length));
    uint8_t plain[kMaxWord + 2] = {};
    std::memcpy(plain, written, static_cast<size_t>(length));
    StripDutchAccents(plain, length, 3, r);
    // Without accents to strip, the same split would only fail once more.
    if (std::memcmp(plain, written, static_cast<size_t>(length)) == 0) return kResultNotFound;
    std::memcpy(r.word(), plain, static_cast<size_t>(length));
    int split = SplitCompound(r);
    // The written form returns to the buffer before the result is looked at, so each way out
    // leaves the word as it was.
    std::memcpy(r.word(), written, static_cast<size_t>(length));
    if (split == kResultFound && !(c->word_flags & wf::kAlternative)) {
        // The plain text was split in lower case; the capitals of the written word are put back by
        // their positions, which hold because stripping keeps the length.
        ApplyCapitalisation(plain, length, kCapsMixed, r.work().word_caps.mask, kCapsLower,
                            r.classes);
        split = SetReplacement(r, plain, length) ? kResultReplacement : kResultNotFound;
    }
    if (split == kResultNotFound) {
        r.work().flags &= static_cast<uint16_t>(~work::kDutchPlain);
        return split;
    }
    r.work().flags |= work::kAccentSearch;
    return split;
}

// German: an entry of a word now written as two (soviel: so viel), its blank after the entry's
// split position: the two words are offered (with the word itself capitalised when the
// dictionary also has it so), 2; 10 for a word whose capitals leave it as it is.
int WrittenApart(const Run& r) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    const int length = r.length();
    int at = -1;
    // The loop stops before the last letter, so the second word is never empty.
    for (int i = 0; i < length - 1 && at < 0; ++i)
        if (ws.split_mask.Has(i)) at = i;
    if (at < 0 || length + 1 > kMaxWord) {
        r.position().lookup_flags |= pos::kBuilding;
        return kResultReplacement;
    }
    const uint8_t type = w.word_caps.type;
    const int first = FirstLetter(r.word(), length, r.classes);
    const bool capital_first = first >= 0 && w.word_caps.mask.Has(first);
    const int matches = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
    // With a capital at the start and more than one match, the word may be the other entry, so it
    // stands as written. The marks of the two-word entry are removed, or later steps would still
    // see a word to be split.
    if (!(type == kCapsLower || (type == kCapsMixed && !capital_first) || matches <= 1)) {
        c->word_flags &= static_cast<uint16_t>(~wf::kTwoReplacements);
        ws.lookup_flags &= static_cast<uint16_t>(~0x20);
        ws.split_mask = CapsMask{};
        return kResultFound;
    }
    uint8_t apart[kMaxWord + 2] = {};
    // For soviel with split position 1, two letters are copied, the blank goes to index 2 and the
    // other four letters follow from index 3: so viel, 7 characters.
    std::memcpy(apart, r.word(), static_cast<size_t>(at + 1));
    apart[at + 1] = ' ';
    std::memcpy(apart + at + 2, r.word() + at + 1, static_cast<size_t>(length - at - 1));
    const int n = length + 1;
    if (type == kCapsInitial || (type == kCapsMixed && capital_first)) {
        ApplyCapitalisation(apart, n, kCapsInitial, CapsMask{}, kCapsLower, r.classes);
    } else if (type == kCapsAll) {
        ApplyCapitalisation(apart, n, kCapsAll, CapsMask{}, kCapsLower, r.classes);
    }
    // The list is emptied first so that the two words lead it; the capitalised single word can
    // only come second.
    ClearSuggestions(r);
    AddSuggestion(r, apart, n);
    if (matches > 1) {
        uint8_t capitalised[kMaxWord + 2] = {};
        std::memcpy(capitalised, r.word(), static_cast<size_t>(length));
        ApplyCapitalisation(capitalised, length, kCapsInitial, CapsMask{}, kCapsLower, r.classes);
        AddSuggestion(r, capitalised, length);
    }
    r.position().lookup_flags |= pos::kBuilding;
    return kResultReplacement;
}

// The word looked up, else analysed as a compound.
int LookupOrSplit(const Run& r);

}  // namespace

// Returns 10, 2, 3 or 11 and records in the position's lookup flags which source answered. The
// text is expected in lower case, with the written capitals in the work state's word_caps.
int LookupWord(const Run& r, const uint8_t* text, int length) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    WordPosition& p = r.position();

    int result = CheckUserDictionaries(r, text, length);
    if (result == kResultFound || result == kResultReplacement) return result;
    // A user dictionary that excludes the word ends the search here, before the main dictionary
    // could accept it. Lengths beyond the longest entry cannot match either.
    if ((c->result_flags & rf::kExcluded) || length <= 0 || length > r.e->info.header.longest_word)
        return kResultNotFound;

    result = kResultNotFound;
    if (!p.recent_cache.empty() && !c->trailing_hyphen &&
        CacheLookup(r, text, length, w.word_caps.type) == kResultFound) {
        result = kResultFound;
        p.lookup_flags |= pos::kFromCache;
    }
    if (result != kResultFound && r.HasTable(dict::kShortWords) && !c->leading_hyphen &&
        !c->trailing_hyphen && !w.ne_removed && LookupShortWords(r, text, length) == kResultFound) {
        result = kResultFound;
        p.lookup_flags |= pos::kFromShort;
    }
    bool from_main = false;
    if (result != kResultFound) {
        result = LookupMainDictionary(r, text, length);
        if (result == kResultFound) {
            from_main = true;
            p.lookup_flags |= pos::kFromMain;
            // An entry with lookup flag 0x10 does not stand as a word by itself. CheckParts later
            // reads kAffixEntry to decide whether it may stand beside a number.
            if (ws.lookup_flags & 0x10) {
                result = kResultFlagged;
                p.lookup_flags |= pos::kFromMain | pos::kFlagged;
                c->result_flags |= rf::kAffixEntry;
            }
        }
    }
    if (r.engine == kRussian) {
        const uint8_t n = w.extra;
        if (from_main && result == kResultFound && (c->variant_flags & 0x40) && n != 0 &&
            n <= length) {
            // The entry writes ё n letters from the end.
            uint8_t form[kMaxWord + 1] = {};
            std::memcpy(form, text, static_cast<size_t>(length));
            // The count runs from the end: with 5 letters and n = 2 the ё goes to index 3. If it
            // is written there already, the form equals the text and the word simply stays found.
            form[length - n] = kYo;
            if (std::memcmp(form, text, static_cast<size_t>(length)) != 0 &&
                SetReplacement(r, form, length)) {
                result = kResultReplacement;
                c->result_flags |= rf::kYoForm;
            }
        } else if (result == kResultNotFound) {
            result = LookupRussianYo(r, text, length);
            if (result != kResultNotFound) p.lookup_flags |= pos::kFromMain;
        }
    }
    // The cache is handed only the text and a capitalisation type. A second match, a mixed pattern
    // or one of the lookup flags in 0x71 would be lost on the next hit, so such words are not
    // stored.
    if (!p.recent_cache.empty() && from_main && result == kResultFound &&
        (ws.lookup_flags & 0x71) == 0 && !(r.engine == kCzech && w.extra != 0) &&
        ws.match_count == 1 && ws.matches[0].caps.type != kCapsMixed &&
        CacheStore(r, text, length, ws.matches[0].caps.type) == kResultFound)
        p.lookup_flags |= pos::kCached;
    // An entry written as two words counts as not found even though the lookup matched;
    // LookupOrSplit sees the flag and offers the two words for German.
    if (ws.lookup_flags & 0x20) {
        c->word_flags |= wf::kTwoReplacements;
        return kResultNotFound;
    }
    if (result == kResultNotFound) {
        if ((r.engine == kFrench || r.engine == kSpanish) && (c->variant_flags & 0x80)) {
            const uint8_t type = w.word_caps.type;
            const int first = FirstLetter(text, length, r.classes);
            // Only a capital may go without its accent. ECOLE is searched, and so is Ecole, whose
            // capital is a vowel; in Musee the capital is a consonant, so the accent has no excuse
            // and the result is 11.
            const bool eligible = type != kCapsLower &&
                                  (type != kCapsInitial || (first >= 0 && IsVowel(r, text[first])));
            if (!eligible) return kResultNotFound;
            result = SearchUnaccentedCapitals(r, text, length);
        } else if (r.engine == kDutch) {
            uint8_t plain[kMaxWord + 1] = {};
            std::memcpy(plain, text, static_cast<size_t>(length));
            StripDutchAccents(plain, length, 3, r);
            // The plain form is looked up only if stripping changed something, and it becomes the
            // replacement, not a plain hit.
            if (std::memcmp(plain, text, static_cast<size_t>(length)) != 0 &&
                LookupMainDictionary(r, plain, length) == kResultFound &&
                SetReplacement(r, plain, length)) {
                result = kResultReplacement;
                w.flags |= work::kAccentSearch;
            }
        }
        if (result == kResultNotFound) return result;
    }
    OrderMatches(ws);
    return result;
}

int CompoundLookup(const Run& r) {
    // Cleared at the start so that nothing from an earlier word is taken for this one.
    r.compound().flags = 0;
    r.compound().status = 0;
    if (r.c->trailing_hyphen) {
        // Before a hyphen (Haus- und Gartenarbeit) the word must begin a compound.
        const int split = SplitCompound(r);
        if (split != kResultNotFound) {
            r.position().lookup_flags |= pos::kAnalysed;
            return split;
        }
        const int plain = LookupWord(r, r.word(), r.length());
        if (plain != kResultFound) return plain;
        const dict::WalkState& ws = r.walk();
        // Only the first two matches are looked at; a word that is an entry in capitals throughout
        // may stand before the hyphen by itself.
        const bool capitals = ws.match_count > 0 && ws.matches[0].caps.type == kCapsAll &&
                              (ws.match_count < 2 || ws.matches[1].caps.type == kCapsAll);
        if (!(ws.lookup_flags & 0x04) && !capitals) {
            r.c->result_flags |= rf::kTrailingHyphenIn;
            return kResultFlagged;
        }
        return plain;
    }
    SpellContext* c = r.c;
    const int length = r.length();
    // The length of at least 2 leaves a letter once the apostrophe is taken off.
    if (c->trailing_apostrophe && length >= 2 && r.word()[length - 1] == '\'') {
        // An apostrophe after the word (Hans'): the word with it, else the word without it.
        const int with = LookupWord(r, r.word(), length);
        if (with != kResultNotFound) {
            // The mark is cleared once the apostrophe is settled either way. It stays set only
            // when both lookups fail, and then the apostrophe is back in the word as well.
            c->trailing_apostrophe = 0;
            return with;
        }
        TakeApostropheOff(r);
        const int without = LookupOrSplit(r);
        if (without == kResultNotFound)
            PutApostropheBack(r);
        else
            c->trailing_apostrophe = 0;
        return without;
    }
    return LookupOrSplit(r);
}

namespace {

// Looks the word up whole and splits it only after a plain 11. The fallbacks run from the general
// to the special, each only when the one before found nothing, and whichever succeeds marks the
// word as analysed.
int LookupOrSplit(const Run& r) {
    const int result = LookupWord(r, r.word(), r.length());
    if (result == kResultFound && !r.c->soft_hyphen_check && (r.walk().lookup_flags & 0x440)) {
        // A word spelt otherwise when hyphenated, or such a hyphenated form: the other
        // spelling goes with it.
        CheckHyphenChanges(r);
        return result;
    }
    if (result != kResultNotFound) return result;
    if ((r.c->word_flags & wf::kTwoReplacements) && r.engine == kGerman) return WrittenApart(r);
    // These are deliberate refusals, not unknown words; splitting could accept a word that was
    // just excluded.
    if ((r.c->word_flags & wf::kUserReplacement) || (r.c->result_flags & rf::kExcluded) ||
        (r.walk().lookup_flags & 0x20))
        return result;
    // German compounds are nouns, written with a capital: a word in lower case is none (a
    // number before a word part, 10jährig, is looked at below).
    if (r.engine == kGerman && r.work().word_caps.type == kCapsLower && !r.c->leading_hyphen &&
        r.length() > 0 && !(r.classes[r.word()[0]] & kClassDigit))
        return kResultNotFound;
    // Not a word of its own: a compound of dictionary words.
    int split = SplitCompound(r);
    if (split == kResultNotFound) split = CheckSharpS(r);
    // A non-zero map means the word was written with hyphens, which the hyphenated check needs.
    if (split == kResultNotFound && (r.c->hyphen_map[0] != 0 || r.c->hyphen_map[1] != 0))
        split = CheckHyphenatedCompound(r);
    if (split == kResultNotFound && r.engine == kDutch) split = SplitPlainDutch(r);
    if (split == kResultNotFound) return kResultNotFound;
    r.position().lookup_flags |= pos::kAnalysed;
    // The parts may be forms the words take hyphenated at a line end (Zuk-ker).
    if ((split == kResultFound || split == kResultReplacement) &&
        CheckLineBreakHyphen(r) == kResultReplacement)
        split = kResultReplacement;
    if (split == kResultReplacement) r.position().lookup_flags |= pos::kBuilding;
    return split;
}

}  // namespace

// Each part is looked up with its own capitalisation, and one unknown part makes the whole 11.
// Known parts are collected in rebuilt, with corrected spellings in place of the written ones, so
// rebuilt differs from the text only after a replacement.
int CheckParts(const Run& r, const uint8_t* text, int length, uint8_t separator) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    const Capitalisation saved = w.word_caps;
    if (length <= 0 || length > kMaxWord) return kResultNotFound;

    uint8_t rebuilt[kMaxWord + 1] = {};
    int rebuilt_length = 0;
    bool replaced = false;
    bool digit_part = false;
    bool rebuilt_fits = true;
    int result = kResultFound;
    uint16_t match_flags = 0;
    CapsMask combined;
    int first_separator = -1;
    // The test allows start to equal length, so a separator at the very end gives a last, empty
    // part instead of being passed over.
    for (int start = 0; start <= length;) {
        int end = start;
        while (end < length && text[end] != separator)
            ++end;
        if (end < length && first_separator < 0) first_separator = end;
        const int n = end - start;
        uint8_t part[kMaxWord + 1] = {};
        FoldLower(text + start, n, part, r.classes);
        const Capitalisation written = CapitalisationOf(text + start, n, r.classes);
        // LookupWord reads the capitals from the work state, so those of the part stand there
        // during the loop. The saved ones return after it, also when the loop breaks off.
        w.word_caps = written;
        w.suggestion_limit = kSuggestionLimit;
        int found;
        if (AllDigits(part, n, r.classes)) {
            // A number needs no entry; it gets a made-up match with its own capitalisation so that
            // the steps below can treat it like a word found.
            ws.matches[0] = dict::Match{};
            ws.matches[0].caps = written;
            ws.match_count = 1;
            ws.lookup_flags = 0;
            digit_part = true;
            found = kResultFound;
        } else {
            found = LookupWord(r, part, n);
            if (found == kResultNotFound && r.engine == kGerman && r.Compounds())
                found = SplitPart(r, part, n);
        }
        if (found == kResultFound && (ws.lookup_flags & 0x01)) found = kResultFlagged;
        const uint8_t* piece = text + start;  // as written
        int piece_length = n;
        uint8_t answer[kMaxWord + 1] = {};
        if (found == kResultReplacement) {
            int answer_length = 0;
            if (const uint8_t* a = FirstSuggestion(r, &answer_length)) {
                // The suggestion is copied before the list is cleared, since piece is still read
                // further down. Clearing keeps the answers of one part from mixing with those of
                // the next.
                std::memcpy(answer, a, static_cast<size_t>(answer_length));
                piece = answer;
                piece_length = answer_length;
            }
            ClearSuggestions(r);
            replaced = true;
            found = kResultFound;
        }
        if (found == kResultNotFound) {
            result = kResultNotFound;
            break;
        }
        if (found == kResultFlagged) result = kResultFlagged;
        // Overwritten by each part, so after the loop it holds the flags of the last one.
        match_flags = ws.lookup_flags;
        // The part's capitalisation: as written where an entry allows it, else the entry's.
        Capitalisation chosen = ws.match_count > 0 ? ws.matches[0].caps : written;
        for (int i = 0; i < ws.match_count && i < dict::kMaxMatches; ++i) {
            if (CapsMatch(part, n, written.type, written.mask, ws.matches[i].caps.type,
                          ws.matches[i].caps.mask) == 0) {
                chosen = written;
                break;
            }
        }
        // Only a part kept as written adds its capitals, because a replaced one may differ in
        // length and its positions would not fit the text.
        if (piece == text + start) AddCaps(&combined, text, start, n, chosen, r.classes);
        // One character is kept for the separator, also after the last part. A result that is too
        // long is turned into 11 once the loop has ended.
        if (rebuilt_length + piece_length + 1 > kMaxWord) {
            rebuilt_fits = false;
        } else {
            std::memcpy(rebuilt + rebuilt_length, piece, static_cast<size_t>(piece_length));
            rebuilt_length += piece_length;
            if (end < length) rebuilt[rebuilt_length++] = separator;
        }
        if (end >= length) break;
        start = end + 1;
    }
    w.word_caps = saved;
    if (!rebuilt_fits) result = kResultNotFound;

    uint8_t lower[kMaxWord + 1] = {};
    FoldLower(text, length, lower, r.classes);
    if (replaced && result == kResultFound) {
        result = kResultReplacement;
        if (!SetReplacement(r, rebuilt, rebuilt_length)) result = kResultNotFound;
    }
    if (result != kResultNotFound &&
        (rebuilt_length != length ||
         std::memcmp(rebuilt, text, static_cast<size_t>(length)) != 0)) {
        std::memset(c->alternative_word, 0, sizeof c->alternative_word);
        std::memcpy(c->alternative_word, rebuilt, static_cast<size_t>(rebuilt_length));
        c->slots[kSlotSplitMaskHigh] = 0;
        c->slots[kSlotSplitMaskLow] = 0;
        if ((c->word_flags & wf::kSeparatorInAlternative) && first_separator >= 0 &&
            first_separator < 64)
            c->slots[first_separator / 32] |= 0x80000000u >> (first_separator % 32);
    }
    // Some part cannot stand alone. That is allowed only beside a number: in German 10-jährig is
    // then joined to 10jährig and offered as the replacement, while other languages accept it as
    // written.
    if (result != kResultNotFound &&
        ((c->result_flags & rf::kAffixEntry) || (match_flags & 0x01))) {
        if (!digit_part || (match_flags & 0x04)) {
            result = kResultNotFound;
        } else {
            if (r.engine == kGerman) {
                if (ws.match_count > 1 && ws.matches[0].caps.type != kCapsLower &&
                    ws.matches[1].caps.type != kCapsLower) {
                    result = kResultNotFound;
                } else {
                    uint8_t joined[kMaxWord + 1] = {};
                    int k = 0;
                    for (int i = 0; i < length; ++i)
                        if (lower[i] != separator) joined[k++] = lower[i];
                    SetReplacement(r, joined, k);
                    c->result_flags |= rf::kHyphensDropped;
                    result = kResultReplacement;
                }
            } else {
                result = kResultFound;
            }
            // The question is settled, so the marks go; left in place, they would make later steps
            // flag the word again.
            ws.lookup_flags &= static_cast<uint16_t>(~0x01);
            if (ws.match_count > 0) ws.matches[0].lookup_flags &= static_cast<uint16_t>(~0x01);
            c->result_flags &= ~rf::kAffixEntry;
            r.position().lookup_flags |= pos::kFlagged;
            c->hyphen_map[0] = 0;
        }
    }
    if (result == kResultFound) {
        // The word's own capitalisation, against the combination of its parts'.
        ws.matches[0] = dict::Match{};
        ws.matches[0].caps = CapsFromMask(text, length, combined, r.classes);
        ws.match_count = 1;
        ws.lookup_flags = 0;
        if (c->command == kCommandVerify) result = PostLookupChecks(r);
    }
    return result;
}

}  // namespace spell::verify
