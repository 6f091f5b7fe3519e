// The first suggestion round: the passes of the dictionary's pass table.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "dictionary/lookup.h"
#include "suggest/generator.h"
#include "suggest/matching.h"
#include "suggest/rounds.h"
#include "verify/accents.h"
#include "verify/capitalisation.h"
#include "verify/romance.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"

namespace spell::suggest {
namespace {

// Pass kinds.
enum Kind : uint8_t {
    kTranspositions = 1,
    kFirstLetters = 2,
    kPairsAtStart = 3,
    kAccents = 4,
    kMisspellings = 5,
    kFirstVowel = 6,
    kEndings = 7,
    kShortWords = 8,
    kCzechPrefix = 9,
};

// The round caps its pass count at one less, 254, so pass numbers run from 0 to 253 and fit the
// uint8_t that holds them.
constexpr int kLastSuggestionPass = 255;

// What the accent-free search of verification collects: the dictionary words that equal the
// word but for accents.
struct Collected {
    uint8_t (*texts)[kMaxWord + 1] = nullptr;
    int room = 0;
    int count = 0;
};

// One pass over one word. The settings of the pass must already be in s and s.key_count must be
// zero; then GenerateKeys fills s.keys, and WalkKeys sends the entries that carry one of those
// keys through Accept and AddCandidate. Kinds 4 and 9 need their Prepare method first. The word is
// borrowed and read by length; callers fill the first five fields by position, so their order
// matters.
struct Pass {
    const verify::Run& r;
    SuggestState& s;
    const uint8_t* word;
    int length;
    uint8_t kind;
    Collected* collect = nullptr;      // verification: collect accent-free candidates instead
    uint8_t plain[kMaxWord + 1] = {};  // kind 4: the word without its accents
    int offsets[4] = {};               // kind 9: where the word may begin after a garbled "ne"
    int offset_count = 0;

    const uint32_t* classes() const { return r.classes; }
    // Past the end the word reads as blanks, the same padding WalkKeys gives short entries, so a
    // two-letter word can be compared with a four-letter key.
    uint8_t W(int i) const { return i < length ? word[i] : ' '; }
    uint8_t P(int i) const { return i < length ? plain[i] : ' '; }
    bool Vowel(uint8_t b) const { return (r.classes[b] & kClassVowel) != 0; }

    // Match positions are kept as distances from the end of the word. They therefore stay right
    // when kind 9 looks at the whole word although the matches were found after "ne" was taken
    // off: a match at 1 in a three-letter rest has distance 2, which is position 3 in the
    // five-letter whole.
    PairView Pairs() const {
        const dict::DictionaryInfo& info = r.e->info;
        PairView v;
        v.table = info.tables[dict::kSubstitutions].data();
        v.count = info.substitution_count;
        v.matches = s.pairs;
        v.match_count = s.pair_count;
        return v;
    }
    Budgets KeyBudgets() const {
        return {s.settings[row::kKeyTotal], s.settings[row::kKeyVowel], s.settings[row::kKeyOther],
                s.settings[row::kKeyPairs], 0};
    }
    Budgets CandidateBudgets() const {
        return {s.settings[row::kTotal], s.settings[row::kVowel], s.settings[row::kOther],
                s.settings[row::kPairs], s.settings[row::kLengthLimit]};
    }
    bool KeyTest(const uint8_t key[4], const Budgets& b) const {
        return KeyMatches(key, 4, word, length, b, Pairs(), classes()) == kKeyFits;
    }
    // Whether the key agrees with a text over the key's length.
    static bool Agrees(const uint8_t key[4], const uint8_t* text, int text_length) {
        const int n = Generator::KeyLength(key);
        for (int i = 0; i < n; ++i)
            if (key[i] != (i < text_length ? text[i] : ' ')) return false;
        return true;
    }

    // The beginnings that applying one pair match to the word gives (positions up to last).
    std::vector<std::vector<uint8_t>> PairForms(int last) const {
        // Each match gives its own form; matches are not combined. A pair with the groups "f" and
        // "ph" turns "fone" into "phone", so a form can be longer than the word.
        std::vector<std::vector<uint8_t>> forms;
        const PairView p = Pairs();
        for (int m = 0; m < p.match_count; ++m) {
            const int j = length - p.matches[m].from_end;
            if (j < 0 || j > last) continue;
            const uint8_t* first;
            const uint8_t* second;
            const int fl = p.Group(p.matches[m].pair, 0, &first);
            const int sl = p.Group(p.matches[m].pair, 1, &second);
            if (fl == 0 || j + fl > length) continue;
            std::vector<uint8_t> f(word, word + j);
            f.insert(f.end(), second, second + sl);
            f.insert(f.end(), word + j + fl, word + length);
            forms.push_back(std::move(f));
        }
        return forms;
    }

