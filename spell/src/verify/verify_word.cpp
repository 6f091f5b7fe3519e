/*
 * Judges one prepared word through a chain of lookups, each tried when the earlier ones have not
 * settled it, and compares it with the word before. VerifyWord sets the order: Czech affixes off,
 * main lookup, prefix or apostrophe back on, post-lookup checks, English ordinals, trailing
 * period, dotted abbreviation, hyphens, morphology. The attempts edit one shared word, its
 * capitals, flags and suggestions in place, so a failed attempt has to put back what it changed
 * before the next one starts. CheckRepeatedWord reads the affix texts that verification leaves
 * behind, so it belongs after VerifyWord.
 */
#include "verify/verify_word.h"

#include <cstring>

#include "verify/capitalisation.h"
#include "verify/lookup_sequence.h"
#include "verify/morphology_call.h"
#include "verify/post_lookup.h"
#include "verify/preparation.h"
#include "verify/suggestions.h"

namespace spell::verify {
namespace {

const char kCzechPrefix[] = "ne";
// The array holds four bytes with its terminator. Code that matches or copies the ending of a word
// uses 3, while BuildFullWord may pass the full size because strnlen stops at the zero.
const char kCzechSuffix[] = "-li";

bool OneOf(uint8_t engine, std::initializer_list<uint8_t> engines) {
    for (uint8_t e : engines)
        if (e == engine) return true;
    return false;
}

// Keeps the stored length and the terminating zero in step. The zero goes to index length, so the
// buffer needs one byte beyond the longest word.
void SetLength(const Run& r, int length) {
    r.c->word_length = static_cast<int16_t>(length);
    r.word()[length] = 0;
}

// Puts text in front of the prepared word: false when the longer form would pass 64
// characters (it is never built).
bool Prepend(const Run& r, const char* text) {
    const int k = static_cast<int>(std::strlen(text));
    const int n = r.length();
    if (n + k > kMaxWord) return false;
    // The word moves before the text is copied, or its first k characters would be overwritten;
    // the ranges overlap, hence memmove. With "ne" and a 3-letter word, the letters go from 0..2
    // to 2..4 and the length becomes 5. The capitals mask is not shifted here, which is left to
    // the caller.
    std::memmove(r.word() + k, r.word(), static_cast<size_t>(n));
    std::memcpy(r.word(), text, static_cast<size_t>(k));
    SetLength(r, n + k);
    return true;
}

// Removes at most the whole word, since k is cut to the length. As with Prepend, the caller must
// adjust word_caps itself.
void DropFront(const Run& r, int k) {
    const int n = r.length();
    if (k > n) k = n;
    std::memmove(r.word(), r.word() + k, static_cast<size_t>(n - k));
    SetLength(r, n - k);
}

// Decides two things in VerifyWord: with morphology loaded the hyphen check is skipped, and the
// morphology call becomes the last resort.
bool MorphologyLoaded(const Run& r) {
    return r.engine == kFinnish && r.e->morphology.library != nullptr &&
           r.e->morphology.params != nullptr;
}

// The word written with its own capitals, into out.
void WrittenForm(const Run& r, uint8_t* out) {
    const int n = r.length();
    std::memcpy(out, r.word(), static_cast<size_t>(n));
    out[n] = 0;
    // Folding first gives one known state, whatever case the stored word has. The capitals are
    // then set again from the mask, with every type other than lower passed as mixed.
    FoldLower(out, n, out, r.classes);
    const Capitalisation& caps = r.work().word_caps;
    ApplyCapitalisation(out, n, caps.type == kCapsLower ? kCapsLower : kCapsMixed, caps.mask,
                        kCapsLower, r.classes);
}

// One try of a dotted abbreviation, looked up with the capitals it was written with.
int DottedTry(const Run& r, const uint8_t* letters, int letter_count, const char* suffix,
              bool* dropped) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    uint8_t form[kMaxWord + 1] = {};
    const int suffix_length = static_cast<int>(std::strlen(suffix));
    // Checked before either copy, because form has room for kMaxWord characters and a zero.
    if (letter_count + suffix_length > kMaxWord) return kResultNotFound;
    std::memcpy(form, letters, static_cast<size_t>(letter_count));
    std::memcpy(form + letter_count, suffix, static_cast<size_t>(suffix_length));
    const int n = letter_count + suffix_length;
    CapsMask mask;
    // Only the letters count as capitals; the suffix stays lower-case, so "U.S.A.'s" is looked up
    // as "USA's" with bits 0, 1 and 2 set.
    for (int i = 0; i < letter_count; ++i)
        mask.Set(i);
    // The lookup runs with the capitals of the short form, while word_caps describes the word with
    // its periods. It is restored right after the call, so both outcomes leave it unchanged.
    const Capitalisation saved = w.word_caps;
    uint8_t written[kMaxWord + 1] = {};
    std::memcpy(written, form, static_cast<size_t>(n));
    ApplyCapitalisation(written, n, kCapsMixed, mask, kCapsLower, r.classes);
    w.word_caps = CapitalisationOf(written, n, r.classes);
    const int found = LookupWord(r, form, n);
    w.word_caps = saved;
    if (found == kResultNotFound) return kResultNotFound;
    // A found form takes the period that stood in the trailing text. The flag belongs to the
    // caller and spans both of its tries, so a second success does not remove another character.
    if (!*dropped) {
        DropFirstChar(c->trailing_text, sizeof c->trailing_text);
        *dropped = true;
    }
    if (ws.match_count <= 0) return kResultNotFound;
    // The entry must itself be written in capitals: either the first match has one at each letter
    // position, or one of the first three matches is of the all-capitals type. An ordinary
    // lower-case word that happens to have the same letters is refused.
    bool capitals = true;
    for (int i = 0; i < letter_count && capitals; ++i)
        if (!ws.matches[0].caps.mask.Has(i)) capitals = false;
    bool all = false;
    for (int i = 0; i < ws.match_count && i < 3; ++i)
        if (ws.matches[i].caps.type == kCapsAll) all = true;
    if (!capitals && !all) return kResultNotFound;
    ApplyCapitalisation(form, n, ws.matches[0].caps.type, ws.matches[0].caps.mask, kCapsLower,
                        r.classes);
    AddSuggestion(r, form, n);
    c->word_flags |= wf::kDotted;
    c->result_flags &= ~rf::kReplacement;
    r.position().lookup_flags |= pos::kBuilding;
    return kResultReplacement;
}

}  // namespace

