#include "verify/compounds.h"

#include <cstring>

#include "dictionary/compound_table.h"
#include "verify/accents.h"
#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/suggestions.h"

namespace spell::verify {
namespace {

CapsMask TypeMask(const uint8_t* text, int n, const Capitalisation& caps, const uint32_t* classes);

// Dutch: lookup flag of a part that keeps a hyphen beside it in a compound (oud-minister), and
// the length from which a compound may be divided by a hyphen for reading.
constexpr uint16_t kKeepsHyphen = 0x80;
constexpr int kDutchHyphenLength = 18;

constexpr uint8_t kSwedish = 7;
constexpr uint8_t kDanish = 10;
constexpr uint8_t kNorwegian = 13;

// 0 together, 1 a hyphen, 2 a diaeresis on the second vowel.
int DutchVowelClash(uint8_t last, uint8_t first) {
    static constexpr char kVowels[] = "aeiou";
    static constexpr int kTable[5][5] = {
        {1, 0, 0, 0, 1}, {0, 2, 2, 0, 1}, {0, 1, 1, 0, 0}, {0, 1, 0, 1, 1}, {0, 0, 1, 0, 1}};
    const char* a = std::strchr(kVowels, last);
    const char* b = std::strchr(kVowels, first);
    if (last == 0 || first == 0 || a == nullptr || b == nullptr) return 0;
    return kTable[a - kVowels][b - kVowels];
}

struct Compound {
    const Run& r;
    uint8_t word[kMaxWord + 2] = {};
    int length = 0;
    Capitalisation written;
    CompoundCandidate cand[kMaxCompoundCandidates];
    int count = 0;
    uint8_t second_type = kCapsLower;
    CapsMask second_mask;  // the compound's capitals when its type is CapsMixed
    int joint = 0;
    Capitalisation first_caps;  // of the candidate being tried
    int current = -1;           // the candidate being tried
    uint16_t second_flags = 0;
    CapsMask second_split;
    bool capitals_after_hyphen = false;  // the rest put a hyphen before a capitalised part
    // A joint spelt otherwise in the word's other spelling: where the word divides between the
    // parts (the caller's soft hyphen there makes the word's spelling right).
    int split_at = -1;
    uint8_t assembled[kMaxWord + 2] = {};
    int assembled_length = 0;

    explicit Compound(const Run& run) : r(run) {
        length = r.length() < kMaxWord ? r.length() : kMaxWord;
        std::memcpy(word, r.word(), static_cast<size_t>(length));
        written = r.work().word_caps;
    }
    uint16_t& flags() const { return r.compound().flags; }
    bool Vowel(uint8_t b) const { return (r.classes[b] & kClassVowel) != 0; }
    bool Diaeresis(uint8_t b) const {
        return (r.classes[b] & kClassDiaeresis) != 0 && (r.classes[b] & kClassLetter) != 0;
    }
    // The word's letter at i without its diaeresis.
    void StripDiaeresis(int i) {
        r.compound().joint_position = static_cast<uint16_t>(i);
        StripDutchAccents(word, length, 2, r);
    }
    bool German() const { return r.engine == kGerman; }
    bool Dutch() const { return r.engine == kDutch; }

    // A table's four-byte text of index i, or null outside the table.
    const uint8_t* Text4(dict::TableId id, int i, int* n) const {
        const Buffer& t = r.e->info.tables[id];
        *n = 0;
        if (i < 0 || 4 * static_cast<size_t>(i) + 4 > t.size()) return nullptr;
        const uint8_t* p = t.data() + 4 * i;
        while (*n < 4 && p[*n] != 0 && p[*n] != ' ')
            ++*n;
        return p;
    }

    // Looks a text up with a capitalisation, restoring the word's afterwards.
    int Lookup(const uint8_t* text, int n, const Capitalisation& caps) const {
        const Capitalisation saved = r.work().word_caps;
        r.work().word_caps = caps;
        const int found = LookupMainDictionary(r, text, n);
        r.work().word_caps = saved;
        return found;
    }
    Capitalisation Initial() const {
        Capitalisation c;
        c.type = kCapsInitial;
        c.mask.Set(0);
        return c;
    }

    // The range from first to the end as a compound end: 10, 2 (a capitalised part) or 11.
    int LookupPart(int first) {
        const int n = length - first;
        if (n <= 0) return kResultNotFound;
        const Capitalisation caps =
            German() ? Initial()
                     : CapsFromMask(word + first, n, ShiftMask(written.mask, -first), r.classes);
        dict::WalkState& ws = r.walk();
        const CapsMask split = ws.split_mask;
        ws.split_mask = CapsMask{};
        const int found = Lookup(word + first, n, caps);
        const CapsMask part_split = ws.split_mask;
        ws.split_mask = split;
        if (found != kResultFound) return kResultNotFound;
        int answer = kResultNotFound;
        const int matches = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
        for (int i = 0; i < matches; ++i) {
            const dict::Match& m = ws.matches[i];
            const bool capitals = m.caps.type == kCapsAll || m.caps.type == kCapsMixed;
            if (!(m.lookup_flags & 0x08) && !capitals) continue;
            second_type = m.caps.type;
            second_flags = m.lookup_flags;
            second_split = part_split;
            joint = first;
            answer = capitals ? kResultReplacement : kResultFound;
        }
        if (answer == kResultReplacement) {
            // A part in capitals: the compound's capitals are both parts' merged at the joint,
            // the first merge that fits the written word deciding.
            for (int i = 0; i < matches; ++i) {
                dict::Match& m = ws.matches[i];
                const Capitalisation merged =
                    CombineCapsMasks(first_caps.type, first_caps.mask, first, m.caps.type,
                                     TypeMask(word + first, n, m.caps, r.classes));
                m.caps = merged;
                second_type = merged.type;
                second_mask = merged.mask;
                if (CapsMatch(word, length, written.type, written.mask, merged.type, merged.mask) ==
                    0)
                    break;
            }
        }
        if (answer == kResultFound) {
            // The compound takes the capitalisation of its last part.
            for (int i = 0; i < matches; ++i) {
                ws.matches[i].caps.type = second_type;
                ws.matches[i].caps.mask = CapsMask{};
                if (second_type == kCapsInitial) ws.matches[i].caps.mask.Set(0);
            }
        }
        return answer;
    }