    // False means that no further key fits. The key that takes the last place is stored and still
    // answers false, so the caller can stop at once without losing it.
    bool Keep(const uint8_t key[4]) {
        if (s.key_count >= kMaxKeys) return false;
        std::memcpy(s.keys[s.key_count++], key, 4);
        return s.key_count < kMaxKeys;
    }

    void GenerateKeys();
    void PrepareAccents();
    void PrepareOffsets();
    bool AccentKey(const uint8_t key[4]) const;
    bool CzechKey(const uint8_t key[4]) const;
    bool KindOne(const uint8_t key[4]) const;
    bool FirstLetterRule(const uint8_t key[4], bool* skip_group) const;
    bool Misspelling();
    bool WalkKeys();
    bool Accept(const dict::Record& rec, const dict::EntryFlags& f) const;
    int AddCandidate(const dict::Record& rec, const dict::EntryFlags& f);
};

bool Pass::KindOne(const uint8_t key[4]) const {
    // Each row lists the word positions that a key's letters are taken from: an unchanged
    // beginning, one letter doubled, one left out, or two neighbours exchanged. For the word "hte"
    // the row {1, 0, 2, 3} gives "the" and a blank, so the key "the" matches.
    static constexpr int kPatterns[][4] = {{0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 3},
                                           {0, 1, 2, 4}, {0, 1, 3, 2}, {0, 1, 3, 4}, {0, 2, 1, 3},
                                           {0, 2, 3, 4}, {1, 0, 2, 3}, {1, 2, 3, 4}};
    const int n = Generator::KeyLength(key);
    for (const auto& p : kPatterns) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = key[i] == W(p[i]);
        if (same) return true;
    }
    return false;
}

// The first-letter rule r of kinds 2 and 7: whether the key may be kept (before the key test).
bool Pass::FirstLetterRule(const uint8_t key[4], bool* skip_group) const {
    // A positive rule says how far key and word agree, so that passes with rules 1, 2 and 3 take
    // different keys. For "word", rule 1 wants "w" with another second letter ("wrod"), rule 2
    // wants "wo" with another third ("wodr"), rule 3 wants "wor" with a free fourth, and 4 or more
    // wants all four letters.
    const int r = s.settings[row::kFirstLetterRule];
    *skip_group = false;
    if (r > 0) {
        // A group shares its first two letters, so a mismatch there rules out its remaining keys
        // and skip_group is set. A mismatch in the third or fourth letter drops just the one key.
        if (key[0] != W(0)) return *skip_group = true, false;
        if (r == 1 && key[1] == W(1)) return *skip_group = true, false;
        if (r >= 2 && key[1] != W(1)) return *skip_group = true, false;
        if (r == 2 && key[2] == W(2)) return false;
        if (r > 2 && key[2] != W(2)) return false;
        if (r > 3 && key[3] != W(3)) return false;
        return true;
    }
    if (key[0] == W(0)) return *skip_group = true, false;
    if (key[0] == W(0) && key[1] == W(1) && key[2] == W(2)) return false;
    const int n = Generator::KeyLength(key);
    auto pattern = [&](int from, int count, int at) {
        for (int i = 0; i < count && at + i < n; ++i)
            if (key[at + i] != W(from + i)) return false;
        return true;
    };
    // These are an extra letter before the word ("nife" to "knif"), a replaced first letter
    // ("bord" to "word") and a dropped first letter ("xword" to "word").
    if (pattern(0, 3, 1) || pattern(1, 3, 1) || pattern(1, 4, 0)) return true;
    // Each pattern above puts one of the word's first three letters in second place, so skipping
    // the group here loses no key that they would accept.
    if (key[1] != W(0) && key[1] != W(1) && key[1] != W(2)) return *skip_group = true, false;
    return true;
}

// Kind 4: the word without accents.
void Pass::PrepareAccents() {
    // Letters are replaced one for one, so positions in plain and word line up. Until this has
    // run, plain holds zeros and kind 4 has nothing to compare with.
    for (int i = 0; i < length && i < kMaxWord; ++i)
        plain[i] = Unaccented(word[i]);
}

// Kind 4: the first two letters are the word's or accented forms of them; of the third and
// fourth, which are compared without accents, an accented form of the word's letter lets the
// other differ, and with none both must be the word's.
bool Pass::AccentKey(const uint8_t key[4]) const {
    // The first two letters were settled by the group test in GenerateKeys, so counting starts at
    // the third. With plain "face", the key "faca" has one differing letter and no accented one
    // and fails; with an accented c in third place the same key passes.
    const int n = Generator::KeyLength(key);
    int accented = 0;
    int differ = 0;
    for (int i = 2; i < n; ++i) {
        if (Unaccented(key[i]) != P(i))
            ++differ;
        else if (key[i] != P(i))
            ++accented;
    }
    return accented == 0 ? differ == 0 : differ < 2;
}

// Kind 9 (Czech): the word less the first one, two or three letters, where "ne" was meant and
// written wrongly.
void Pass::PrepareOffsets() {
    offset_count = 0;
    // For "nmam" the offsets are 1 and 2, leaving "mam" and "am"; "enmam" also gets 3. The bound
    // off < length leaves at least one letter.
    const int last = W(0) == 'e' || (W(0) == 'n' && W(1) == 'e') ? 3 : 2;
    for (int off = 1; off <= last && off < length; ++off)
        offsets[offset_count++] = off;
}

bool Pass::CzechKey(const uint8_t key[4]) const {
    Budgets b = KeyBudgets();
    b.pairs = b.pairs > 0 ? b.pairs - 1 : 0;
    const int n = Generator::KeyLength(key);
    for (int k = 0; k < offset_count; ++k)
        if (KeyMatches(key, n, word + offsets[k], length - offsets[k], b, Pairs(), classes()) ==
            kKeyFits)
            return true;
    // With the prefix taken off the word, the whole word is tried last.
    return s.elided != 0 && KeyMatches(key, n, word, length, b, Pairs(), classes()) == kKeyFits;
}

void Pass::GenerateKeys() {
    const dict::DictionaryInfo& info = r.e->info;
    const Generator g(info.tables[dict::kGenerator].data(),
                      info.header.table_sizes[dict::kGenerator]);
    if (!g.valid()) return;
    std::vector<std::vector<uint8_t>> forms;
    if (kind == kPairsAtStart) {
        forms = PairForms(1);
        if (forms.empty()) return;
    } else if (kind == kFirstVowel) {
        forms = PairForms(0);
        if (Vowel(W(0))) {
            for (const uint8_t v : {'a', 'e', 'i', 'o', 'u', 'y'}) {
                if (v == W(0)) continue;
                std::vector<uint8_t> f(word, word + length);
                f[0] = v;
                forms.push_back(std::move(f));
            }
        }
        if (forms.empty()) return;
    } else if (kind == kShortWords) {
        forms = PairForms(length);
        // Leaves out each letter in turn: "cta" gives "ta", "ca" and "ct". A one-letter word gives
        // an empty form, which group_fits_form passes over.
        for (int i = 0; i < length; ++i) {
            std::vector<uint8_t> f(word, word + length);
            f.erase(f.begin() + i);
            forms.push_back(std::move(f));
        }
    }
    auto fits_form = [&](const uint8_t key[4]) {
        for (const auto& f : forms)
            if (Agrees(key, f.data(), static_cast<int>(f.size()))) return true;
        return false;
    };
    auto group_fits_form = [&](uint8_t k0, uint8_t k1) {
        for (const auto& f : forms)
            if (!f.empty() && f[0] == k0 && (f.size() < 2 ? k1 == ' ' : f[1] == k1)) return true;
        return false;
    };
    for (int i = 1; i <= g.groups(); ++i) {
        const uint8_t k0 = g.First(i);
        const uint8_t k1 = g.Second(i);
        switch (kind) {
            case kTranspositions:
                // For "hte" this opens the groups "th", "hh", "ht" and "he".
                if (!((k0 == W(1) && k1 == W(0)) ||
                      (k0 == W(0) && (k1 == W(0) || k1 == W(1) || k1 == W(2)))))
                    continue;
                break;
            case kFirstLetters:
            case kEndings:
                if (s.settings[row::kFirstLetterRule] > 0 ? k0 != W(0) : k0 == W(0)) continue;
                break;
            case kPairsAtStart:
            case kFirstVowel:
                if (!group_fits_form(k0, k1)) continue;
                break;
            case kShortWords:
                if ((k0 != W(0) && k0 != W(1)) && !group_fits_form(k0, k1)) continue;
                break;
            case kAccents:
                // AccentKey relies on this test and does not look at the first two letters again.
                if (Unaccented(k0) != P(0) || Unaccented(k1) != P(1)) continue;
                break;
            case kCzechPrefix:
                break;
            default:
                return;
        }
        // Two things end a group early: skip_group, after which the next group still runs, and a
        // full key list, which clears more and ends the loop over groups too.
        bool more = true;
        g.ForEachKey(i, [&](const uint8_t key[4]) {
            bool keep = false;
            bool skip_group = false;
            switch (kind) {
                case kTranspositions:
                    keep = KindOne(key) && KeyTest(key, KeyBudgets());
                    break;
                case kFirstLetters:
                case kEndings:
                    keep = FirstLetterRule(key, &skip_group) && KeyTest(key, KeyBudgets());
                    break;
                case kPairsAtStart:
                    // A four-letter key that opens a form is kept without the budget test; a
                    // shorter one says less about the entry and must pass it.
                    keep = fits_form(key) &&
                           (Generator::KeyLength(key) == 4 || KeyTest(key, KeyBudgets()));
                    break;
                case kFirstVowel:
                    keep = fits_form(key) && KeyTest(key, CandidateBudgets());
                    break;
                case kAccents:
                    keep = AccentKey(key);
                    break;
                case kCzechPrefix:
                    keep = CzechKey(key);
                    break;
                case kShortWords: {
                    keep = fits_form(key);
                    // A key that opens no form can still match within the short-word rules, but it
                    // may be at most one letter shorter than the word: for a four-letter word,
                    // keys of three or four letters. No pairs are passed, since the forms already
                    // cover them.
                    if (!keep) {
                        const int n = Generator::KeyLength(key);
                        keep =
                            ShortWordMatches(key, n, word, length, PairView{}) && n >= length - 1;
                    }
                    break;
                }
                default:
                    break;
            }
            if (skip_group) return false;
            if (keep) more = Keep(key);
            return more;
        });
        if (!more) break;
    }
}

// Kind 5: the word's correction from the misspelling table.
bool Pass::Misspelling() {
    const dict::DictionaryInfo& info = r.e->info;
    const uint8_t* t = info.tables[dict::kMisspellings].data();
    const uint32_t size = info.header.table_sizes[dict::kMisspellings];
    // The table is a run of zero-terminated strings, misspelling then correction. For "teh", 0,
    // "the", 0 the lengths are 3 and 3, cat is 4 and the next pair starts at 8. The scan is linear
    // and the first usable match wins.
    uint32_t at = 0;
    while (at < size) {
        const auto* miss = t + at;
        const uint32_t ml =
            static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(miss), size - at));
        // strnlen returning everything that is left means the string has no closing zero inside
        // the table, so the scan stops rather than read past the end.
        if (at + ml >= size) break;
        const uint32_t cat = at + ml + 1;
        if (cat >= size) break;
        const auto* corr = t + cat;
        const uint32_t cl =
            static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(corr), size - cat));
        if (cat + cl >= size) break;
        if (static_cast<int>(ml) == length && std::memcmp(miss, word, ml) == 0 && cl > 0 &&
            cl <= static_cast<uint32_t>(kMaxWord)) {
            uint8_t text[kMaxWord + 1];
            std::memcpy(text, corr, cl);
            text[cl] = 0;
            verify::ApplyCapitalisation(text, static_cast<int>(cl), kCapsLower, CapsMask{},
                                        r.work().word_caps.type, r.classes);
            verify::AddSuggestion(r, text, static_cast<int>(cl));
            return true;
        }
        at = cat + cl + 1;
    }
    return false;
}