int FindInWordList(const char* word, const uint8_t* list, size_t list_size) {
    const size_t n = std::strlen(word);
    if (n == 0 || list == nullptr) return 0;
    size_t i = 0;
    while (i < list_size && list[i] != 0) {
        // Compares whole words, byte by byte. For "that" in "had that", the first word ends at 3
        // and has the wrong length, i becomes 4, and the second word spans 4..8 and matches. A
        // double blank yields an empty word, which cannot match because n is not zero.
        size_t j = i;
        while (j < list_size && list[j] != ' ' && list[j] != 0)
            ++j;
        if (j - i == n && std::memcmp(list + i, word, n) == 0) return 1;
        i = j < list_size && list[j] == ' ' ? j + 1 : j;
    }
    return 0;
}

// Output that does not fit is cut at room - 1 bytes. Room must be at least 1, since the terminator
// is written in every case.
int BuildFullWord(char* out, size_t room, const Run& r) {
    const SpellContext* c = r.c;
    const CliticRecord& a = r.work().clitic;
    size_t n = 0;
    auto append = [&](const char* text, size_t most) {
        const size_t k = strnlen(text, most);
        for (size_t i = 0; i < k && n + 1 < room; ++i)
            out[n++] = text[i];
    };
    append(a.prefix_text, sizeof a.prefix_text);
    append(reinterpret_cast<const char*>(r.word()), static_cast<size_t>(r.length()));
    // A removed clitic takes precedence; the Czech suffix is added only when there is none.
    if (a.clitic_text[0] != 0)
        append(a.clitic_text, sizeof a.clitic_text);
    else if (r.engine == kCzech &&
             std::strncmp(c->suffix_text, kCzechSuffix, sizeof c->suffix_text) == 0)
        append(kCzechSuffix, sizeof kCzechSuffix);
    out[n] = 0;
    FoldLower(reinterpret_cast<uint8_t*>(out), static_cast<int>(n), reinterpret_cast<uint8_t*>(out),
              r.classes);
    return static_cast<int>(n);
}

void CheckRepeatedWord(const Run& r) {
    SpellContext* c = r.c;
    char full[sizeof c->previous_word] = {};
    BuildFullWord(full, sizeof full, r);
    // Text in front of the word, such as a bracket, breaks the repetition. Both sides are
    // lower-cased by BuildFullWord, so "The the" counts as repeated.
    if (c->leading_text[0] == 0 && full[0] != 0 &&
        std::strncmp(full, c->previous_word, sizeof c->previous_word) == 0) {
        c->result_flags |= rf::kRepeated;
        const Buffer& list = r.e->info.tables[dict::kRepeatable];
        if (FindInWordList(full, list.data(), list.size())) c->result_flags &= ~rf::kRepeated;
    }
    // Text after the word also breaks the chain: in "the, the" the comma empties previous_word,
    // and the second word has nothing to match. Otherwise the whole array is copied, with zeros
    // behind the word because full starts out cleared.
    if (c->trailing_text[0] != 0)
        c->previous_word[0] = 0;
    else
        std::memcpy(c->previous_word, full, sizeof full);
}

