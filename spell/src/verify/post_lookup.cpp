/*
 * Refines the result of a successful lookup and checks the endings of English ordinals.
 * PostLookupChecks runs a fixed series of checks: articles, soft hyphens, leading and trailing
 * hyphens, Dutch IJ and last capitalisation. They record findings in the context's result flags
 * and carry a provisional result, which some branches return early, skipping the later checks.
 * When a replacement is being built, the first suggestion is examined in place of the word where
 * one exists. OrdinalRule stands apart and works only on its arguments.
 */
#include "verify/post_lookup.h"

#include <cstring>

#include "verify/capitalisation.h"
#include "verify/suggestions.h"

namespace spell::verify {
namespace {

// Compares whole words and exact case: "A" or "an" does not match "a". The size limit keeps the
// comparison inside the array.
bool PreviousIs(const SpellContext* c, const char* word) {
    return strncmp(c->previous_word, word, sizeof c->previous_word) == 0;
}

CapsMask AlternativeSplitMask(const SpellContext* c) {
    CapsMask m;
    m.words[0] = c->slots[kSlotSplitMaskHigh];
    m.words[1] = c->slots[kSlotSplitMaskLow];
    return m;
}

// Position 0 is the top bit of the first word, so position 33 is 0x40000000 in the second.
// Positions outside 0-63 are ignored, which lets callers add an offset without checking.
void ClearBit(CapsMask* m, int position) {
    if (position >= 0 && position < 64)
        m->words[position / 32] &= ~(0x80000000u >> (position % 32));
}

}  // namespace

int PostLookupChecks(const Run& r) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    WordPosition& p = r.position();
    const uint8_t* word = r.word();
    const int length = r.length();

    // English articles: "a" before a word that wants "an", "an" before one that wants "a".
    if (r.engine == kEnglish) {
        // The two tests are not opposites: an entry whose extra value is 2 raises neither flag.
        if (PreviousIs(c, "a") && (w.extra & 0x01)) c->result_flags |= rf::kWantsAn;
        if (PreviousIs(c, "an") && w.extra == 0) c->result_flags |= rf::kWantsA;
    }

    // Soft hyphens where the entry allows none.
    if (c->soft_hyphen_check) {
        // A leading apostrophe puts the split mask one position ahead of the hyphen map: map
        // position 3 then clears split position 4.
        const int offset = length > 0 && word[0] == '\'' ? 1 : 0;
        int replacement_length = 0;
        const uint8_t* replacement =
            r.Building() ? FirstSuggestion(r, &replacement_length) : nullptr;
        CapsMask hyphens;
        hyphens.words[0] = c->hyphen_map[0];
        hyphens.words[1] = c->hyphen_map[1];
        CapsMask alternative = AlternativeSplitMask(c);
        for (int i = 0; i < length && i < 64; ++i) {
            if (!hyphens.Has(i)) continue;
            // With a replacement, a split point is cleared only where the replacement has a hyphen
            // at the same position.
            if (replacement == nullptr || (i < replacement_length && replacement[i] == '-'))
                ClearBit(&ws.split_mask, i + offset);
            if (c->word_flags & wf::kAlternative) ClearBit(&alternative, i + offset);
        }
        c->slots[kSlotSplitMaskHigh] = alternative.words[0];
        c->slots[kSlotSplitMaskLow] = alternative.words[1];
        const CapsMask& soft = w.soft_hyphens;
        if (soft != CapsMask{} && soft != ws.split_mask && !(c->word_flags & wf::kHyphenChanged)) {
            // A soft hyphen at the very start is misplaced in any case; elsewhere it must fall on
            // a split point. Leaving split points unused is fine: with splits at 3 and 6, a soft
            // hyphen at 3 passes and one at 4 is flagged.
            bool misplaced = soft.Has(0);
            for (int k = 1; k < length && k < 64 && !misplaced; ++k)
                if (soft.Has(k) && !ws.split_mask.Has(k)) misplaced = true;
            if (misplaced) c->result_flags |= rf::kSoftHyphen;
        }
    }
    // Stricter than the test above: the masks must be equal, so an unused split point is flagged
    // too. It sees the split mask after the clearing above, if that ran.
    if (r.engine != kCatalan && !(c->word_flags & wf::kHyphenChanged) &&
        (c->word_flags & wf::kAlternativeReady) && w.soft_hyphens != ws.split_mask)
        c->result_flags |= rf::kSoftHyphen;