bool Pass::Accept(const dict::Record& rec, const dict::EntryFlags& f) const {
    if (!f.counts) return false;
    const int d = s.settings[row::kLengthLimit];
    // Kind 9 is left out because length is that of the whole word; CandidateMatches gets the same
    // limit together with the length left after each offset.
    if (kind != kCzechPrefix && std::abs(rec.length - length) > d) return false;
    if (rec.caps.type == kCapsAll && r.work().word_caps.type == kCapsLower) return false;
    const int rule = s.settings[row::kFirstLetterRule];
    // With rule 0 the first letter differs, so the last one must agree: "nife" can lead to "knife"
    // but not to "knifes".
    if (kind == kFirstLetters && rule == 0 && rec.word[rec.length - 1] != word[length - 1])
        return false;
    if (kind == kEndings) {
        if (length > 6 && rec.length >= 3) {
            if (std::memcmp(rec.word + rec.length - 3, word + length - 3, 3) != 0) return false;
        } else {
            // The lower the rule, the more of the ending must agree: rule 0 asks for the last two
            // letters, rule 1 for the last, higher rules for none. With rule 0, "nite" needs an
            // entry ending in "te".
            if (rule < 2 && rec.word[rec.length - 1] != word[length - 1]) return false;
            if (rule == 0 &&
                (rec.length < 2 || length < 2 || rec.word[rec.length - 2] != word[length - 2]))
                return false;
        }
    }
    bool fits = false;
    if (kind == kShortWords) {
        fits = ShortWordMatches(rec.word, rec.length, word, length, Pairs());
    } else if (kind == kAccents) {
        // Compared without accents, and with no exchange shortcuts.
        uint8_t candidate[kMaxWord + 1];
        // rec.length must not exceed kMaxWord, as candidate holds no more; plain must have been
        // filled by PrepareAccents.
        for (int i = 0; i < rec.length; ++i)
            candidate[i] = Unaccented(rec.word[i]);
        if (collect != nullptr)
            fits = rec.length == length && std::memcmp(candidate, plain, length) == 0;
        else
            fits = CandidateMatches(candidate, rec.length, plain, length, CandidateBudgets(),
                                    PairView{}, r.classes, true);
    } else if (kind == kCzechPrefix) {
        for (int k = 0; k < offset_count && !fits; ++k)
            fits = CandidateMatches(rec.word, rec.length, word + offsets[k], length - offsets[k],
                                    CandidateBudgets(), Pairs(), r.classes);
        if (!fits && s.elided != 0)
            fits = CandidateMatches(rec.word, rec.length, word, length, CandidateBudgets(), Pairs(),
                                    r.classes);
    } else {
        fits = CandidateMatches(rec.word, rec.length, word, length, CandidateBudgets(), Pairs(),
                                r.classes);
    }
    if (!fits) return false;
    if ((f.lookup_flags & 0x10) || (f.lookup_flags & 0x01)) return false;
    if (r.engine == verify::kGerman && rec.caps.type == kCapsLower && (f.lookup_flags & 0x20) &&
        (f.lookup_flags & 0x40))
        return false;
    return true;
}

