#include "verify/hyphenation.h"

#include <cstring>

#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/compounds.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"

namespace spell::verify {
namespace {

constexpr uint16_t kHyphenatedForm = 0x40;  // lookup flag of an entry with a split position

bool Vowel(const Run& r, uint8_t b) {
    return (r.classes[b] & kClassVowel) != 0;
}

bool Diaeresis(const Run& r, uint8_t b) {
    return (r.classes[b] & kClassDiaeresis) != 0 && (r.classes[b] & kClassLetter) != 0;
}

// a e i o u and the same with a diaeresis, in the engine code (cp1252).
uint8_t WithDiaeresis(uint8_t b) {
    switch (b) {
        case 'a':
            return 0xE4;
        case 'e':
            return 0xEB;
        case 'i':
            return 0xEF;
        case 'o':
            return 0xF6;
        case 'u':
            return 0xFC;
        default:
            return 0;
    }
}

uint8_t WithoutDiaeresis(uint8_t b) {
    for (uint8_t v : {'a', 'e', 'i', 'o', 'u'})
        if (WithDiaeresis(v) == b) return v;
    return b;
}

// The text with the character at i replaced, inserted (a copy of it) or dropped.
enum class Edit { kReplace, kDouble, kDrop };
int Edited(const uint8_t* text, int length, int i, Edit edit, uint8_t b, uint8_t* out) {
    if (edit == Edit::kDouble && length + 1 > kMaxWord) return 0;
    int n = 0;
    for (int k = 0; k < length; ++k) {
        if (k == i) {
            if (edit == Edit::kDrop) continue;
            if (edit == Edit::kDouble) out[n++] = text[k];
            out[n++] = edit == Edit::kReplace ? b : text[k];
            continue;
        }
        out[n++] = text[k];
    }
    out[n] = 0;
    return n;
}

// What the lookups of the tries change: the match list and the split positions.
struct Saved {
    dict::Match matches[dict::kMaxMatches];
    int count;
    uint16_t lookup_flags;
    CapsMask split;
    explicit Saved(const dict::WalkState& ws)
        : count(ws.match_count), lookup_flags(ws.lookup_flags), split(ws.split_mask) {
        std::memcpy(matches, ws.matches, sizeof matches);
    }
    void Restore(dict::WalkState& ws) const {
        std::memcpy(ws.matches, matches, sizeof matches);
        ws.match_count = count;
        ws.lookup_flags = lookup_flags;
        ws.split_mask = split;
    }
};

}  // namespace

int LookupNotExcluded(const Run& r, const uint8_t* word, int length) {
    if (length <= 0 || length > kMaxWord) return kResultNotFound;
    if (LookupMainDictionary(r, word, length) != kResultFound) return kResultNotFound;
    if (r.c->slots[kSlotUserDictionaries] != 0) {
        // Only an exclusion counts here: the suggestion list stays as it was.
        SpellContext* c = r.c;
        WorkState& w = r.work();
        const int16_t count = w.counts[0];
        const uint16_t used = w.suggestion_used;
        const int16_t listed = c->suggestion_count;
        char text[sizeof c->suggestion_text];
        int16_t offsets[20];
        std::memcpy(text, c->suggestion_text, sizeof text);
        std::memcpy(offsets, c->suggestion_offsets, sizeof offsets);
        const Saved saved(r.walk());
        uint8_t type = 0;
        CapsMask mask;
        const int user = SearchUserDictionaries(r, word, length, w.word_caps.type, w.word_caps.mask,
                                                &type, &mask);
        saved.Restore(r.walk());
        w.counts[0] = count;
        w.suggestion_used = used;
        c->suggestion_count = listed;
        std::memcpy(c->suggestion_text, text, sizeof text);
        std::memcpy(c->suggestion_offsets, offsets, sizeof offsets);
        if (user == -1) return kResultNotFound;
    }
    return kResultReplacement;
}

int HyphenationVariants(const Run& r, const uint8_t* text, int length, uint8_t* out,
                        int* out_length, const CapsMask& split, int mode) {
    const bool dutch = r.engine == kDutch;
    const bool german = r.engine == kGerman;
    const bool analysed = (r.position().lookup_flags & pos::kAnalysed) != 0;
    dict::WalkState& ws = r.walk();
    if (length <= 1 || length > kMaxWord) return kResultNotFound;
    uint8_t t[kMaxWord + 2] = {};
    // A try that the dictionary knows is the variant.
    auto known = [&](int n) {
        if (n <= 0) return false;
        const CapsMask before = ws.split_mask;
        ws.split_mask = CapsMask{};
        if (LookupNotExcluded(r, t, n) != kResultReplacement) {
            ws.split_mask = before;
            return false;
        }
        // Dutch hyphenated forms are entries of their own (with their split positions).
        if (dutch && mode == 0 && !(ws.lookup_flags & kHyphenatedForm)) {
            ws.split_mask = before;
            return false;
        }
        std::memcpy(out, t, static_cast<size_t>(n));
        out[n] = 0;
        *out_length = n;
        return true;
    };
    const int found = mode == 0 ? kResultReplacement : kResultFound;
    for (int i = 1; i < length; ++i) {
        const uint8_t b = text[i];
        const bool next = i + 1 < length;
        if (mode == 0 && dutch) {
            // naäpen: na-apen; a doubled vowel before the place is written once.
            if (Diaeresis(r, b) &&
                known(Edited(text, length, i, Edit::kReplace, WithoutDiaeresis(b), t)))
                return found;
            if (i >= 2 && text[i - 1] == text[i - 2] && Vowel(r, text[i - 1]) &&
                known(Edited(text, length, i - 1, Edit::kDrop, 0, t)))
                return found;
            if (analysed) return kResultNotFound;
        } else if (mode == 0) {
            if (analysed) return kResultNotFound;
            // Zucker: Zuk-ker; Schiffahrt: Schiff-fahrt.
            if (german && b == 'c' && next && text[i + 1] == 'k' &&
                known(Edited(text, length, i, Edit::kReplace, 'k', t)))
                return found;
            const bool doubled = r.Letter(b) && text[i - 1] == b;
            const bool run = (i >= 2 && text[i - 2] == b) || (next && text[i + 1] == b);
            if (doubled && !run && known(Edited(text, length, i, Edit::kDouble, 0, t)))
                return found;
        } else if (dutch) {
            if (!split.Has(i)) continue;
            if (next && Vowel(r, text[i + 1])) {
                const uint8_t marked = WithDiaeresis(text[i + 1]);
                if (marked != 0 && known(Edited(text, length, i + 1, Edit::kReplace, marked, t)))
                    return found;
            } else if (Vowel(r, b) && known(Edited(text, length, i, Edit::kDouble, 0, t))) {
                return found;
            }
        } else {
            if (german && b == 'k' && next && text[i + 1] == 'k' &&
                known(Edited(text, length, i, Edit::kReplace, 'c', t)))
                return found;
            if (next && text[i - 1] == b && text[i + 1] == b && r.Letter(b) &&
                known(Edited(text, length, i, Edit::kDrop, 0, t)))
                return found;
        }
    }
    return kResultNotFound;
}

void CheckSoftHyphenPlaces(const Run& r, int part_length, const CapsMask& part_split, int offset) {
    const CapsMask& soft = r.work().soft_hyphens;
    if (soft.words[0] == 0) {
        r.c->result_flags |= rf::kSoftHyphen;
        return;
    }
    for (int u = 0; u < part_length - offset && u < 64; ++u) {
        if (!part_split.Has(u)) continue;
        if (!soft.Has(offset + u)) r.c->result_flags |= rf::kSoftHyphen;
        return;
    }
}

int CheckHyphenChanges(const Run& r) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    if (c->soft_hyphen_check && (w.flags & work::kSharpS)) return kResultNotFound;
    const uint8_t* text = r.word();
    int length = r.length();
    int replacement_length = 0;
    if (const uint8_t* t = r.Building() ? FirstSuggestion(r, &replacement_length) : nullptr) {
        text = t;
        length = replacement_length;
    }
    const int mode = (ws.lookup_flags & kHyphenatedForm) ? 1 : 0;
    const Saved saved(ws);
    uint8_t variant[kMaxWord + 2] = {};
    int variant_length = 0;
    const int answer =
        HyphenationVariants(r, text, length, variant, &variant_length, saved.split, mode);
    const CapsMask variant_split = ws.split_mask;
    saved.Restore(ws);
    if (answer == kResultNotFound) return kResultNotFound;
    std::memset(c->alternative_word, 0, sizeof c->alternative_word);
    std::memcpy(c->alternative_word, variant, static_cast<size_t>(variant_length));
    c->word_flags |= wf::kAlternative;
    if (answer == kResultReplacement) {
        // The hyphenated form, with the places where it is hyphenated.
        c->word_flags |= wf::kSeparatorInAlternative;
        c->slots[kSlotSplitMaskHigh] = variant_split.words[0];
        c->slots[kSlotSplitMaskLow] = variant_split.words[1];
    } else {
        // A hyphenated form: the word written whole is offered.
        c->word_flags |= wf::kAlternativeReady;
        c->slots[kSlotSplitMaskHigh] = 0;
        c->slots[kSlotSplitMaskLow] = 0;
    }
    return kResultFound;
}