int CheckDottedAbbreviation(const Run& r, const uint8_t* word, int length, const CapsMask& mask) {
    if (length < 2 || length > 33) return kResultNotFound;
    int n = length;
    const char* suffix = "";
    // Takes off a plain or possessive s. "U.S.A.'s" has 8 characters: n drops to 7 for the s and
    // to 6 for the apostrophe, leaving three pairs of letter and period.
    if (word[n - 1] == 's') {
        --n;
        suffix = "s";
        if (n > 0 && word[n - 1] == '\'') {
            --n;
            suffix = "'s";
        }
    }
    // Pairs need an even length, so "U.S.A" with 5 characters fails. This is why VerifyWord leaves
    // the added period on the word until this check is done.
    if (n < 2 || n % 2 != 0) return kResultNotFound;
    uint8_t letters[kMaxWord + 1] = {};
    int letter_count = 0;
    for (int i = 1; i < n; i += 2) {
        if (word[i] != '.' || !r.Letter(word[i - 1]) || !mask.Has(i - 1)) return kResultNotFound;
        letters[letter_count++] = word[i - 1];
    }
    bool dropped = false;
    if ((r.c->dialect_flags & 0x80) && std::strcmp(suffix, "'s") == 0) {
        DottedTry(r, letters, letter_count, "s", &dropped);
        return DottedTry(r, letters, letter_count, "'s", &dropped);
    }
    return DottedTry(r, letters, letter_count, suffix, &dropped);
}

int CheckHyphenatedParts(const Run& r) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    const int n = r.length();
    const uint8_t* word = r.word();
    bool digit_part = false;
    // Looks for a part made of digits only. Empty parts, as between two hyphens or after a last
    // one, are passed over.
    for (int start = 0; start <= n;) {
        int end = start;
        while (end < n && word[end] != '-')
            ++end;
        if (end > start && AllDigits(word + start, end - start, r.classes)) digit_part = true;
        if (end >= n) break;
        start = end + 1;
    }

    // The word without its hyphens (e-mail as email).
    uint8_t joined[kMaxWord + 1] = {};
    int k = 0;
    CapsMask mask;
    // The capitals move along with their letters: "E-Mail" has bits 0 and 2, and "EMail" gets bits
    // 0 and 1.
    for (int i = 0; i < n; ++i) {
        if (word[i] == '-') continue;
        if (w.word_caps.mask.Has(i)) mask.Set(k);
        joined[k++] = word[i];
    }
    const Capitalisation saved = w.word_caps;
    w.word_caps = CapsFromMask(joined, k, mask, r.classes);
    int found = LookupWord(r, joined, k);
    if (found == kResultFound) SetReplacement(r, joined, k);
    if (found == kResultFound || found == kResultReplacement) {
        c->word_flags |= wf::kHyphenAccepted;
        r.position().lookup_flags |= pos::kBuilding;
        // Runs while word_caps still describes the joined form, so the restore has to come after
        // it. Its result is not used, as the joined form is reported as a replacement in any case.
        PostLookupChecks(r);
        w.word_caps = saved;
        return kResultReplacement;
    }
    w.word_caps = saved;

    uint8_t written[kMaxWord + 1] = {};
    WrittenForm(r, written);
    const int parts = CheckParts(r, written, n, '-');
    // Parts that are all found give kResultFlagged with the hyphen accepted. With a digit part,
    // the result of CheckParts is returned as it is and the flag stays off.
    if (parts == kResultFound && !digit_part) {
        c->word_flags |= wf::kHyphenAccepted;
        return kResultFlagged;
    }
    if (parts == kResultReplacement && !digit_part) c->word_flags |= wf::kHyphenAccepted;
    return parts;
}