    // The compound from the word: up to s, then text, then the word from s (mode 1) or from
    // s + k (mode 0). False when it would pass 64 characters.
    bool Assemble(int s, const uint8_t* text, int tl, int k, int mode) {
        const int from = mode == 1 ? s : s + k;
        const int n = s + tl + (length - from);
        if (s < 0 || from > length || n > kMaxWord) return false;
        std::memcpy(assembled, word, static_cast<size_t>(s));
        if (tl > 0) std::memcpy(assembled + s, text, static_cast<size_t>(tl));
        std::memcpy(assembled + s + tl, word + from, static_cast<size_t>(length - from));
        assembled_length = n;
        assembled[n] = 0;
        r.compound().assembled_split = static_cast<uint16_t>(s);
        r.compound().assembled_joint = static_cast<uint16_t>(s + tl);
        return true;
    }

    // The assembled compound as the word's replacement (re-cased as written): 2, or 11. With
    // compound flag 0x8000 it is the word's other spelling instead (AlternativeWord): offered
    // (ready) or kept for the caller's hyphenation (the word stands as written).
    int Offer(bool ready = true) {
        if (assembled_length <= 0) return kResultNotFound;
        uint8_t text[kMaxWord + 1] = {};
        std::memcpy(text, assembled, static_cast<size_t>(assembled_length));
        ApplyCapitalisation(text, assembled_length, second_type, CapsMask{}, written.type,
                            r.classes);
        if (flags() & cf::kAlternative) {
            SpellContext* c = r.c;
            std::memset(c->alternative_word, 0, sizeof c->alternative_word);
            std::memcpy(c->alternative_word, text, static_cast<size_t>(assembled_length));
            c->word_flags |= ready ? wf::kAlternative | wf::kAlternativeReady
                                   : wf::kAlternative | wf::kSeparatorInAlternative;
            return kResultFound;
        }
        if (!SetReplacement(r, text, assembled_length)) return kResultNotFound;
        r.c->result_flags |= rf::kCompound;
        return kResultReplacement;
    }

    // The match list as the compound's: one entry of its last part's type.
    void SettleMatches() const {
        dict::WalkState& ws = r.walk();
        ws.matches[0] = dict::Match{};
        ws.matches[0].caps.type = second_type;
        if (second_type == kCapsInitial) ws.matches[0].caps.mask.Set(0);
        if (second_type == kCapsMixed) ws.matches[0].caps.mask = second_mask;
        ws.match_count = 1;
        ws.lookup_flags = 0;
    }
    int Decided(int result) const {
        if (result != kResultFound && result != kResultReplacement) return result;
        SettleMatches();
        // The parts as found, for the spelling changes that hyphenation makes in them.
        CompoundState& cs = r.compound();
        if (current >= 0 && current < count) {
            const CompoundCandidate& k = cand[current];
            cs.joint_position = static_cast<uint16_t>(joint > 0 ? joint : k.length);
            // A consonant shared by both parts: the first part ends where the second begins.
            cs.split_position =
                (flags() & cf::kTripled) ? cs.joint_position : static_cast<uint16_t>(k.length);
            cs.first_flags = k.lookup_flags;
            cs.first_split = k.split;
            cs.second_flags = second_flags;
            cs.second_split = second_split;
            // The word's split positions: both parts' at their places, and the joint where the
            // other spelling differs (the word as written is right divided there).
            const CapsMask moved = ShiftMask(second_split, cs.joint_position);
            r.walk().split_mask.words[0] = k.split.words[0] | moved.words[0];
            r.walk().split_mask.words[1] = k.split.words[1] | moved.words[1];
            if (split_at >= 0 && split_at < 64) {
                if (flags() & cf::kReduced) r.walk().split_mask = CapsMask{};
                r.walk().split_mask.Set(split_at);
            }
        }
        return result;
    }

    // The replacement built so far is not the answer after all.
    void DropReplacement() const {
        ClearSuggestions(r);
        r.c->result_flags &= ~(rf::kReplacement | rf::kCompound);
        r.position().lookup_flags &= static_cast<uint8_t>(~pos::kBuilding);
        flags() &= static_cast<uint16_t>(~cf::kHyphenOut);
    }
    // Dutch: a hyphen at the joint stands in a long compound or beside a part that keeps one.
    bool HyphenStands(const CompoundCandidate& c) const {
        return length > kDutchHyphenLength || ((c.lookup_flags | second_flags) & kKeepsHyphen);
    }