// Puts an accepted entry on the list with the word's capitalisation and affixes: 10 added, 11
// not added, 8 the list is full.
int Pass::AddCandidate(const dict::Record& rec, const dict::EntryFlags& f) {
    if (f.lookup_flags & 0x10) return kResultNotFound;
    if ((f.lookup_flags & 0x20) && rec.caps.type == kCapsLower && r.engine != verify::kDutch)
        return kResultNotFound;
    const WorkState& w = r.work();
    // This branch leaves before affixes, capitals and user dictionaries come in, and it does not
    // touch the suggestion list. A full array answers with kResultError, which makes WalkKeys
    // stop.
    if (collect != nullptr) {
        // Verification takes the entry as it stands; the caller gives it the written capitals.
        if (collect->count >= collect->room) return kResultError;
        uint8_t* out = collect->texts[collect->count++];
        std::memcpy(out, rec.word, static_cast<size_t>(rec.length));
        out[rec.length] = 0;
        return kResultFound;
    }
    uint8_t text[kMaxWord + 1];
    int n = 0;
    // Czech: "ne" goes back before an entry that takes it; with the prefix taken off the word,
    // an entry that does not take it is no candidate (the pass of garbled prefixes excepted).
    const bool czech_prefix = r.engine == verify::kCzech && (s.elided != 0 || kind == kCzechPrefix);
    // For "nevym" the search runs on "vym"; the entry "vim" with this bit set comes back as
    // "nevim", while without it the entry is refused outside kind 9.
    const bool takes_ne = czech_prefix && (f.option & 0x01) != 0;
    if (czech_prefix && !takes_ne && kind != kCzechPrefix) return kResultNotFound;
    const bool affixed = w.clitic.active != 0;
    if (affixed) {
        // The entry must take the prefix and suffix the word had.
        const dict::StemClasses classes = dict::DecodeStemClasses(f.clitic, r.engine);
        if (verify::AffixFits(r, classes) != kResultFound ||
            verify::CheckStemAccepts(r, rec.word, rec.length, classes.suffixes) != kResultFound)
            return kResultNotFound;
    }
    const int prefix =
        affixed ? static_cast<int>(strnlen(w.clitic.prefix_text, sizeof w.clitic.prefix_text)) : 0;
    const int suffix =
        affixed ? static_cast<int>(strnlen(w.clitic.clitic_text, sizeof w.clitic.clitic_text)) : 0;
    const int ne = takes_ne ? 2 : 0;
    // Checked before the first copy: text has room for kMaxWord letters and the closing zero.
    if (prefix + ne + rec.length + suffix > kMaxWord) return kResultNotFound;
    std::memcpy(text, w.clitic.prefix_text, static_cast<size_t>(prefix));
    n = prefix;
    if (takes_ne) {
        text[n++] = 'n';
        text[n++] = 'e';
    }
    std::memcpy(text + n, rec.word, static_cast<size_t>(rec.length));
    uint8_t type = rec.caps.type;
    if (type == kCapsAll) type = w.word_caps.type;
    verify::ApplyCapitalisation(text + n, rec.length, type, rec.caps.mask, w.word_caps.type,
                                r.classes);
    if ((r.engine == verify::kFrench || r.engine == verify::kSpanish) &&
        (r.c->variant_flags & 0x80))
        verify::StripCapitalAccents(text + n, rec.length, r.classes, r.engine);
    n += rec.length;
    std::memcpy(text + n, w.clitic.clitic_text, static_cast<size_t>(suffix));
    n += suffix;
    text[n] = 0;
    // A word that a user dictionary excludes is never offered.
    uint8_t type_found = 0;
    CapsMask mask_found;
    const Capitalisation cased = CapitalisationOf(text, n, r.classes);
    if (verify::SearchUserDictionaries(r, text, n, cased.type, cased.mask, &type_found,
                                       &mask_found) == -1)
        return kResultNotFound;
    return verify::AddSuggestion(r, text, n);
}