namespace {

// Writes a part's whole-word spelling into AlternativeWord from position at on, each letter in
// the case of the one it replaces.
void RespellAlternative(const Run& r, int at, const uint8_t* part, int n) {
    char* alternative = r.c->alternative_word;
    const int old = static_cast<int>(strnlen(alternative, kMaxWord));
    if (at < 0 || at > old || at + n > kMaxWord) return;
    for (int i = 0; i < n; ++i) {
        const int k = at + i;
        const bool upper =
            k < old && (r.classes[static_cast<uint8_t>(alternative[k])] & kClassUpper) != 0;
        alternative[k] = static_cast<char>(upper ? ToUpper(part[i], r.classes) : part[i]);
    }
    std::memset(alternative + at + n, 0, sizeof r.c->alternative_word - at - n);
}

}  // namespace

int CheckLineBreakHyphen(const Run& r) {
    SpellContext* c = r.c;
    CompoundState& cs = r.compound();
    const bool soft = c->soft_hyphen_check != 0;
    const bool first_flagged = (cs.first_flags & kHyphenatedForm) != 0;
    const bool second_flagged = (cs.second_flags & kHyphenatedForm) != 0;
    if (!soft && !first_flagged && !second_flagged) return kResultFound;
    r.position().lookup_flags |= pos::kAnalysed;
    // The compound as it stands: the corrected one being built, else the word; cut into the
    // first part, the joint text and the second part.
    uint8_t text[kMaxWord + 2] = {};
    int length = 0;
    int split = cs.split_position;
    int joint = cs.joint_position;
    if (r.Building()) {
        const uint8_t* t = FirstSuggestion(r, &length);
        if (t == nullptr || length > kMaxWord) return kResultFound;
        // Looked up as the word is, in lower case; the checks of the word re-case it.
        FoldLower(t, length, text, r.classes);
        split = cs.assembled_split;
        joint = cs.assembled_joint;
    } else {
        length = r.length() < kMaxWord ? r.length() : kMaxWord;
        std::memcpy(text, r.word(), static_cast<size_t>(length));
    }
    if (joint <= 0 || joint > length) joint = length;
    if (split <= 0 || split > joint) split = joint;
    // A joint text is a few letters; anything longer is no cut of this compound.
    if (joint - split > 5) return kResultFound;

    uint8_t out[kMaxWord + 2] = {};
    int n = 0;
    uint8_t variant[kMaxWord + 2] = {};
    int variant_length = 0;
    const Saved saved(r.walk());
    int answer = kResultFound;
    std::memcpy(out, text, static_cast<size_t>(split));
    n = split;
    if (first_flagged && soft) {
        // Bak-kofen: a first part hyphenated at its ck is the whole word's with c, when the
        // dictionary knows that form.
        if (r.engine == kGerman && split >= 2 &&
            (text[split - 1] == 'k' || text[split - 2] == 'k')) {
            uint8_t form[kMaxWord + 2] = {};
            std::memcpy(form, text, static_cast<size_t>(split));
            form[split - 2] = 'c';
            answer = LookupMainDictionary(r, form, split);
            if (answer == kResultFound) out[split - 2] = 'c';
        }
        CheckSoftHyphenPlaces(r, split, cs.first_split, 0);
        cs.first_flags &= static_cast<uint16_t>(~kHyphenatedForm);
    } else if (first_flagged) {
        CheckSoftHyphenPlaces(r, split, cs.first_split, 0);
        if (HyphenationVariants(r, text, split, variant, &variant_length, cs.first_split, 1) ==
            kResultFound) {
            std::memcpy(out, variant, static_cast<size_t>(variant_length));
            n = variant_length;
        }
    }
    std::memcpy(out + n, text + split, static_cast<size_t>(joint - split));
    n += joint - split;
    const uint8_t* rest = text + joint;
    int rest_length = length - joint;
    if (second_flagged && soft) {
        CheckSoftHyphenPlaces(r, length, cs.second_split, joint);
        cs.second_flags &= static_cast<uint16_t>(~kHyphenatedForm);
    } else if (second_flagged) {
        CheckSoftHyphenPlaces(r, 0, cs.second_split, 0);
        if (HyphenationVariants(r, text + joint, length - joint, variant, &variant_length,
                                cs.second_split, 1) == kResultFound) {
            rest = variant;
            rest_length = variant_length;
            if (c->word_flags & wf::kAlternative) {
                // The other spelling has the shared consonant once more (Stoff-flekken) or
                // once less than the word: its second part begins one place further or
                // before.
                const int at = (cs.flags & cf::kTripled)   ? joint + 1
                               : (cs.flags & cf::kReduced) ? joint - 1
                                                           : joint;
                RespellAlternative(r, at, variant, variant_length);
            }
        }
    }
    saved.Restore(r.walk());
    if (soft) {
        // The caller hyphenates the word itself: no other spelling goes with it.
        c->word_flags &= static_cast<uint16_t>(
            ~(wf::kAlternativeReady | wf::kSeparatorInAlternative | wf::kAlternative));
        if (!first_flagged && !second_flagged) return kResultFound;
        if (second_flagged) r.walk().match_count = 1;
    }
    if (n + rest_length > kMaxWord) return kResultFound;
    std::memcpy(out + n, rest, static_cast<size_t>(rest_length));
    n += rest_length;
    c->word_flags |= wf::kHyphenChanged;
    // A compound that stays as it stands is right as it stands.
    if (n == length && std::memcmp(out, text, static_cast<size_t>(n)) == 0)
        return r.Building() ? kResultReplacement : kResultFound;
    if (!SetReplacement(r, out, n)) return kResultFound;
    return kResultReplacement;
}

}  // namespace spell::verify