    int Rest(int s, int k);
    int TryLinks(const CompoundCandidate& c, int k, int* index);
    int LinkCorrected(const CompoundCandidate& c, int k, uint16_t more, bool* linked);
    int ConsonantJoint(const CompoundCandidate& c, int mode);
    int DutchJoint(const CompoundCandidate& c, int mode, bool joint_text);
    int Split();
};

int Compound::Rest(int s, int k) {
    int at = s + k;
    const bool hyphen = at < length && word[at] == '-';
    if (hyphen) ++at;
    const int answer = LookupPart(at);
    if (answer == kResultFound && hyphen) {
        const bool nordic = r.engine == kSwedish || r.engine == kDanish || r.engine == kNorwegian;
        if (nordic && at >= 2 && Vowel(word[at - 2]) && at < length && Vowel(word[at]))
            return kResultFound;
        if (German() && written.type == kCapsAll && at >= 2 && word[at - 2] == dict::kSharpS &&
            word[at] == 's' && (r.c->dialect_flags & 0x80))
            return kResultFound;
        return kResultNotFound;
    }
    if (answer != kResultReplacement) return answer;
    if (hyphen || (s + k > 0 && word[s + k - 1] == '-') || r.c->hyphen_map[0] != 0 ||
        r.c->hyphen_map[1] != 0)
        return kResultFound;
    joint = s + k;
    const Capitalisation part =
        CapsFromMask(word + joint, length - joint, ShiftMask(written.mask, -joint), r.classes);
    if (part.type == kCapsAll || (part.type == kCapsMixed && !German())) {
        // A capitalised part is written after a hyphen.
        const uint8_t hyphen_text[1] = {'-'};
        if (!Assemble(joint, hyphen_text, 1, 0, 1)) return kResultNotFound;
        uint8_t text[kMaxWord + 1] = {};
        std::memcpy(text, assembled, static_cast<size_t>(assembled_length));
        CapsMask mask;
        for (int i = 0; i < assembled_length && i < 64; ++i) {
            const int from = i < joint ? i : i - 1;
            if (i != joint && written.mask.Has(from)) mask.Set(i);
        }
        ApplyCapitalisation(text, assembled_length, kCapsMixed, mask, kCapsMixed, r.classes);
        second_type = kCapsMixed;
        second_mask = mask;
        if (!SetReplacement(r, text, assembled_length)) return kResultNotFound;
        r.c->result_flags |= rf::kCompound;
        capitals_after_hyphen = true;
        return kResultReplacement;
    }
    return kResultNotFound;
}

int Compound::TryLinks(const CompoundCandidate& c, int k, int* index) {
    const int p = c.length;
    const int rest = p + k;
    if (k > 0 && c.no_joint) {
        uint8_t form[kMaxWord + 1] = {};
        std::memcpy(form, word, static_cast<size_t>(p));
        std::memcpy(form + p, word + rest, static_cast<size_t>(length - rest));
        if (Lookup(form, length - k, written) == kResultFound) {
            *index = 0;
            return kResultFound;
        }
    }
    if (c.group == dict::kNoLinkGroup) return kResultNotFound;
    for (int t = 0; t < 3; ++t) {
        int tl = 0;
        const uint8_t* text = Text4(dict::kLinks, 3 * c.group + t, &tl);
        if (text == nullptr || tl == 0) return kResultNotFound;
        const int n = p + tl + (length - rest);
        if (n > kMaxWord) continue;
        uint8_t form[kMaxWord + 1] = {};
        std::memcpy(form, word, static_cast<size_t>(p));
        std::memcpy(form + p, text, static_cast<size_t>(tl));
        std::memcpy(form + p + tl, word + rest, static_cast<size_t>(length - rest));
        if (Lookup(form, n, written) == kResultFound) {
            *index = t;
            return kResultFound;
        }
    }
    return kResultNotFound;
}

int Compound::ConsonantJoint(const CompoundCandidate& c, int mode) {
    if (!c.links) return kResultNotFound;
    const int p = c.length;
    int kind = c.kind;
    if (German() && r.c->dialect_flags == 0x40 && p > 0 && word[p - 1] == 's') kind = 0;
    if (p <= 0 || p >= length) return kResultNotFound;
    if (mode == 1) {
        if (kind == 2 && word[p - 1] == word[p]) {
            flags() |= cf::kHyphenIn;
            const uint8_t hyphen_text[1] = {'-'};
            if (!Assemble(p, hyphen_text, 1, 0, 1)) return kResultNotFound;
            return Offer();
        }
        if (kind == 1 && word[p - 1] == word[p]) {
            // The shared consonant written three times: right before l or r (Fetttropfen,
            // Sauerstoffflasche); before anything else it is written twice (Schiffahrt) and
            // three times only where the word is hyphenated between the parts (Schiff-fahrt).
            if (German() && p + 1 < length && (word[p + 1] == 'l' || word[p + 1] == 'r')) {
                flags() |= cf::kJointAccepted;
                return kResultFound;
            }
            flags() |= cf::kReduced | cf::kAlternative;
            split_at = p - 1;
            if (!Assemble(p - 1, nullptr, 0, 1, 0)) return kResultNotFound;
            return Offer();
        }
        flags() |= cf::kJointAccepted;
        return kResultFound;
    }
    if (kind == 2 && word[p] == '-' && p + 1 < length && word[p - 1] == word[p + 1]) {
        flags() |= cf::kJointAccepted;
        return LookupPart(p + 1) == kResultFound ? kResultFound : kResultNotFound;
    }
    if (kind == 1) {
        // The prefix's last consonant also begins the rest: it was written twice, not three
        // times.
        if (LookupPart(p - 1) == kResultNotFound) return kResultNotFound;
        const uint8_t shared[1] = {word[p - 1]};
        if (German() && (word[p] == 'l' || word[p] == 'r')) {
            // Before l or r all three are written (Fettropfen: Fetttropfen).
            flags() |= cf::kThreeBeforeLR;
            if (!Assemble(p - 1, shared, 1, 0, 1)) return kResultNotFound;
            return Offer();
        }
        // Right as written (Schiffahrt); hyphenated between the parts the word writes the
        // consonant three times (Schiff-fahrt), which is its other spelling.
        flags() |= cf::kTripled | cf::kAlternative;
        if (!Assemble(p - 1, shared, 1, 0, 1)) return kResultNotFound;
        SpellContext* sc = r.c;
        sc->slots[kSlotSplitMaskHigh] = 0;
        sc->slots[kSlotSplitMaskLow] = 0;
        sc->slots[(p - 1) / 32] |= 0x80000000u >> ((p - 1) % 32);
        return Offer(false);
    }
    return kResultNotFound;
}

// Dutch: a joint corrected in the written word (its hyphen taken out) may still lack its linking
// element. The corrected word is tried with the group's texts in place of the joint
// (paarde-bloem: paardenbloem); when none is a word the corrected word stays the replacement.
int Compound::LinkCorrected(const CompoundCandidate& c, int k, uint16_t more, bool* linked) {
    *linked = false;
    if (assembled_length <= 0 || (flags() & cf::kAlternative)) return kResultReplacement;
    uint8_t written_word[kMaxWord + 2] = {};
    const int written_length = length;
    std::memcpy(written_word, word, static_cast<size_t>(length));
    std::memcpy(word, assembled, static_cast<size_t>(assembled_length));
    length = assembled_length;
    word[length] = 0;
    int answer = kResultReplacement;
    int index = 0;
    if (TryLinks(c, k, &index) == kResultFound) {
        int tl = 0;
        const uint8_t* t = Text4(dict::kLinks, 3 * c.group + index, &tl);
        if (t != nullptr && Assemble(c.length, t, tl, k, 0)) {
            flags() |= cf::kLinked | more;
            answer = Offer();
            *linked = answer == kResultReplacement;
        }
    }
    std::memcpy(word, written_word, static_cast<size_t>(written_length));
    length = written_length;
    word[length] = 0;
    return answer;
}

int Compound::DutchJoint(const CompoundCandidate& c, int mode, bool joint_text) {
    int p = c.length;
    if (c.cls == 2 || (c.cls == 8 && joint_text)) ++p;
    if (p <= 0 || p >= length) return kResultNotFound;
    if (mode == 1) {
        // A capitalised part stands after the hyphen the rest put in (vrede-EU): that hyphen
        // is the joint, and it needs no change.
        if (capitals_after_hyphen) {
            flags() |= cf::kJointAccepted;
            return kResultFound;
        }
        const int at = joint > 0 ? joint : p;
        if (word[p] == '-' || !Vowel(word[p - 1]) || at >= length || !Vowel(word[at])) {
            flags() |= cf::kJointAccepted;
            return kResultFound;
        }
        const int clash = DutchVowelClash(word[p - 1], word[at]);
        if (clash == 0) return kResultFound;
        flags() |= cf::kAlternative;
        split_at = p - 1;
        if (clash == 1) {
            flags() |= cf::kHyphenIn;
            const uint8_t hyphen_text[1] = {'-'};
            if (!Assemble(p, hyphen_text, 1, 0, 1)) return kResultNotFound;
            return Offer();
        }
        const uint8_t b = word[at];
        if (b != 'e' && b != 'i') return kResultFound;
        if (!Assemble(length, nullptr, 0, 0, 1)) return kResultNotFound;
        assembled[at] = b == 'e' ? 0xEB : 0xEF;  // ë, ï
        flags() |= cf::kDiaeresis;
        return Offer();
    }
    uint8_t written_word[kMaxWord + 2] = {};
    std::memcpy(written_word, word, static_cast<size_t>(length));
    auto restore = [&]() {
        std::memcpy(word, written_word, static_cast<size_t>(length));
        r.work().flags &= static_cast<uint16_t>(~work::kDutchPlain);
    };
    if (word[p] == '-') {
        if (LookupPart(p + 1) == kResultFound) {
            if (Vowel(word[p - 1]) && p + 1 < length && Vowel(word[p + 1])) {
                flags() |= cf::kJointAccepted;
                return kResultFound;
            }
            if (!joint_text && HyphenStands(c)) return kResultFound;
            if (!Assemble(p, nullptr, 0, 1, 0)) return kResultNotFound;
            flags() |= cf::kHyphenOut;
            return Offer();
        }
        // A diaeresis after the hyphen is not written (zee-ëgel: zee-egel).
        if (p + 1 >= length || !Diaeresis(word[p + 1])) return kResultNotFound;
        StripDiaeresis(p + 1);
        if (LookupPart(p + 1) != kResultFound) {
            restore();
            return kResultNotFound;
        }
        const bool assembled_ok = Assemble(length, nullptr, 0, 0, 1);
        restore();
        if (!assembled_ok) return kResultNotFound;
        if (!Vowel(word[p - 1]) && !HyphenStands(c)) {
            // Between a consonant and a vowel the parts are written together.
            std::memmove(assembled + p, assembled + p + 1,
                         static_cast<size_t>(assembled_length - p));
            --assembled_length;
            flags() |= cf::kHyphenOut;
        }
        return Offer();
    }
    if (!Vowel(word[p - 1]) || !Diaeresis(word[p])) return kResultNotFound;
    // A diaeresis at the joint: right between e and e or i (zeeëgel), where the rest is a word
    // without it.
    StripDiaeresis(p);
    if (LookupPart(p) != kResultFound) {
        restore();
        return kResultNotFound;
    }
    uint8_t plain[kMaxWord + 2] = {};
    std::memcpy(plain, word, static_cast<size_t>(length));
    restore();
    if (word[p - 1] == 'e' && (plain[p] == 'e' || plain[p] == 'i')) {
        // Hyphenated at the joint the word is written without it (zee-egel): the other
        // spelling, with its split position.
        if (!Assemble(length, nullptr, 0, 0, 1)) return kResultNotFound;
        std::memcpy(assembled, plain, static_cast<size_t>(length));
        flags() |= cf::kDiaeresis | cf::kAlternative;
        SpellContext* c = r.c;
        c->slots[kSlotSplitMaskHigh] = 0;
        c->slots[kSlotSplitMaskLow] = 0;
        c->slots[(p - 1) / 32] |= 0x80000000u >> ((p - 1) % 32);
        return Offer(false);
    }
    if (joint_text && (plain[p] == 'a' || plain[p] == 'o')) {
        if (!Assemble(length, nullptr, 0, 0, 1)) return kResultNotFound;
        std::memcpy(assembled, plain, static_cast<size_t>(length));
        return Offer();
    }
    // Other vowels meet across a hyphen (radioöproep: radio-oproep).
    const uint8_t hyphen_text[1] = {'-'};
    uint8_t saved[kMaxWord + 2] = {};
    std::memcpy(saved, word, static_cast<size_t>(length));
    std::memcpy(word, plain, static_cast<size_t>(length));
    const bool assembled_ok = Assemble(p, hyphen_text, 1, 0, 1);
    std::memcpy(word, saved, static_cast<size_t>(length));
    if (!assembled_ok) return kResultNotFound;
    return Offer();
}

int Compound::Split() {
    SpellContext* c = r.c;
    if (c->leading_hyphen && LookupPart(0) == kResultFound) {
        flags() |= cf::kEndAfterHyphen;
        return kResultFound;
    }
    count = FindCompoundPrefixes(r, cand);
    if (count == 0) return kResultNotFound;
    for (int ci = count - 1; ci >= 0; --ci) {
        const CompoundCandidate& k = cand[ci];
        const int s = k.length;
        current = ci;
        joint = 0;
        split_at = -1;
        second_flags = 0;
        second_split = CapsMask{};
        capitals_after_hyphen = false;
        first_caps.type = k.type;
        first_caps.mask = TypeMask(word, s, first_caps, r.classes);
        int jl = 0;
        const uint8_t* j = Text4(dict::kJoints, k.cls, &jl);
        if (j == nullptr) jl = 0;
        if (s >= length) {
            if (!c->trailing_hyphen) continue;
            if (k.type == kCapsAll || k.type == kCapsMixed || k.links || (jl > 0 && j[0] == '-')) {
                flags() |= cf::kPrefixBeforeHyphen;
                c->word_flags &= static_cast<uint16_t>(
                    ~(wf::kAlternativeReady | wf::kSeparatorInAlternative | wf::kAlternative));
                return kResultFound;
            }
            if (German() && written.type == kCapsLower) {
                c->result_flags |= rf::kTrailingHyphenIn;
                return kResultNotFound;
            }
            flags() |= cf::kCompletedPrefix | cf::kPrefixBeforeHyphen;
            if (!Assemble(s, j, jl, 0, 1)) return kResultNotFound;
            return Offer();
        }
        const bool continues = jl > 0 && s + jl <= length && std::memcmp(word + s, j, jl) == 0;
        if (continues) {
            if (s + jl == length && c->trailing_hyphen) {
                flags() |= cf::kPrefixBeforeHyphen;
                return kResultFound;
            }
            const int a = Rest(s, jl);
            if (a == kResultFound) {
                int index = 0;
                if (TryLinks(k, jl, &index) == kResultFound) {
                    int tl = 0;
                    const uint8_t* t = Text4(dict::kLinks, 3 * k.group + index, &tl);
                    flags() |= cf::kLinked;
                    if (t != nullptr && Assemble(s, t, tl, jl, 0)) return Offer();
                }
                if (Dutch() && (k.cls == 2 || k.cls == 8)) {
                    const int d = DutchJoint(k, 1, true);
                    if (d != kResultNotFound) return d;
                }
                flags() |= cf::kJointAccepted;
                return kResultFound;
            }
            if (Dutch() && (k.cls == 2 || k.cls == 8)) {
                const int d = DutchJoint(k, 0, true);
                bool linked = false;
                if (d == kResultReplacement) return LinkCorrected(k, jl, 0, &linked);
                if (d != kResultNotFound) return d;
            }
            if (a == kResultReplacement) return a;
        } else if (jl > 0) {
            const int a = Rest(s, 0);
            if (a == kResultFound) {
                int index = 0;
                if (TryLinks(k, 0, &index) == kResultFound) {
                    int tl = 0;
                    const uint8_t* t = Text4(dict::kLinks, 3 * k.group + index, &tl);
                    flags() |= cf::kLinked;
                    if (t != nullptr && Assemble(s, t, tl, 0, 1)) return Offer();
                }
            }
            if (a == kResultNotFound && Dutch()) {
                const int d = DutchJoint(k, 0, false);
                if (d == kResultFound) return d;
                if (d == kResultReplacement) {
                    bool linked = false;
                    const int e = LinkCorrected(k, 0, cf::kHyphenOut, &linked);
                    if (linked || k.links) return e;
                    // Written apart, a beginning that takes no linking element is no compound
                    // of its class.
                    DropReplacement();
                    if (count == 1 || word[s] == '-') return kResultNotFound;
                }
            } else if (a == kResultNotFound) {
                const int d = ConsonantJoint(k, 0);
                if (d == kResultFound || d == kResultReplacement) return d;
            } else if (k.links) {
                const int d = Dutch() ? DutchJoint(k, 1, false) : ConsonantJoint(k, 1);
                flags() |= cf::kJointAccepted;
                return d;
            } else if (a == kResultReplacement) {
                // A beginning that takes no linking element stands before a part in capitals
                // only with its joint text (Landes-SPD, not Land-SPD).
                DropReplacement();
            }
            if (count == 1 || word[s] == '-') {
                // The only beginning, or one a hyphen follows, decides the word: no shorter
                // beginning is tried.
                if (Dutch() && a == kResultFound) {
                    // Written without its class's joint text (stadmuur): the compound with it
                    // put in.
                    flags() |= cf::kSingleCandidate | cf::kJointInserted;
                    if (Assemble(s, j, jl, 0, 1)) {
                        if (word[s] == '-') ++r.compound().assembled_joint;
                        return Offer();
                    }
                }
                DropReplacement();
                return kResultNotFound;
            }
            continue;
        }
        // No joint text: the rest right after the prefix.
        const int a = Rest(s, 0);
        if (a == kResultFound) {
            int index = 0;
            if (k.links && TryLinks(k, 0, &index) == kResultFound) {
                int tl = 0;
                const uint8_t* t = Text4(dict::kLinks, 3 * k.group + index, &tl);
                flags() |= cf::kLinked;
                if (t != nullptr && Assemble(s, t, tl, 0, 1)) return Offer();
            }
            const int d = Dutch() ? DutchJoint(k, 1, false) : ConsonantJoint(k, 1);
            if (d == kResultReplacement) return d;
            flags() |= cf::kJointAccepted;
            return kResultFound;
        }
        if (a == kResultReplacement) return a;
        const int d = Dutch() ? DutchJoint(k, 0, false) : ConsonantJoint(k, 0);
        bool linked = false;
        if (Dutch() && d == kResultReplacement) return LinkCorrected(k, 0, 0, &linked);
        if (d != kResultNotFound) return d;
    }
    flags() = 0;
    return kResultNotFound;
}

}  // namespace

int FindCompoundPrefixes(const Run& r, CompoundCandidate* out) {
    const Buffer& table = r.e->info.tables[dict::kEntryFlags];
    if (table.size() < dict::kEntryFlagSlots) return 0;
    const uint8_t* word = r.word();
    const int length = r.length() < kMaxWord ? r.length() : kMaxWord;
    WorkState& w = r.work();
    const Capitalisation saved = w.word_caps;
    const CapsMask saved_split = w.walk.split_mask;
    int count = 0;
    const int passes = r.engine == kGerman ? 1 : 2;
    for (int pass = 1; pass <= passes && count < kMaxCompoundCandidates; ++pass) {
        dict::PrefixHash h;
        Capitalisation caps;
        if (pass == 1) {
            caps.type = kCapsInitial;
            caps.mask.Set(0);
        }
        for (int i = 0; i < length && count < kMaxCompoundCandidates; ++i) {
            uint8_t ch = word[i];
            if (pass == 1 && i == 0 && (r.classes[ch] & kClassLower) && ch >= 32 &&
                (r.classes[ch - 32] & kClassUpper))
                ch = static_cast<uint8_t>(ch - 32);
            h.Add(ch);
            const int n = i + 1;
            // A beginning leaves a rest, unless a hyphen follows the word (Haus- und Hof).
            if (n >= length && !r.c->trailing_hyphen) break;
            uint32_t slot = h.Slot();
            const uint8_t b = h.Check();
            uint32_t step = 3u + b;
            bool possible = false;
            for (int probe = 0; probe < dict::kEntryFlagProbes; ++probe) {
                const uint8_t v = table.data()[slot];
                if (v == b) {
                    possible = true;
                    break;
                }
                if (v == 0) break;
                slot = dict::NextEntryFlagSlot(slot, &step, b);
            }
            if (!possible) continue;
            bool known = false;
            for (int k = 0; k < count; ++k)
                known = known || out[k].length == n;
            if (known) continue;
            w.word_caps = caps;
            dict::WalkState& ws = r.walk();
            ws.split_mask = CapsMask{};
            const int found = LookupMainDictionary(r, word, n);
            w.word_caps = saved;
            if (found != kResultFound || !(ws.lookup_flags & 0x04) || ws.match_count <= 0) continue;
            CompoundCandidate& c = out[count++];
            c = CompoundCandidate{};
            const dict::CompoundFlags f = dict::DecodeCompoundFlags(ws.matches[0].attributes);
            c.length = n;
            c.cls = f.cls;
            c.links = !f.no_links;
            c.group = f.group;
            c.kind = f.kind;
            const int last =
                (ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches) - 1;
            c.type = ws.matches[last].caps.type;
            c.lookup_flags = ws.lookup_flags;
            c.extra = ws.matches[0].option;
            c.split = ws.split_mask;
            const Buffer& links = r.e->info.tables[dict::kTable508];
            if (c.links &&
                (static_cast<size_t>(c.cls) >= links.size() || links.data()[c.cls] == 0)) {
                c.links = false;
                c.no_joint = true;
            }
        }
    }
    w.word_caps = saved;
    w.walk.split_mask = saved_split;
    // Shortest first.
    for (int i = 1; i < count; ++i)
        for (int k = i; k > 0 && out[k].length < out[k - 1].length; --k)
            std::swap(out[k], out[k - 1]);
    return count;
}

namespace {

// A number written before a word that stands only in such words (10jährig, 3fach): the word
// after the digits, found lower case as such an entry (lookup flags 0x01 or 0x10), is right.
int CheckAfterDigits(const Run& r) {
    const uint8_t* word = r.word();
    const int length = r.length();
    int digits = 0;
    while (digits < length && (r.classes[word[digits]] & kClassDigit))
        ++digits;
    if (digits == 0 || digits >= length) return kResultNotFound;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    const Capitalisation saved = w.word_caps;
    w.word_caps =
        CapsFromMask(word + digits, length - digits, ShiftMask(saved.mask, -digits), r.classes);
    const int found = LookupMainDictionary(r, word + digits, length - digits);
    w.word_caps = saved;
    if (found != kResultFound || !(ws.lookup_flags & 0x11)) return kResultNotFound;
    const int n = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
    bool lower = false;
    for (int i = 0; i < n; ++i)
        lower = lower || ws.matches[i].caps.type == kCapsLower;
    if (!lower) return kResultNotFound;
    r.position().lookup_flags |= pos::kFromMain;
    ws.lookup_flags &= static_cast<uint16_t>(~0x11);
    for (int i = 0; i < n; ++i)
        ws.matches[i].lookup_flags &= static_cast<uint16_t>(~0x11);
    // The word takes its own capitals: digits are no letters.
    ws.matches[0] = dict::Match{};
    ws.matches[0].caps = saved;
    ws.match_count = 1;
    r.c->result_flags &= ~rf::kAffixEntry;
    return kResultFound;
}

}  // namespace

int CheckSharpS(const Run& r) {
    SpellContext* c = r.c;
    const int length = r.length();
    if (r.engine != kGerman || (c->word_flags & wf::kTwoReplacements)) return kResultNotFound;
    if (r.work().word_caps.type != kCapsAll || length < 3) return CheckAfterDigits(r);
    uint8_t written[kMaxWord + 1] = {};
    std::memcpy(written, r.word(), static_cast<size_t>(length));
    // Capitals write ß as SS: each ss in turn (not at the first letter) is tried as ß.
    for (int at = 1; at + 1 < length; ++at) {
        if (written[at] != 's' || written[at + 1] != 's') continue;
        uint8_t form[kMaxWord + 1] = {};
        std::memcpy(form, written, static_cast<size_t>(at));
        form[at] = dict::kSharpS;
        std::memcpy(form + at + 1, written + at + 2, static_cast<size_t>(length - at - 2));
        r.work().flags |= work::kSharpS;
        int result = LookupMainDictionary(r, form, length - 1);
        if (result != kResultFound) {
            std::memcpy(r.word(), form, static_cast<size_t>(length - 1));
            r.word()[length - 1] = 0;
            c->word_length = static_cast<int16_t>(length - 1);
            result = SplitCompound(r);
            const int joint = r.compound().joint_position;
            if (result == kResultNotFound && (c->hyphen_map[0] != 0 || c->hyphen_map[1] != 0)) {
                // STRASSEN-BAHN: the ß form written with a hyphen.
                result = CheckHyphenatedCompound(r);
                if (result == kResultFound) {
                    dict::WalkState& ws = r.walk();
                    ws.matches[0].caps.type = kCapsLower;
                    ws.matches[0].caps.mask = CapsMask{};
                }
            } else if (result == kResultFound && joint >= 2 && joint < length - 1 &&
                       form[joint - 1] == dict::kSharpS && form[joint] == 's') {
                // FUSSSOHLE: capitals write three s where ß meets s; a hyphen at the joint
                // keeps the parts apart (FUSS-SOHLE).
                uint8_t apart[kMaxWord + 1] = {};
                std::memcpy(apart, form, static_cast<size_t>(joint));
                apart[joint] = '-';
                std::memcpy(apart + joint + 1, form + joint,
                            static_cast<size_t>(length - 1 - joint));
                result = SetReplacement(r, apart, length) ? kResultReplacement : kResultNotFound;
                if (result == kResultReplacement) {
                    c->result_flags |= rf::kCompound;
                    r.compound().assembled_split = static_cast<uint16_t>(joint);
                    r.compound().assembled_joint = static_cast<uint16_t>(joint + 1);
                }
            }
            // The parts found lie in the ß form, not in the word as written.
            r.compound().first_flags = r.compound().second_flags = 0;
            std::memcpy(r.word(), written, static_cast<size_t>(length));
            r.word()[length] = 0;
            c->word_length = static_cast<int16_t>(length);
            if (result == kResultReplacement) {
                // The corrected compound is written with ss again, in capitals.
                int n = 0;
                uint8_t* t = FirstSuggestion(r, &n);
                uint8_t text[kMaxWord + 1] = {};
                int k = 0;
                for (int i = 0; t != nullptr && i < n && k < kMaxWord; ++i) {
                    if (t[i] == dict::kSharpS) {
                        text[k++] = 'S';
                        if (k < kMaxWord) text[k++] = 'S';
                    } else {
                        text[k++] = ToUpper(t[i], r.classes);
                    }
                }
                if (!SetReplacement(r, text, k)) result = kResultNotFound;
            }
        }
        r.work().flags &= static_cast<uint16_t>(~work::kSharpS);
        if (result != kResultNotFound) {
            r.position().lookup_flags |= pos::kAnalysed;
            return result;
        }
    }
    return CheckAfterDigits(r);
}

namespace {

// The capital positions an entry's capitalisation gives a text of n characters.
CapsMask TypeMask(const uint8_t* text, int n, const Capitalisation& caps, const uint32_t* classes) {
    CapsMask m;
    switch (caps.type) {
        case kCapsInitial: {
            const int first = FirstLetter(text, n, classes);
            m.Set(first < 0 ? 0 : first);
            break;
        }
        case kCapsAll:
            for (int i = 0; i < n && i < 64; ++i)
                if (classes[text[i]] & kClassLetter) m.Set(i);
            break;
        case kCapsMixed:
            m = caps.mask;
            m.KeepFirst(n);
            break;
        default:
            break;
    }
    return m;
}

// The word without the character at position at, its capitals following.
void DropCharacter(const uint8_t* word, int length, const CapsMask& mask, int at, uint8_t* out,
                   CapsMask* out_mask) {
    *out_mask = CapsMask{};
    int k = 0;
    for (int i = 0; i < length; ++i) {
        if (i == at) continue;
        if (mask.Has(i)) out_mask->Set(k);
        out[k++] = word[i];
    }
    out[k] = 0;
}

}  // namespace

Capitalisation CombineCapsMasks(uint8_t first_type, const CapsMask& first_mask, int joint,
                                uint8_t second_type, const CapsMask& second_mask) {
    Capitalisation merged;
    if (first_type == kCapsLower && second_type == kCapsLower)
        merged.type = kCapsLower;
    else if (first_type == kCapsInitial && second_type == kCapsLower)
        merged.type = kCapsInitial;
    else if (first_type == kCapsAll && second_type == kCapsAll)
        merged.type = kCapsAll;
    else
        merged.type = kCapsMixed;
    const CapsMask moved = ShiftMask(second_mask, joint);
    merged.mask.words[0] = first_mask.words[0] | moved.words[0];
    merged.mask.words[1] = first_mask.words[1] | moved.words[1];
    return merged;
}

int CheckHyphenatedCompound(const Run& r) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    dict::WalkState& ws = r.walk();
    const int length = r.length() < kMaxWord ? r.length() : kMaxWord;
    uint8_t word[kMaxWord + 2] = {};
    std::memcpy(word, r.word(), static_cast<size_t>(length));
    const Capitalisation written = w.word_caps;
    int n = 0;
    while (n < length && word[n] != '-')
        ++n;
    if (n <= 0 || n + 1 >= length) return kResultNotFound;