int VerifyWord(const Run& r, int prepared) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    WordPosition& p = r.position();

    // For a word with elisions, the matches and flags already come from preparation, and its
    // result is used below, so they must survive.
    if (!r.Elisions()) {
        ws.match_count = 0;
        ws.lookup_flags = 0;
        w.extra = 0;
        p.lookup_flags = 0;
    }
    w.suggestion_limit = kSuggestionLimit;

    // Czech: the prefix "ne" and the suffix "-li" are looked up apart from the word.
    bool suffix_removed = false;
    // Holds the capitals of the full word, needed again once "ne" is put back.
    const Capitalisation whole_caps = w.word_caps;
    if (r.engine == kCzech) {
        const uint8_t* word = r.word();
        // The length test keeps "ne" itself from becoming an empty word. Position 2 of the mask
        // becomes position 0 after the cut.
        if (r.length() > 2 && word[0] == 'n' && word[1] == 'e') {
            DropFront(r, 2);
            w.ne_removed = true;
            const CapsMask shifted = ShiftMask(w.word_caps.mask, -2);
            w.word_caps = CapsFromMask(r.word(), r.length(), shifted, r.classes);
        } else {
            c->prefix_text[0] = 0;
        }
        const int n = r.length();
        // At least one character must remain: "je-li" has 5 and is cut to the 2 of "je". The
        // suffix is not put back on the word; BuildFullWord adds it from suffix_text.
        if (n > 3 && std::memcmp(r.word() + n - 3, kCzechSuffix, 3) == 0) {
            SetLength(r, n - 3);
            std::memset(c->suffix_text, 0, sizeof c->suffix_text);
            std::memcpy(c->suffix_text, kCzechSuffix, 3);
            suffix_removed = true;
        } else {
            c->suffix_text[0] = 0;
        }
    }

    int result;
    // The order matters: an unwritten accent on a capital overrides every lookup, and compounds
    // come before the plain case.
    if (c->result_flags & rf::kAccentedCapital) {
        result = prepared;  // a capital with an accent that the dialect does not write
    } else if (r.Compounds()) {
        r.compound().flags = 0;
        result = CompoundLookup(r);
    } else if (!r.Elisions()) {
        result = LookupWord(r, r.word(), r.length());
    } else {
        result = prepared;
    }
    if (c->word_flags & wf::kUserReplacement) return result;

    if (r.engine == kCzech) {
        if (w.ne_removed) {
            Prepend(r, kCzechPrefix);
            w.ne_removed = false;
            w.word_caps = whole_caps;
            // A hit on the form without "ne" counts only if the lookup left extra nonzero.
            // Otherwise the full word is looked up, after the suggestions and flags of the first
            // try are cleared so that they are not taken for its own.
            if (result != kResultNotFound && w.extra == 0) result = kResultNotFound;
            if (result == kResultNotFound) {
                ClearSuggestions(r);
                p.lookup_flags &= static_cast<uint8_t>(~pos::kBuilding);
                c->result_flags &= ~rf::kReplacement;
                result = LookupWord(r, r.word(), r.length());
            }
        }
    } else if (OneOf(r.engine, {kEnglish, kDutch, kGerman}) && result == kResultNotFound &&
               c->leading_apostrophe) {
        // For words such as "'tis", whose apostrophe was split off as leading text. The mask moves
        // one place up to match.
        const Capitalisation caps = w.word_caps;
        if (Prepend(r, "'")) {
            w.word_caps = CapsFromMask(r.word(), r.length(), ShiftMask(caps.mask, 1), r.classes);
            const int again = LookupWord(r, r.word(), r.length());
            if (again != kResultNotFound) {
                result = again;
                // The apostrophe is now part of the word, so the start moves back and the leading
                // text gives it up. If the lookup fails, the else branch restores the word and its
                // capitals.
                if (p.start > 0) --p.start;
                c->leading_apostrophe = 0;
                const size_t lead = strnlen(c->leading_text, sizeof c->leading_text);
                if (lead > 0 && c->leading_text[lead - 1] == '\'') c->leading_text[lead - 1] = 0;
            } else {
                DropFront(r, 1);
                w.word_caps = caps;
            }
        }
    }

    // Found: the post-lookup checks decide, unless a trailing period may belong to the word.
    uint8_t kept[kMaxWord + 1] = {};
    int kept_length = 0;
    bool kept_replacement = false;
    bool kept_word = false;
    bool checks_kept = false;
    if (result != kResultNotFound) {
        const int checks = PostLookupChecks(r);
        checks_kept = checks != kResultNotFound;
        int ready_length = 0;
        const uint8_t* ready = (c->result_flags & rf::kReplacement) || r.Building()
                                   ? FirstSuggestion(r, &ready_length)
                                   : nullptr;
        // The replacement is set aside rather than returned, because the form with the period may
        // be an entry of its own. Its traces are cleared so that the next lookup starts without
        // them; it is set again below if the period does not help.
        if (ready != nullptr && c->trailing_period) {
            std::memcpy(kept, ready, static_cast<size_t>(ready_length));
            kept_length = ready_length;
            kept_replacement = true;
            ClearSuggestions(r);
            c->result_flags &= ~rf::kReplacement;
            p.lookup_flags &= static_cast<uint8_t>(~pos::kBuilding);
            result = checks;
        } else if (r.engine == kGerman && c->trailing_period &&
                   (c->result_flags & rf::kAffixEntry)) {
            kept_length = r.length();
            std::memcpy(kept, r.word(), static_cast<size_t>(kept_length));
            kept_word = true;
            if (w.word_caps.type != kCapsLower)
                FoldLower(r.word(), r.length(), r.word(), r.classes);
            result = checks;
        } else {
            // A replacement from either side wins. Otherwise the checks can overrule the lookup,
            // and the lookup's own result stands only if they pass.
            if (checks == kResultReplacement || result == kResultReplacement)
                return kResultReplacement;
            if (checks == kResultFound) return result;
            return checks;
        }
    }

    // English ordinal numbers.
    if (r.engine == kEnglish && result == kResultNotFound) {
        uint8_t right[kMaxWord + 1] = {};
        if (OrdinalRule(r.word(), right, 0, r.length() - 1, r.classes)) {
            w.flags |= work::kOrdinalRule;
            // An empty right means that the number already has its proper ending, as in "21st";
            // otherwise right holds the corrected form to suggest.
            if (right[0] == 0) return kResultFound;
            const int n = static_cast<int>(std::strlen(reinterpret_cast<char*>(right)));
            ApplyCapitalisation(right, n, kCapsLower, CapsMask{}, w.word_caps.type, r.classes);
            SetReplacement(r, right, n);
            c->result_flags |= rf::kOrdinal;
            return kResultReplacement;
        }
    }

    // A trailing period that belongs to the word (etc.).
    bool period_added = false;
    bool compound_flag = false;
    // With "-li" removed, the period did not follow the shortened word directly, so it is not
    // tried. The compound flag is cleared for this lookup and set again if it fails.
    if (c->trailing_period && !suffix_removed) {
        compound_flag = (c->result_flags & rf::kCompound) != 0;
        c->result_flags &= ~rf::kCompound;
        const int n = r.length();
        if (n + 1 <= kMaxWord) {
            FoldLower(r.word(), n, r.word(), r.classes);
            r.word()[n] = '.';
            SetLength(r, n + 1);
            ++p.end;
            period_added = true;
            const int again = LookupWord(r, r.word(), r.length());
            if (again != kResultNotFound) {
                const int checks = PostLookupChecks(r);
                if (kept_replacement) {
                    // The period leaves the trailing text unless the checks passed both with and
                    // without it.
                    if (!(checks == kResultFound && checks_kept))
                        DropFirstChar(c->trailing_text, sizeof c->trailing_text);
                    return checks;
                }
                if (checks != kResultFound) return checks;
                DropFirstChar(c->trailing_text, sizeof c->trailing_text);
                return again;
            }
        }
    }
    // Undoes both the length and the end position. It does nothing if no period was added or it is
    // already off, so each path below may call it.
    auto take_period_off = [&]() {
        if (!period_added) return;
        SetLength(r, r.length() - 1);
        --p.end;
        period_added = false;
    };
    if (compound_flag) {
        c->result_flags |= rf::kCompound;
        p.lookup_flags |= pos::kBuilding;
    }
    if (kept_replacement || kept_word) {
        take_period_off();
        if (kept_replacement) {
            SetReplacement(r, kept, kept_length);
            return kResultReplacement;
        }
        // The German word may have been folded to lower case above, so its saved spelling is
        // copied back.
        std::memcpy(r.word(), kept, static_cast<size_t>(kept_length));
        SetLength(r, kept_length);
        return kResultFound;
    }

    result = kResultNotFound;
    const int dotted = CheckDottedAbbreviation(r, r.word(), r.length(), w.word_caps.mask);
    if (dotted != kResultNotFound) {
        result = dotted;
    } else {
        take_period_off();
        if ((c->hyphen_map[0] != 0) && !OneOf(r.engine, {kFrench, kPortuguese, kCatalan}) &&
            !MorphologyLoaded(r))
            result = CheckHyphenatedParts(r);
    }
    // Comes last and only for words that are still undecided and have no hyphen at either edge.
    if (MorphologyLoaded(r) && !c->leading_hyphen && !c->trailing_hyphen &&
        result != kResultFound && result != kResultReplacement)
        result = CallMorphology(r);
    return result;
}

}  // namespace spell::verify