// Walks the blocks of the pass's keys in suggestion mode: false when the list is full.
bool Pass::WalkKeys() {
    const dict::DictionaryInfo& info = r.e->info;
    if (s.key_count == 0 || info.header.block_count == 0) return true;
    // Ascending keys, for the search of each entry's key below.
    std::vector<std::array<uint8_t, 4>> sorted(static_cast<size_t>(s.key_count));
    for (int k = 0; k < s.key_count; ++k)
        std::memcpy(sorted[static_cast<size_t>(k)].data(), s.keys[k], 4);
    // Byte order is the order memcmp uses in has_key; the binary search there fails on keys sorted
    // otherwise.
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < s.key_count; ++k)
        std::memcpy(s.keys[k], sorted[static_cast<size_t>(k)].data(), 4);
    std::vector<int> blocks;
    for (int k = 0; k < s.key_count; ++k) {
        int more = 0;
        const int first =
            dict::FindKeyRange(s.keys[k], Generator::KeyLength(s.keys[k]), info, &more);
        for (int b = first; b <= first + more && b < info.header.block_count; ++b)
            blocks.push_back(b);
    }
    // Several keys can lead to the same block. Walking it once keeps an entry from being offered
    // again for each of them.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    auto has_key = [&](const dict::Record& rec) {
        uint8_t probe[4];
        for (int i = 0; i < 4; ++i)
            probe[i] = i < rec.length ? rec.word[i] : ' ';
        // Tries the first four letters, then blanks them from the back: "house" is looked up as
        // "hous", "hou", "ho" and "h", each padded to four. A short key thus covers the longer
        // entries that start with it.
        for (int n = 4; n >= 1; --n) {
            if (n < 4) probe[n] = ' ';
            int lo = 0;
            int hi = s.key_count;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                const int c = std::memcmp(s.keys[mid], probe, 4);
                if (c == 0) {
                    std::memcpy(s.key_cursor, probe, 4);
                    return true;
                }
                if (c < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
        }
        return false;
    };
    // The callback has no way to break off ForEachRecord, so full makes it ignore the rest of the
    // block and then ends the loop over blocks.
    bool full = false;
    const Capitalisation written = r.work().word_caps;
    for (const int b : blocks) {
        dict::ForEachRecord(info, b, &r.walk(), [&](const dict::Record& rec) {
            if (full || !has_key(rec)) return;
            const dict::EntryFlags f =
                dict::DecodeEntryFlags(rec, info, r.walk().dialect_flags, false, written);
            if (!Accept(rec, f)) return;
            if (AddCandidate(rec, f) == kResultError) full = true;
            if (r.work().counts[0] >= verify::kSuggestionLimit) full = true;
        });
        if (full) return false;
    }
    return true;
}

}  // namespace