    // An abbreviation or a name in capitals, a hyphen and a word that may end a compound
    // (NATO-Tür): right when the merged capitals are the written ones.
    int verdict = kResultNotFound;
    Capitalisation best;
    CapsMask first_written = written.mask;
    first_written.KeepFirst(n);
    w.word_caps = CapsFromMask(word, n, first_written, r.classes);
    int found = LookupMainDictionary(r, word, n);
    w.word_caps = written;
    dict::Match first[dict::kMaxMatches];
    const int first_count =
        found != kResultFound
            ? 0
            : (ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches);
    for (int i = 0; i < first_count; ++i)
        first[i] = ws.matches[i];
    bool settled = false;
    for (int i = 0; i < first_count && !settled; ++i) {
        const Capitalisation& f = first[i].caps;
        if (f.type != kCapsAll && f.type != kCapsMixed) {
            verdict = kResultNotFound;
            continue;
        }
        Capitalisation initial;
        initial.type = kCapsInitial;
        initial.mask.Set(0);
        const int rest = length - n - 1;
        w.word_caps = initial;
        found = LookupMainDictionary(r, word + n + 1, rest);
        w.word_caps = written;
        r.position().lookup_flags |= pos::kAnalysed;
        if (found != kResultFound) {
            verdict = kResultNotFound;
            continue;
        }
        const int second_count =
            ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
        for (int k = 0; k < second_count; ++k) {
            const dict::Match& m = ws.matches[k];
            if (!(m.lookup_flags & 0x08)) {
                verdict = kResultNotFound;
                continue;
            }
            best = CombineCapsMasks(f.type, TypeMask(word, n, f, r.classes), n + 1, m.caps.type,
                                    TypeMask(word + n + 1, rest, m.caps, r.classes));
            if (best.mask == written.mask) {
                verdict = kResultFound;
                settled = true;
                break;
            }
            verdict = kResultReplacement;
        }
    }
    if (verdict != kResultNotFound) {
        // The capitalisation check writes the word with the merged capitals when they differ.
        ws.matches[0] = dict::Match{};
        ws.matches[0].caps = best;
        ws.match_count = 1;
        ws.lookup_flags = 0;
        return kResultFound;
    }

