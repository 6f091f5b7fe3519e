/*
 * Tries other spellings of a word: Russian ё written as е, and capitals written without their
 * accents. The Russian path looks the word up with е throughout, then compares the place of the
 * written ё with the one the entry records. The capitals path asks the user dictionaries first,
 * then takes candidates from the suggestion search and keeps one that differs from the written
 * word only at capitals. Both report through the shared suggestion list, flags and walk state.
 */
#include "verify/variants.h"

#include <cstring>

#include "suggest/rounds.h"
#include "verify/accents.h"
#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"

namespace spell::verify {

// Changes the text in place; position gets the last ё and is left untouched when there is none.
int CountYo(uint8_t* text, int length, int* position) {
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == kYo) {
            text[i] = kYe;
            *position = i;
            ++count;
        }
    }
    return count;
}

int LookupRussianYo(const Run& r, const uint8_t* word, int length) {
    if (length <= 0 || length > kMaxWord) return kResultNotFound;
    uint8_t copy[kMaxWord + 1] = {};
    std::memcpy(copy, word, static_cast<size_t>(length));
    int at = -1;
    const int yos = CountYo(copy, length, &at);
    if (yos == 0) return kResultNotFound;
    const int result = LookupMainDictionary(r, copy, length);
    if (result != kResultFound) return result;
    const uint8_t n = r.work().extra;  // where the entry has its ё, counted from the end
    // With length 5, an n of 2 gives index 3; an n of 0 or above the length gives -1, no ё.
    const int entry_at = n != 0 && n <= length ? length - n : -1;
    // Under variant 128 every ё is replaced by е, even one in the right place. Otherwise a single
    // ё where the entry has it is accepted, and any other pattern is replaced: with ё at 1 and 3
    // and the entry's at 3, only the one at 3 stays.
    if (r.c->variant_flags != 128) {
        if (yos == 1 && at == entry_at) return kResultFound;
        if (entry_at >= 0) copy[entry_at] = kYo;
    }
    if (!SetReplacement(r, copy, length)) return kResultNotFound;
    r.c->result_flags |= rf::kYoForm;
    return kResultReplacement;
}

int FindUnaccentedCandidates(const Run& r, const uint8_t* word, int length,
                             uint8_t (*candidates)[kMaxWord + 1], int room) {
    return suggest::FindUnaccentedCandidates(r, word, length, candidates, room);
}

int SearchUnaccentedCapitals(const Run& r, const uint8_t* word, int length) {
    SpellContext* c = r.c;
    const Capitalisation written = r.work().word_caps;
    int acute = 0;
    if (r.engine == kSpanish && c->variant_flags == 128) {
        if (written.type == kCapsLower || FindAcute(word, length, r.classes, &acute)) {
            // The position is sought again because the test above skips FindAcute for a lower-case
            // word, leaving acute at 0.
            if (FindAcute(word, length, r.classes, &acute) && written.mask.Has(acute))
                c->result_flags |= rf::kAccentedCapital;
            return kResultNotFound;
        }
    }
    if (length <= 0 || length > kMaxWord) return kResultNotFound;
    // A capitalised word beginning with a, e, i or o may mean â, é, î or ô.
    static const uint8_t kFrom[4] = {'a', 'e', 'i', 'o'};
    static const uint8_t kTo[4] = {0xE2, 0xE9, 0xEE, 0xF4};
    if (written.type != kCapsLower) {
        for (int i = 0; i < 4; ++i) {
            if (word[0] != kFrom[i]) continue;
            uint8_t tried[kMaxWord + 1] = {};
            std::memcpy(tried, word, static_cast<size_t>(length));
            tried[0] = kTo[i];
            uint8_t type;
            CapsMask mask;
            const int known =
                SearchUserDictionaries(r, tried, length, written.type, written.mask, &type, &mask);
            if (known == kResultFound) return kResultFound;
            // An exclusion of the accented form ends the search, so the candidates below cannot
            // bring it back.
            if (known == -1) return kResultNotFound;
        }
    }
    uint8_t candidates[4][kMaxWord + 1] = {};
    const int found = FindUnaccentedCandidates(r, word, length, candidates, 4);
    if (found <= 0) return kResultNotFound;
    dict::WalkState& ws = r.walk();
    // For a word all in capitals one candidate is proof enough: none is compared or listed, and
    // matches[0] is not written here.
    if (written.type == kCapsAll) {
        r.work().flags |= work::kAccentSearch;
        ws.match_count = 1;
        return kResultFound;
    }
    // The capital positions of the written word decide the candidates' capitalisation.
    int capitals = 0;
    int letters = 0;
    for (int i = 0; i < length && i < 64; ++i) {
        if (!r.Letter(word[i])) continue;
        ++letters;
        if (written.mask.Has(i)) ++capitals;
    }
    uint8_t type = kCapsMixed;
    // A lone capital counts as initial only on the first letter: in "l'Eau" it stands at 2 while
    // the first letter is at 0, so the type stays mixed.
    if (capitals == 1 && written.mask.Has(FirstLetter(word, length, r.classes)))
        type = kCapsInitial;
    else if (capitals > 1 && capitals == letters)
        type = kCapsAll;
    for (int k = 0; k < found && k < 4; ++k) {
        uint8_t* candidate = candidates[k];
        const int n = static_cast<int>(strnlen(reinterpret_cast<char*>(candidate), kMaxWord));
        // The mask and the comparison below go by byte position, so a candidate of another length
        // cannot be lined up.
        if (n != length) continue;
        ApplyCapitalisation(candidate, n, type, written.mask, type, r.classes);
        uint8_t plain[kMaxWord + 1] = {};
        std::memcpy(plain, candidate, static_cast<size_t>(n));
        StripCapitalAccents(plain, n, r.classes, r.engine);
        bool agrees = true;
        // Only positions not written as capitals must agree. For "Ete", the candidate "Éte" would
        // pass, as the accent is on the capital, but "Été" fails at index 2, where é meets a
        // written e.
        for (int i = 0; i < n && agrees; ++i)
            if (!written.mask.Has(i) && plain[i] != word[i]) agrees = false;
        if (!agrees) continue;
        AddSuggestion(r, candidate, n);  // the accented form
        r.work().flags |= work::kAccentSearch;
        // The first candidate that agrees wins, and its match replaces whatever the walk held,
        // with the written mask kept.
        ws.matches[0] = dict::Match{};
        ws.matches[0].caps.type = type;
        ws.matches[0].caps.mask = written.mask;
        ws.match_count = 1;
        return kResultFound;
    }
    return kResultNotFound;
}

}  // namespace spell::verify