void FindPairMatches(const uint8_t* word, int length, const dict::DictionaryInfo& info,
                     SuggestState* s) {
    s->pair_count = 0;
    const uint8_t* t = info.tables[dict::kSubstitutions].data();
    const int count = info.substitution_count;
    if (t == nullptr) return;
    const PairView v{t, count, nullptr, 0};
    for (int j = 0; j < length; ++j) {
        // The pairs are sorted by their first group: the run of pairs whose first letter is
        // the word's letter at j, found by binary search.
        int lo = 0;
        int hi = count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            // Each pair takes eight bytes, the first being the first letter of its first group. An
            // equal letter moves hi down, so lo ends on the first pair of the run.
            if (t[8 * mid] < word[j])
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int p = lo; p < count && t[8 * p] == word[j]; ++p) {
            const uint8_t* first;
            const int fl = v.Group(p, 0, &first);
            if (fl == 0 || j + fl > length || std::memcmp(first, word + j, fl) != 0) continue;
            if (s->pair_count >= kMaxPairMatches) return;
            // At position 0 this is length and at the last letter 1, so length must fit in a
            // uint8_t.
            s->pairs[s->pair_count].from_end = static_cast<uint8_t>(length - j);
            s->pairs[s->pair_count].pair = static_cast<uint16_t>(p);
            ++s->pair_count;
        }
    }
}

