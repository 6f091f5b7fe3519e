/*
 * Compares how a word was written with how its dictionary entries are capitalised, and builds the
 * corrected form when they disagree. A capitalisation is a type plus a mask of capital positions;
 * the types are ordered, so comparing two tells which asks for more. CheckFoundCaps handles a
 * whole word and CheckAffixedCaps one split into prefix, stem and suffix; both read the match list
 * in the walk state, so a lookup must have filled it first. A correction folds the text to small
 * letters before re-casing it, because ApplyCapitalisation only adds capitals.
 */
#include "verify/capitalisation.h"

#include <cstring>

#include "verify/accents.h"
#include "verify/suggestions.h"

namespace spell::verify {
namespace {

bool HasHyphen(const uint8_t* text, int length) {
    return std::memchr(text, '-', static_cast<size_t>(length)) != nullptr;
}

CapsMask FirstLetterMask(const uint8_t* text, int length, const uint32_t* classes) {
    CapsMask m;
    int first = FirstLetter(text, length, classes);
    m.Set(first < 0 ? 0 : first);
    return m;
}

void FoldText(uint8_t* text, int length, const uint32_t* classes) {
    FoldLower(text, length, text, classes);
}

int TextLength(const char* text, size_t room) {
    return static_cast<int>(strnlen(text, room));
}

}  // namespace

uint8_t ToUpper(uint8_t b, const uint32_t* classes) {
    // The subtraction counts only if it lands on a capital, so a small letter with no capital 32
    // below it stays as it is.
    if ((classes[b] & kClassLower) && b >= 32 && (classes[b - 32] & kClassUpper))
        return static_cast<uint8_t>(b - 32);
    return b;
}

int FirstLetter(const uint8_t* text, int length, const uint32_t* classes) {
    for (int i = 0; i < length; ++i)
        if (classes[text[i]] & (kClassUpper | kClassLower | kClassSharpS)) return i;
    return -1;
}

CapsMask ShiftMask(const CapsMask& mask, int places) {
    CapsMask out;
    for (int i = 0; i < 64; ++i)
        if (mask.Has(i)) out.Set(i + places);
    return out;
}

Capitalisation CapsFromMask(const uint8_t* text, int length, const CapsMask& mask,
                            const uint32_t* classes) {
    Capitalisation caps;
    caps.mask = mask;
    int letters = 0;
    int capitals = 0;
    const int first = FirstLetter(text, length, classes);
    for (int i = 0; i < length && i < 64; ++i) {
        if (!(classes[text[i]] & kClassLetter)) continue;
        ++letters;
        if (mask.Has(i)) ++capitals;
    }
    // The order of the tests matters: the one-letter word "A" also has as many capitals as
    // letters, but counts as CapsInitial. "McDonald" with mask positions 0 and 2 has 2 capitals
    // among 8 letters and is CapsMixed. A text without letters is CapsLower.
    if (capitals == 0)
        caps.type = kCapsLower;
    else if (capitals == 1 && first >= 0 && mask.Has(first))
        caps.type = kCapsInitial;
    else if (capitals == letters)
        caps.type = kCapsAll;
    else
        caps.type = kCapsMixed;
    return caps;
}

void ApplyCapitalisation(uint8_t* text, int length, uint8_t entry_type, const CapsMask& mask,
                         uint8_t word_type, const uint32_t* classes) {
    uint8_t type = entry_type;
    // A CapsInitial entry for a word in capitals is raised to CapsAll, "PARIS". A CapsMixed word
    // raises nothing, so CapsInitial stands against "PAris".
    if (word_type > type && word_type != kCapsMixed) type = word_type;
    switch (type) {
        case kCapsMixed:
            for (int i = 0; i < length && i < 64; ++i)
                if (mask.Has(i)) text[i] = ToUpper(text[i], classes);
            break;
        case kCapsInitial: {
            int first = FirstLetter(text, length, classes);
            if (first >= 0) text[first] = ToUpper(text[first], classes);
            break;
        }
        case kCapsAll:
            for (int i = 0; i < length; ++i)
                text[i] = ToUpper(text[i], classes);
            break;
        default:
            break;
    }
}

int CapsMatch(const uint8_t* text, int length, uint8_t w, const CapsMask& wm, uint8_t s,
              const CapsMask& sm) {
    // Extra capitals are accepted in a regular pattern: an entry "house" fits "House" and "HOUSE",
    // while an entry "Paris" doesn't fit "paris". A CapsMixed entry fits a CapsAll word only if
    // the text has a hyphen or the masks are equal.
    if (w < kCapsMixed) {
        if (s <= w) return 0;
        if (w == kCapsAll && s == kCapsMixed && (HasHyphen(text, length) || wm == sm)) return 0;
        return kResultError;
    }
    if (s != kCapsMixed) return kResultError;
    if (wm == sm) return 0;
    if (HasHyphen(text, length)) {
        // Equal but for the first position, which the writer made a capital.
        CapsMask a = wm;
        CapsMask b = sm;
        // Position 0 is the top bit of words[0]. The full masks are known to differ here, so
        // equality without that bit means exactly one of them has it, and the Has test requires it
        // to be the written one.
        a.words[0] &= 0x7FFFFFFFu;
        b.words[0] &= 0x7FFFFFFFu;
        if (a == b && wm.Has(0)) return 0;
    }
    return kResultError;
}

int AllDigits(const uint8_t* text, int length, const uint32_t* classes) {
    if (length <= 0) return 0;
    for (int i = 0; i < length; ++i)
        if (!(classes[text[i]] & kClassDigit)) return 0;
    return 1;
}

int CheckFoundCaps(uint8_t* text, int length, const Run& r) {
    SpellContext* c = r.c;
    // This flag and an empty match list both let the word pass as found, with no capitalisation
    // check.
    if (c->word_flags & wf::kTwoReplacements) return kResultFound;
    const Capitalisation written = r.work().word_caps;
    const dict::WalkState& ws = r.walk();
    const int n = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
    if (n <= 0) return kResultFound;
    const dict::Match* m = ws.matches;
    auto* alternative = reinterpret_cast<uint8_t*>(c->alternative_word);
    const int alternative_length = TextLength(c->alternative_word, sizeof c->alternative_word);
    const bool with_alternative = (c->word_flags & wf::kAlternative) != 0;

    for (int i = 0; i < n; ++i) {
        if (CapsMatch(text, length, written.type, written.mask, m[i].caps.type, m[i].caps.mask) !=
            0)
            continue;
        if (c->leading_hyphen && written.type == kCapsMixed && m[i].caps.type == kCapsMixed &&
            written.mask != m[0].caps.mask)
            continue;
        // CapsMatch accepts "'T" for an entry in small letters; this test refuses it and lets the
        // loop try the remaining entries.
        if (r.engine == kDutch && length > 0 && text[0] == '\'' && m[i].caps.type == kCapsLower &&
            written.type == kCapsInitial)
            continue;
        // The first fitting entry in list order wins. The mask passed on is the written one, not
        // the entry's, so a CapsMixed entry keeps the capitals as they were written.
        ApplyCapitalisation(text, length, m[i].caps.type, written.mask, written.type, r.classes);
        if (with_alternative)
            ApplyCapitalisation(alternative, alternative_length, m[i].caps.type, written.mask,
                                written.type, r.classes);
        return kResultFound;
    }

    // No entry fits: the word is to be written as an entry is.
    const bool accent_dialect =
        (r.engine == kFrench || r.engine == kSpanish) && (c->variant_flags & 0x80);
    if (r.engine == kGerman && (c->result_flags & rf::kTrailingHyphenIn)) {
        ClearSuggestions(r);
        c->result_flags &= ~rf::kReplacement;
        return kResultNotFound;
    }
    uint8_t type = 0;
    CapsMask mask;
    int pick = -1;
    // Below CapsMixed, an entry of the written type would already have fitted in the loop above,
    // so a pick exists only for a CapsMixed word. "MCdonald" against the entry "McDonald" then
    // takes the entry's mask, positions 0 and 2.
    for (int i = 0; i < n && pick < 0; ++i)
        if (m[i].caps.type == written.type) pick = i;
    uint8_t* replacement;
    int replacement_length = 0;
    // A suggestion left by the accent search is re-cased as it stands; storing the text as the
    // replacement would lose that result.
    const bool keep_search_result = accent_dialect && (r.work().flags & work::kAccentSearch) &&
                                    FirstSuggestion(r, &replacement_length) != nullptr;
    if (r.Building() || keep_search_result) {
        replacement = FirstSuggestion(r, &replacement_length);
        if (replacement == nullptr) {
            if (!SetReplacement(r, text, length)) return kResultNotFound;
            replacement = FirstSuggestion(r, &replacement_length);
        }
    } else {
        if (!SetReplacement(r, text, length)) return kResultNotFound;
        replacement = FirstSuggestion(r, &replacement_length);
    }
    if (replacement == nullptr) return kResultNotFound;

    if (pick >= 0) {
        type = m[pick].caps.type;
        mask = m[pick].caps.mask;
    } else {
        // Without a pick the last entry is the model. For a word in small letters it is the lower
        // type of the last two, so CapsInitial before CapsAll gives CapsInitial; on equal types
        // the earlier entry is used.
        const dict::Match* e = &m[n - 1];
        if (written.type == kCapsLower && n > 1 && m[n - 1].caps.type >= m[n - 2].caps.type)
            e = &m[n - 2];
        type = e->caps.type;
        mask = e->caps.mask;
        const int first = FirstLetter(replacement, replacement_length, r.classes);
        const bool first_capital = first >= 0 && written.mask.Has(first);
        // Two capitals at the start count as one: "THis" has positions 0 and 1, so an entry "this"
        // gives "This". "tHis" lacks the first capital and "ThIs" the second, so both give "this".
        if (written.type == kCapsMixed && e->caps.type == kCapsLower) {
            const int second = first >= 0 ? FirstLetter(replacement + first + 1,
                                                        replacement_length - first - 1, r.classes)
                                          : -1;
            const bool second_capital = second >= 0 && written.mask.Has(first + 1 + second);
            const bool quoted =
                replacement_length > 2 && replacement[1] == '\'' && written.mask.Has(2);
            if (first_capital && (second_capital || quoted)) {
                type = kCapsInitial;
                mask = FirstLetterMask(replacement, replacement_length, r.classes);
            }
        } else if (written.type == kCapsMixed && n > 1) {
            // With several entries, none of them CapsMixed, the written first letter alone decides
            // and the other capitals are dropped.
            type = first_capital ? kCapsInitial : kCapsLower;
            mask = first_capital ? FirstLetterMask(replacement, replacement_length, r.classes)
                                 : CapsMask{};
        }
    }
    FoldText(replacement, replacement_length, r.classes);
    ApplyCapitalisation(replacement, replacement_length, type, mask, written.type, r.classes);
    if (with_alternative) {
        FoldText(alternative, alternative_length, r.classes);
        ApplyCapitalisation(alternative, alternative_length, type, mask, written.type, r.classes);
    }
    // Has to follow the re-casing, since an accented letter is stripped only once it is a capital.
    if (accent_dialect) StripCapitalAccents(replacement, replacement_length, r.classes, r.engine);
    c->result_flags |= rf::kReplacement;
    r.position().lookup_flags |= pos::kBuilding;
    return kResultReplacement;
}

int CheckAffixedCaps(const Run& r) {
    SpellContext* c = r.c;
    CliticRecord& a = r.work().clitic;
    const dict::WalkState& ws = r.walk();
    const uint8_t stem_type = a.stem_caps;
    const CapsMask stem_mask = a.stem_mask;
    uint8_t entry_type = kCapsLower;
    CapsMask entry_mask;
    if (ws.match_count > 0) {
        entry_type = ws.matches[0].caps.type;
        entry_mask = ws.matches[0].caps.mask;
    }
    // A word listed both with an initial capital and in small letters is treated as small letters,
    // so either form of the stem is accepted. Any other list is judged by its first entry alone.
    if (ws.match_count == 2) {
        const uint8_t t0 = ws.matches[0].caps.type;
        const uint8_t t1 = ws.matches[1].caps.type;
        if ((t0 == kCapsInitial && t1 == kCapsLower) || (t0 == kCapsLower && t1 == kCapsInitial)) {
            entry_type = kCapsLower;
            entry_mask = CapsMask{};
        }
    }
    const int prefix_length = TextLength(a.prefix_text, sizeof a.prefix_text);
    const int suffix_length = TextLength(a.clitic_text, sizeof a.clitic_text);
    const bool italian_capital_suffix = r.engine == kItalian && (a.suffix_flags & 0x8000);

    // The stem: the word, or the replacement less the suffix.
    uint8_t stem[kMaxWord + 1] = {};
    int stem_length = 0;
    int replacement_length = 0;
    uint8_t* replacement = r.Building() ? FirstSuggestion(r, &replacement_length) : nullptr;
    if (replacement != nullptr) {
        stem_length = replacement_length;
        if (suffix_length > 0 && suffix_length <= stem_length &&
            std::memcmp(replacement + stem_length - suffix_length, a.clitic_text, suffix_length) ==
                0)
            stem_length -= suffix_length;
        std::memcpy(stem, replacement, stem_length);
    } else {
        // The stem as written: the word buffer holds it in lower case.
        stem_length = r.length() < kMaxWord ? r.length() : kMaxWord;
        std::memcpy(stem, r.word(), stem_length);
        ApplyCapitalisation(stem, stem_length, stem_type, stem_mask, stem_type, r.classes);
    }

    bool stem_takes_entry = false;
    bool recase_prefix = false;
    int suffix_type = -1;  // -1: the suffix keeps its written form
    const uint8_t s = a.suffix_caps;
    const uint8_t p = a.prefix_caps;
    if (suffix_length > 0) {
        // With an entry "dar", the stem "DAR" turns the suffix "lo" into "LO", and the stem "Dar"
        // turns "LO" into "lo", or into "Lo" when the Italian suffix flag is set.
        if (entry_mask == stem_mask || entry_type < stem_type) {
            if (s != kCapsLower) {
                const bool stays = (s == kCapsInitial && italian_capital_suffix) ||
                                   (s == kCapsAll && stem_type == kCapsAll);
                if (!stays)
                    suffix_type = stem_type == kCapsAll    ? kCapsAll
                                  : italian_capital_suffix ? kCapsInitial
                                                           : kCapsLower;
            } else if (stem_type == kCapsAll) {
                suffix_type = kCapsAll;
            }
        } else if (stem_type == kCapsMixed) {
            stem_takes_entry = true;
            if (s != kCapsLower) suffix_type = kCapsLower;
        } else if (stem_type == kCapsAll) {
            suffix_type = kCapsAll;
        } else if (stem_type == kCapsInitial) {
            suffix_type = kCapsLower;
        }
    }
    // A stem with too few capitals, "paris" for "Paris", or with mixed ones for an entry that
    // isn't mixed takes the entry's form. "DAR" for "dar" is neither case and stays.
    if ((stem_mask != entry_mask && stem_type < entry_type) ||
        (stem_type == kCapsMixed && entry_type != kCapsMixed))
        stem_takes_entry = true;
    if (prefix_length > 0) {
        if (p == kCapsAll && stem_type != kCapsAll && entry_type != kCapsAll) recase_prefix = true;
        if (p == kCapsMixed) recase_prefix = true;
        // A small prefix before a stem in capitals is written in capitals too.
        if (p == kCapsLower && stem_type == kCapsAll) recase_prefix = true;
        if (stem_type == kCapsMixed && entry_type == kCapsMixed && stem_mask != entry_mask)
            stem_takes_entry = true;
    }

    // Re-casing.
    bool changed = false;
    if (recase_prefix) {
        auto* text = reinterpret_cast<uint8_t*>(a.prefix_text);
        uint8_t type;
        // "DELL'" before "Acqua" becomes "Dell'", "dELL'" becomes "dell'", and "dell'" before a
        // stem in capitals becomes "DELL'".
        if (p == kCapsLower && stem_type == kCapsAll)
            type = kCapsAll;
        else
            type = (p == kCapsAll || r.Upper(static_cast<uint8_t>(a.prefix_text[0])) ||
                    p == kCapsInitial)
                       ? kCapsInitial
                       : kCapsLower;
        FoldText(text, prefix_length, r.classes);
        // Passing CapsLower as the word type keeps the chosen type from being raised; the stem and
        // suffix calls below do the same.
        ApplyCapitalisation(text, prefix_length, type, CapsMask{}, kCapsLower, r.classes);
        a.prefix_caps = type;
        changed = true;
    }
    if (stem_takes_entry) {
        uint8_t type = entry_type;
        CapsMask mask = entry_mask;
        // A capital at the start survives an entry in small letters: "CAsa" with the entry "casa"
        // becomes "Casa", not "casa".
        if (entry_type == kCapsLower && stem_mask.Has(0)) {
            type = kCapsInitial;
            mask = FirstLetterMask(stem, stem_length, r.classes);
        }
        FoldText(stem, stem_length, r.classes);
        ApplyCapitalisation(stem, stem_length, type, mask, kCapsLower, r.classes);
        changed = true;
    }
    if (suffix_type >= 0 && static_cast<uint8_t>(suffix_type) != s) {
        auto* text = reinterpret_cast<uint8_t*>(a.clitic_text);
        FoldText(text, suffix_length, r.classes);
        ApplyCapitalisation(text, suffix_length, static_cast<uint8_t>(suffix_type), CapsMask{},
                            kCapsLower, r.classes);
        // The record's type changes together with its text, so that later readers of the record
        // find the two in step.
        a.suffix_caps = static_cast<uint8_t>(suffix_type);
        changed = true;
    }
    if (!changed) return kResultFound;
    const bool accent_dialect =
        (r.engine == kFrench || r.engine == kSpanish) && (c->variant_flags & 0x80);
    if (accent_dialect) StripCapitalAccents(stem, stem_length, r.classes, r.engine);
    // Just the stem goes into the replacement, even when only the prefix or suffix changed. Those
    // two were re-cased inside the clitic record, so the corrected word needs all three parts.
    if (!SetReplacement(r, stem, stem_length)) return kResultNotFound;
    return kResultReplacement;
}

}  // namespace spell::verify