    int v = kResultFound;
    if (r.engine != kEnglish) {
        const uint16_t lf = ws.lookup_flags;
        if ((lf & 0x02) && (w.flags & 0x100)) c->result_flags |= rf::kLeadingHyphenIn;
        // Setting kAffixEntry also steers the end of this method: it rules out CheckAffixedCaps.
        if ((lf & 0x01) && !(p.lookup_flags & pos::kAnalysed) && !(w.flags & 0x180)) {
            c->result_flags |= rf::kAffixEntry;
            p.lookup_flags |= pos::kFlagged;
            v = r.Building() ? kResultReplacement : kResultFlagged;
        }
        if (c->leading_hyphen) {
            const bool ends_compound = ((p.lookup_flags & pos::kAnalysed) && r.Compounds()) ||
                                       (ws.match_count > 0 && (ws.matches[0].attributes & 0x08)) ||
                                       (ws.match_count > 1 && (ws.matches[1].attributes & 0x08));
            if (ends_compound) {
                // Capitals after the hyphen make it a replacement, with the word itself offered
                // unless one is being built. All capitals go on to the later checks; lower case is
                // accepted at once.
                switch (w.word_caps.type) {
                    case kCapsInitial:
                    case kCapsMixed:
                        c->result_flags |= rf::kReplacement;
                        if (!r.Building()) SetReplacement(r, word, length);
                        return kResultReplacement;
                    case kCapsAll:
                        v = kResultFound;
                        break;
                    default:
                        return kResultFound;
                }
            } else {
                c->result_flags |= rf::kLeadingHyphenIn;
                v = kResultFlagged;
            }
        }
        // Assignments to v here override the result of the leading hyphen and affix checks. Where
        // only the flag is set, the earlier result stands.
        if (c->trailing_hyphen) {
            if ((p.lookup_flags & pos::kAnalysed) && r.Compounds()) {
                if (r.Elisions()) {
                    c->result_flags |= rf::kTrailingHyphenIn;
                    v = r.Building() ? kResultReplacement : kResultFlagged;
                } else if (r.Building()) {
                    c->result_flags |= rf::kTrailingHyphenIn;
                } else if ((c->result_flags & rf::kTrailingHyphenIn) && !r.Building()) {
                    v = kResultFlagged;
                }
            } else if (r.Elisions()) {
                c->result_flags |= rf::kTrailingHyphenIn;
                v = r.Building() ? kResultReplacement : kResultFlagged;
            } else {
                v = r.Building() ? kResultReplacement : kResultFound;
            }
        }
    }

    // Dutch: a capital I begins IJ.
    if (r.engine == kDutch && length >= 2 && word[0] == 'i' && word[1] == 'j' &&
        ws.match_count > 0) {
        // "Ijs" against a lower-case entry: the entry's mask gains positions 0 and 1, differs from
        // the written mask with position 0 alone, and "IJs" is returned as the replacement.
        // Written as "IJs" the masks agree and the word is accepted.
        const Capitalisation written = w.word_caps;
        dict::Match& m = ws.matches[0];
        if (written.type != kCapsAll && m.caps.type != written.type) {
            m.caps.mask.Set(0);
            m.caps.mask.Set(1);
            if (m.caps.mask != written.mask) {
                uint8_t form[kMaxWord + 1] = {};
                std::memcpy(form, word, static_cast<size_t>(length));
                const uint8_t type =
                    written.type == kCapsInitial ? static_cast<uint8_t>(kCapsMixed) : m.caps.type;
                ApplyCapitalisation(form, length, type, m.caps.mask, kCapsLower, r.classes);
                if (!SetReplacement(r, form, length)) return kResultNotFound;
                return kResultReplacement;
            }
        }
        // Puts the written capitals back on the prepared word in place, so it is no longer in
        // lower case afterwards. The general capitalisation check is skipped.
        ApplyCapitalisation(r.word(), length, written.type, written.mask, written.type, r.classes);
        return kResultFound;
    }

    // The capitalisation check, on the replacement when one is being built.
    uint8_t* text = r.word();
    int text_length = length;
    // The word itself is checked when a replacement is already flagged and a trailing period is
    // present, or when there is no first suggestion.
    if (r.Building() && !((c->result_flags & rf::kReplacement) && c->trailing_period)) {
        int n = 0;
        if (uint8_t* s = FirstSuggestion(r, &n)) {
            text = s;
            text_length = n;
        }
    }
    const CliticRecord& a = w.clitic;
    const bool affixed =
        (a.prefix_text[0] != 0 || a.clitic_text[0] != 0) && !(c->result_flags & rf::kAffixEntry);
    const int caps = affixed ? CheckAffixedCaps(r) : CheckFoundCaps(text, text_length, r);
    // A capitalisation problem outranks the provisional result, which counts only when the
    // capitals are right.
    return caps == kResultFound ? v : caps;
}

// Returns 1 when text[first..last] is digits plus an ordinal ending, else 0. With 1, an empty out
// means the ending is right; otherwise out holds the corrected form in lower case and needs room
// for the length plus a zero byte.
int OrdinalRule(const uint8_t* text, uint8_t* out, int first, int last, const uint32_t* classes) {
    out[0] = 0;
    const int length = last - first + 1;
    if (first < 0 || length < 3 || length > kMaxWord) return 0;
    uint8_t t[kMaxWord + 1] = {};
    FoldLower(text + first, length, t, classes);
    int digits = 0;
    while (digits < length && (classes[t[digits]] & kClassDigit))
        ++digits;
    // Exactly two characters must follow the digits, so "1,000th" is not handled: the comma ends
    // the run of digits.
    if (digits == 0 || digits != length - 2) return 0;
    const char written[3] = {static_cast<char>(t[digits]), static_cast<char>(t[digits + 1]), 0};
    if (std::strcmp(written, "th") != 0 && std::strcmp(written, "st") != 0 &&
        std::strcmp(written, "nd") != 0 && std::strcmp(written, "rd") != 0)
        return 0;
    const int last_digit = t[digits - 1] - '0';
    const int tens = digits >= 2 ? t[digits - 2] - '0' : 0;
    const char* right = "th";
    // A tens digit of 1 keeps "th": 11th, 112th. For "21th" the tens digit is 2 and the last 1, so
    // out becomes "21st".
    if (!(digits >= 2 && tens == 1)) {
        if (last_digit == 1) right = "st";
        if (last_digit == 2) right = "nd";
        if (last_digit == 3) right = "rd";
    }
    if (std::strcmp(written, right) == 0) return 1;
    std::memcpy(out, t, static_cast<size_t>(digits));
    out[digits] = static_cast<uint8_t>(right[0]);
    out[digits + 1] = static_cast<uint8_t>(right[1]);
    out[digits + 2] = 0;
    return 1;
}

}  // namespace spell::verify