// Sorts the suggestions from first onward by ascending score and leaves earlier ones where they
// are, so results of earlier passes stay ahead. Only offsets and scores move; the texts stay in
// place.
void RankSuggestions(const verify::Run& r, int first, const uint8_t* reference, int length) {
    WorkState& w = r.work();
    const int count = std::min<int>(w.counts[0], verify::kSuggestionLimit);
    if (first < 0 || count - first < 2) return;
    int16_t* offsets = r.c->suggestion_offsets;
    int16_t* scores = w.suggest.scores;
    const int capacity = static_cast<int>(sizeof r.c->suggestion_text);
    for (int i = first; i < count; ++i) {
        const int at = offsets[i];
        if (at < 0 || at >= capacity) {
            scores[i] = 0x7FFF;
            continue;
        }
        const auto* text = reinterpret_cast<const uint8_t*>(r.c->suggestion_text + at);
        const int n = static_cast<int>(strnlen(reinterpret_cast<const char*>(text), capacity - at));
        scores[i] = static_cast<int16_t>(Score(reference, length, text, n, r.classes));
    }
    for (int pass = first; pass < count; ++pass)
        for (int i = first; i + 1 < count; ++i)
            if (scores[i] > scores[i + 1]) {
                std::swap(scores[i], scores[i + 1]);
                std::swap(offsets[i], offsets[i + 1]);
            }
}

// Can be called again to continue: s.pass keeps the last pass reached, and the next call starts
// after it. It answers 1 after the first ranked pass that adds something, or after a table
// correction, and 0 when the passes are used up, the list is full or the length is out of range.
int SuggestFirstRound(const verify::Run& r) {
    WorkState& w = r.work();
    SuggestState& s = w.suggest;
    const dict::DictionaryInfo& info = r.e->info;
    if (w.counts[0] > verify::kSuggestionLimit) return 0;
    const uint8_t* whole = r.word();
    const int whole_length = r.length();
    if (whole_length <= 0 || whole_length > kMaxWord) return 0;
    // Czech: a word beginning with "ne" is searched without it; the entries that take the
    // prefix get it back.
    s.elided = 0;
    if (r.engine == verify::kCzech && whole_length > 3 && whole[0] == 'n' && whole[1] == 'e')
        s.elided = 2;
    const uint8_t* word = whole + s.elided;
    const int length = whole_length - s.elided;
    std::memcpy(w.compound_buffers[1], word, static_cast<size_t>(length));
    w.compound_buffers[1][length] = 0;
    const int passes = std::min<int>(info.pass_count, kLastSuggestionPass - 1);
    if (s.pass == kNoPass) {
        s.returned_early = false;
        s.stop_pass = static_cast<uint8_t>(passes);
        s.pair_count = 0;
    }
    const int began_with = w.counts[0];
    // The reference of the ranking: the word with its affixes.
    uint8_t reference[kMaxWord * 2 + 32];
    int reference_length = 0;
    if (w.clitic.active != 0) {
        const int n = static_cast<int>(strnlen(w.clitic.prefix_text, sizeof w.clitic.prefix_text));
        std::memcpy(reference, w.clitic.prefix_text, n);
        reference_length = n;
    }
    std::memcpy(reference + reference_length, word, static_cast<size_t>(length));
    reference_length += length;
    if (w.clitic.active != 0) {
        const int n = static_cast<int>(strnlen(w.clitic.clitic_text, sizeof w.clitic.clitic_text));
        std::memcpy(reference + reference_length, w.clitic.clitic_text, n);
        reference_length += n;
    }
    const uint8_t* table = info.tables[dict::kPasses].data();

    for (;;) {
        const int next = s.pass == kNoPass ? 0 : s.pass + 1;
        // stop_pass is inclusive. A table correction sets it to the current pass, so a further
        // call ends here at once.
        if (next >= passes || next > s.stop_pass) break;
        s.pass = static_cast<uint8_t>(next);
        s.key_count = 0;
        // The table is stored row by row, one byte for each pass: with 20 passes, row 3 of pass 5
        // is byte 65. The copy in s.settings can be adjusted below without changing the
        // dictionary.
        for (int row = 0; row < kSettingRows; ++row)
            s.settings[row] = table[row * info.pass_count + next];
        // Passes 0 and 1 of a new round run without pair matches; those found here stay for the
        // later passes and calls.
        if (next == 2 && info.HasTable(dict::kSubstitutions))
            FindPairMatches(word, length, info, &s);
        uint8_t* set = s.settings;
        const uint8_t kind = set[row::kKind];
        if ((w.counts[0] > 0 || length < 9) && set[row::kOther] == 2) set[row::kOther] = 1;
        // The order of these two lines matters: in pass 14 a six-letter word's budget of 2 first
        // becomes 1 and then 0.
        if (next == 14 && set[row::kOther] == 1) set[row::kOther] = 0;
        // For the other engines the table's length limit is replaced: 3 for transpositions,
        // otherwise 1 before pass 12 and 2 from there. Short-word passes keep theirs and a limit
        // of 0 stays 0.
        if (r.engine != verify::kEnglish && r.engine != verify::kFrench) {
            if (kind == kTranspositions)
                set[row::kLengthLimit] = 3;
            else if (kind != kShortWords && set[row::kLengthLimit] != 0)
                set[row::kLengthLimit] = next < 12 ? 1 : 2;
        }
        // Passes skipped from here on still count as run, because s.pass has already moved on.
        if (kind == kEndings && (length < 2 || length > 6)) continue;
        if (kind == kShortWords && length > 4) continue;
        // This is the settings row, not the pass kind of the same name: a zero keeps words under
        // four letters out of the pass.
        if (set[row::kShortWords] == 0 && length < 4) continue;
        std::memset(s.key_cursor, 0, sizeof s.key_cursor);
        const int before = w.counts[0];
        // The pass of garbled prefixes works on the whole word.
        Pass p = kind == kCzechPrefix ? Pass{r, s, whole, whole_length, kind}
                                      : Pass{r, s, word, length, kind};
        if (kind == kMisspellings) {
            if (p.Misspelling()) {
                // The table's correction is the only suggestion: no further pass runs.
                s.returned_early = true;
                s.stop_pass = s.pass;
                return 1;
            }
            continue;
        }
        if (kind == kAccents) {
            // Accent variants; the pass walks its keys and the round goes on.
            if (r.engine == verify::kEnglish || r.engine == verify::kRussian) continue;
            p.PrepareAccents();
            p.GenerateKeys();
            // Suggestions added here are not ranked and do not end the call by themselves; a later
            // pass takes its own starting count after them.
            if (!p.WalkKeys() || w.counts[0] >= verify::kSuggestionLimit) return 0;
            continue;
        }
        if (kind == kCzechPrefix) {
            if (r.engine != verify::kCzech) continue;
            p.PrepareOffsets();
        }
        p.GenerateKeys();
        const bool room = p.WalkKeys();
        // Ranked before the check for a full list, so the last suggestions to fit are sorted too.
        RankSuggestions(r, before, reference, reference_length);
        if (!room || w.counts[0] >= verify::kSuggestionLimit) return 0;
        // The first hits of a call that began with an empty list shorten the round: eight more
        // passes when found up to pass 4, else four more. At pass 3 the stop becomes 11, at pass 6
        // it becomes 10, capped at passes. A stop already shortened is not moved again.
        if (began_with == 0 && w.counts[0] > 0 && s.stop_pass == passes) {
            const int stop = s.pass + (s.pass <= 4 ? 8 : 4);
            s.stop_pass = static_cast<uint8_t>(std::min(stop, passes));
        }
        if (!s.returned_early && w.counts[0] > before) {
            s.returned_early = true;
            return 1;
        }
    }
    return 0;
}