    // A compound written with a hyphen (Haus-tür, Schiff-fahrt): the parts joined, as the
    // compound analysis finds them.
    uint8_t joined[kMaxWord + 2] = {};
    CapsMask joined_mask;
    DropCharacter(word, length, written.mask, n, joined, &joined_mask);
    const int joined_length = length - 1;
    const uint32_t hyphens[2] = {c->hyphen_map[0], c->hyphen_map[1]};
    std::memcpy(r.word(), joined, static_cast<size_t>(joined_length) + 1);
    c->word_length = static_cast<int16_t>(joined_length);
    w.word_caps = CapsFromMask(joined, joined_length, joined_mask, r.classes);
    c->hyphen_map[0] = c->hyphen_map[1] = 0;
    const uint16_t word_flags = c->word_flags;
    int answer = SplitCompound(r);
    CompoundState& cs = r.compound();
    uint8_t text[kMaxWord + 2] = {};
    int text_length = 0;
    if (answer == kResultFound && (cs.flags & 0x8000) && (c->word_flags & wf::kAlternative) &&
        (c->word_flags & wf::kAlternativeReady)) {
        // The corrected spelling the analysis kept for the joined word is the replacement; the
        // parts found lie in the joined word, not in it. (A spelling the joined word takes only
        // where it is hyphenated stays its other spelling.)
        cs.first_flags = cs.second_flags = 0;
        text_length = static_cast<int>(strnlen(c->alternative_word, kMaxWord));
        std::memcpy(text, c->alternative_word, static_cast<size_t>(text_length));
        std::memset(c->alternative_word, 0, sizeof c->alternative_word);
        c->word_flags = word_flags;
        answer = kResultReplacement;
    } else if (answer == kResultFound) {
        // The joined word is the replacement, its parts where the analysis found them.
        std::memcpy(text, joined, static_cast<size_t>(joined_length));
        text_length = joined_length;
        cs.assembled_split = cs.split_position;
        cs.assembled_joint = cs.joint_position;
        ApplyCapitalisation(text, text_length, kCapsMixed, joined_mask, kCapsLower, r.classes);
        answer = kResultReplacement;
    } else if (answer == kResultReplacement) {
        int k = 0;
        if (const uint8_t* t = FirstSuggestion(r, &k)) {
            std::memcpy(text, t, static_cast<size_t>(k));
            text_length = k;
        }
    }
    std::memcpy(r.word(), word, static_cast<size_t>(length));
    r.word()[length] = 0;
    c->word_length = static_cast<int16_t>(length);
    w.word_caps = written;
    c->hyphen_map[0] = hyphens[0];
    c->hyphen_map[1] = hyphens[1];
    if (answer == kResultNotFound || text_length <= 0) {
        ClearSuggestions(r);
        r.compound().flags = 0;
        ws.split_mask = CapsMask{};
        return kResultNotFound;
    }
    uint8_t folded[kMaxWord + 2] = {};
    FoldLower(text, text_length, folded, r.classes);
    if (text_length == length && std::memcmp(folded, word, static_cast<size_t>(length)) == 0) {
        // The analysis wrote the compound with its hyphen as it stands (Haus-NATO).
        ClearSuggestions(r);
        cs.first_flags = cs.second_flags = 0;
        c->result_flags &= ~(rf::kReplacement | rf::kCompound);
        r.position().lookup_flags &= static_cast<uint8_t>(~pos::kBuilding);
        return kResultFound;
    }
    if (!SetReplacement(r, text, text_length)) return kResultNotFound;
    r.compound().flags = static_cast<uint16_t>((r.compound().flags & ~0x0200) | 0x0010);
    c->result_flags |= rf::kCompound;
    r.position().lookup_flags |= pos::kBuilding | pos::kAnalysed;
    return kResultReplacement;
}

int SplitCompound(const Run& r) {
    CompoundState& cs = r.compound();
    cs.split_position = cs.joint_position = 0;
    cs.assembled_split = cs.assembled_joint = 0;
    cs.first_flags = cs.second_flags = 0;
    Compound c(r);
    if (c.length < 2) return kResultNotFound;
    return c.Decided(c.Split());
}

}  // namespace spell::verify