int FindUnaccentedCandidates(const verify::Run& r, const uint8_t* word, int length,
                             uint8_t (*candidates)[kMaxWord + 1], int room) {
    const dict::DictionaryInfo& info = r.e->info;
    if (length <= 0 || length > kMaxWord || room <= 0 || !info.HasTable(dict::kPasses)) return 0;
    if (r.engine == verify::kEnglish || r.engine == verify::kRussian) return 0;
    // The settings of the dictionary's first accent pass; without one there is no search.
    const uint8_t* table = info.tables[dict::kPasses].data();
    const int passes = info.pass_count;
    int pass = -1;
    for (int j = 0; j < passes && pass < 0; ++j)
        if (table[row::kKind * passes + j] == kAccents) pass = j;
    if (pass < 0) return 0;
    WorkState& w = r.work();
    SuggestState& s = w.suggest;
    // The search borrows the round's key list and settings: what the round keeps is put back.
    uint8_t settings[kSettingRows];
    // Between here and the restoring lines there must be no return, or a round in progress would
    // go on with this search's settings and command.
    std::memcpy(settings, s.settings, sizeof settings);
    const int key_count = s.key_count;
    uint8_t cursor[4];
    std::memcpy(cursor, s.key_cursor, sizeof cursor);
    const int16_t command = w.command;
    w.command = 101;
    for (int row = 0; row < kSettingRows; ++row)
        s.settings[row] = table[row * passes + pass];
    std::memset(s.key_cursor, 0, sizeof s.key_cursor);
    s.key_count = 0;
    Collected collected{candidates, room, 0};
    Pass p{r, s, word, length, kAccents};
    // Setting collect turns Accept to exact comparison and AddCandidate to filling the caller's
    // array; w.counts[0] stays unchanged.
    p.collect = &collected;
    p.PrepareAccents();
    p.GenerateKeys();
    p.WalkKeys();
    w.command = command;
    std::memcpy(s.settings, settings, sizeof settings);
    s.key_count = key_count;
    std::memcpy(s.key_cursor, cursor, sizeof cursor);
    return collected.count;
}

}  // namespace spell::suggest
