/*
 * Judges a verb stem with a pronoun suffix attached and builds the proper spelling where the
 * written one differs. The Spanish half finds the stem as written, by an accent-free search or
 * with an s appended, then keeps, adds or moves the acute. The Portuguese half copies stem and
 * suffix into a working struct and picks the change by their class bits. Both read those classes
 * from the clitic record of the work state, which must be filled before the call. The Spanish
 * steps also share g_spanish, which must be cleared before each split.
 */
#include "verify/iberian.h"

#include <cstring>

#include "engine/handles.h"
#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/romance.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"
#include "verify/variants.h"

namespace spell::verify {
namespace {

// The three flags of a Spanish split. They are per process, as the library keeps them: one
// checker runs in a process at a time.
struct SpanishFlags {
    bool drop_s = false;       // the verb loses its s before the pronoun (vamos + nos)
    bool added_s = false;      // the stem was only found with an s appended
    bool from_search = false;  // the stem came from the accent-free search
};
// CheckSpanishStem sets these before it calls CheckSpanishAccent. It only ever turns from_search
// and added_s on, so ClearSpanishFlags is the one place that takes them back.
SpanishFlags g_spanish;

// Plain and acute vowels in single-byte Latin-1 codes. Letters such as ü and ñ have no pair and
// pass through both mappings unchanged.
constexpr uint8_t kAcute[5][2] = {{'a', 0xE1}, {'e', 0xE9}, {'i', 0xED}, {'o', 0xF3}, {'u', 0xFA}};

uint8_t WithAcute(uint8_t b) {
    for (const auto& p : kAcute)
        if (p[0] == b) return p[1];
    return b;
}
uint8_t WithoutAcute(uint8_t b) {
    for (const auto& p : kAcute)
        if (p[1] == b) return p[0];
    return b;
}
bool IsAcute(uint8_t b) {
    return WithoutAcute(b) != b;
}

// Text + suffix as the replacement of the word (word-position flag 0x04): 2, or 11 when it
// does not fit.
int Replacement(const Run& r, const uint8_t* text, int n, const uint8_t* suffix, int sl) {
    // Callers pass n - 1 to cut a final s, so an empty stem would arrive as -1. The upper limit
    // keeps the last byte of form zero.
    if (n < 0 || n + sl > kMaxWord) return kResultNotFound;
    uint8_t form[kMaxWord + 1] = {};
    std::memcpy(form, text, static_cast<size_t>(n));
    std::memcpy(form + n, suffix, static_cast<size_t>(sl));
    return SetReplacement(r, form, n + sl) ? kResultReplacement : kResultNotFound;
}

// The Spanish rule on one stem (the word's own or a candidate): 10, 2, 3 or 11.
int MoveSpanishAccent(const Run& r, const uint8_t* candidate, int n, const uint8_t* suffix, int sl,
                      int stressed);

// Decides by three facts: whether the stem takes suffixes at all, whether it already holds an
// acute, and how it was found. The result is 10 when the written form may stand, 2 with the
// corrected form as the replacement, 3 for a suffix the stem does not take, and 11 when a searched
// candidate fails.
int CheckSpanishAccent(const Run& r, const uint8_t* text, int n, uint8_t entry_flags,
                       const uint8_t* suffix, int sl) {
    SpellContext* c = r.c;
    const CliticRecord& a = r.work().clitic;
    // The accent class counts letters from the end of the stem: da with class 1 gives index 2 - 1
    // = 1, the a. Class 0 gives n, one past the stem, which the later comparison with n treats as
    // no vowel to accent.
    const int stressed = a.accent < n ? n - a.accent : 0;
    const Capitalisation& wc = r.work().word_caps;
    // With variant flag 0x80 accents may be left off capitals, so a word in capitals, or one whose
    // capitals cover the stem, is not corrected for a lacking accent.
    const bool excused =
        (c->variant_flags & 0x80) &&
        (wc.type == kCapsAll || (wc.type != kCapsLower && CapitalsCoverStem(r, stressed) != 0));
    // A stem from the search is only a candidate, so it is given up quietly and the next one can
    // be tried. A stem that was written so is reported as not taking the suffix.
    if (a.stem_suffixes == 0) {
        if (g_spanish.from_search) return kResultNotFound;
        c->result_flags |= rf::kSuffixMismatch;
        return kResultFlagged;
    }
    bool acute = false;
    for (int i = 0; i < n; ++i)
        acute = acute || IsAcute(text[i]);
    uint8_t form[kMaxWord + 1] = {};
    std::memcpy(form, text, static_cast<size_t>(n));
    if (acute) {
        if (g_spanish.drop_s) {
            // With added_s the s was never in the written word, so no dropped letter is reported.
            if (!g_spanish.added_s) c->result_flags |= rf::kLettersDropped;
            return Replacement(r, form, n - 1, suffix, sl);
        }
        // The search ignores accents, so an acute in the candidate is one the written stem lacked
        // or had elsewhere.
        if (g_spanish.from_search && !excused) {
            c->result_flags |= rf::kYoForm;
            return Replacement(r, form, n, suffix, sl);
        }
        return kResultFound;
    }
    if (g_spanish.from_search) {
        if ((entry_flags & 0x2) && (r.walk().lookup_flags & 0x2)) {
            int fl = 0;
            const uint8_t* first = FirstSuggestion(r, &fl);
            if (first != nullptr) {
                uint8_t copy[kMaxWord + 1] = {};
                std::memcpy(copy, first, static_cast<size_t>(fl));
                c->result_flags |= rf::kYoForm;
                return Replacement(r, copy, fl, suffix, sl);
            }
        }
        if (g_spanish.added_s && excused) return kResultFound;
        // The candidate only supplied the classes; the accent is set on the word as written.
        return MoveSpanishAccent(r, form, n, suffix, sl, stressed);
    }
    if (entry_flags & 0x2) {
        if (r.walk().lookup_flags & 0x2) return kResultFound;
        if (!g_spanish.drop_s && excused) return kResultFound;
    }
    bool accented = false;
    // For da + melo with accent class 1, index 1 turns a into á and the form is dámelo. For vamos
    // + nos with class 4, index 5 - 4 = 1 gives vámos, and the cut below leaves vámo + nos,
    // vámonos. WithAcute returns a consonant unchanged, so accented then stays false.
    if (!excused && stressed < n) {
        const uint8_t b = WithAcute(form[stressed]);
        accented = b != form[stressed];
        form[stressed] = b;
    }
    int result;
    if (g_spanish.drop_s) {
        if (!g_spanish.added_s) c->result_flags |= rf::kLettersDropped;
        result = Replacement(r, form, n - 1, suffix, sl);
    } else {
        if (excused) return kResultFound;
        result = Replacement(r, form, n, suffix, sl);
    }
    if (accented) c->result_flags |= rf::kYoForm;
    return result;
}

// Works on the word buffer and ignores the candidate, although stressed was counted in the
// candidate. The buffer's word_length must therefore already exclude the suffix, and an index
// beyond the written word gives 11.
int MoveSpanishAccent(const Run& r, const uint8_t*, int, const uint8_t* suffix, int sl,
                      int stressed) {
    SpellContext* c = r.c;
    // The written word without its suffix (with the s the search added).
    uint8_t text[kMaxWord + 2] = {};
    int n = c->word_length;
    if (n <= 0 || n > kMaxWord) return kResultNotFound;
    std::memcpy(text, c->word_buffer + 1, static_cast<size_t>(n));
    if (g_spanish.added_s && n < kMaxWord) text[n++] = 's';
    if (stressed >= n) return kResultNotFound;
    if (IsAcute(text[stressed])) {
        if (!g_spanish.drop_s) return kResultFound;
        const int result = Replacement(r, text, n - 1, suffix, sl);
        // The written word had the accent and no s, so cutting the added s again only restores it:
        // vámonos is searched as vámos, cut back to vámo, and is right as it stands.
        if (g_spanish.added_s) return result == kResultReplacement ? kResultFound : result;
        c->result_flags |= rf::kLettersDropped;
        return result;
    }
    // A Spanish word carries one acute at most, so the others go before the stressed vowel gets
    // its own.
    for (int i = 0; i < n; ++i)
        text[i] = WithoutAcute(text[i]);
    text[stressed] = WithAcute(text[stressed]);
    if (g_spanish.drop_s) {
        --n;
        if (!g_spanish.added_s) c->result_flags |= rf::kLettersDropped;
    }
    c->result_flags |= rf::kYoForm;
    return Replacement(r, text, n, suffix, sl);
}

// The accent-free candidates of a text; their classes come from their entries.
int Candidates(const Run& r, const uint8_t* text, int n, uint8_t (*out)[kMaxWord + 1], int room) {
    return FindUnaccentedCandidates(r, text, n, out, room);
}

// Looks a candidate up again for its classes (the accent position and accepted suffixes).
bool TakeClasses(const Run& r, const uint8_t* text, int n) {
    // MatchClasses takes no word and reads what the lookup just before it left behind, so the two
    // calls must stay together. When the lookup fails the clitic record keeps its old classes.
    CliticRecord& a = r.work().clitic;
    if (LookupMainDictionary(r, text, n) != kResultFound) return false;
    const dict::StemClasses k = MatchClasses(r);
    a.stem_prefixes = k.prefixes;
    a.stem_suffixes = k.suffixes;
    a.accent = k.accent;
    return true;
}

int Length(const uint8_t* t) {
    return static_cast<int>(strnlen(reinterpret_cast<const char*>(t), kMaxWord));
}

// The user dictionaries come first. After a hit in the main dictionary its match is still in the
// walk state, which CheckPortugueseFallback relies on for the classes.
bool Known(const Run& r, const uint8_t* text, int n) {
    if (n <= 0 || n > kMaxWord) return false;
    if (CheckUserDictionaries(r, text, n) == kResultFound) return true;
    return LookupMainDictionary(r, text, n) == kResultFound;
}

}  // namespace

void ClearSpanishFlags() {
    g_spanish = SpanishFlags{};
}

int CheckSpanishAccents(const Run& r, const uint8_t* word, int length, int lookup_result) {
    int acutes = 0;
    bool other = false;
    for (int i = 0; i < length; ++i) {
        const uint32_t k = r.classes[word[i]];
        if (!(k & kClassVowel)) continue;
        if (IsAcute(word[i])) ++acutes;
        if (k & (kClassGrave | kClassCircumflex)) other = true;
    }
    // The work flags are set even for a word that was found; only the result depends on the
    // lookup.
    if (other) r.work().flags |= work::kSpanishOtherAccent;
    if (acutes > 1) r.work().flags |= work::kSpanishTwoAcutes;
    if ((other || acutes > 1) && lookup_result == kResultNotFound) return kResultNotFound;
    return 0;
}

int CapitalsCoverStem(const Run& r, int stressed) {
    const uint8_t* w = r.c->word_buffer + 1;
    const int n = r.c->word_length;
    const CapsMask& m = r.work().word_caps.mask;
    (void)w;
    // Without a capital at the start, only a word with no capitals at all counts as covered.
    if (!m.Has(0)) return m == CapsMask{} ? 1 : 0;
    int capitals = 0;
    while (capitals < n && m.Has(capitals))
        ++capitals;
    // A single capital covers the stem only when the stressed vowel is that first letter, as in a
    // stem beginning with it.
    if ((capitals == 1 && stressed == 0) || capitals == n) return 1;
    if (capitals == 1 || capitals == 2 || capitals > stressed) return 0;
    for (int i = capitals; i < n && i < 64; ++i)
        if (m.Has(i)) return 0;
    return 1;
}

// Tries three ways in turn: the stem as written, its accent-free candidates, and the stem with an
// s for verbs that lose it before the pronoun. When none gives a stem the result is 889, and
// drop_s and added_s may still be set then, so the flags must be cleared before another split.
int CheckSpanishStem(const Run& r, const uint8_t* stem, int n, const uint8_t* suffix, int sl,
                     bool found) {
    const CliticRecord& a = r.work().clitic;
    const auto entry_flags = static_cast<uint8_t>(a.suffix_flags & 0xFF);
    if (found) {
        g_spanish.drop_s = (entry_flags & 0x1) && n > 0 && stem[n - 1] == 's';
        return CheckSpanishAccent(r, stem, n, entry_flags, suffix, sl);
    }
    uint8_t candidates[4][kMaxWord + 1] = {};
    int count = Candidates(r, stem, n, candidates, 4);
    if (count > 0) {
        g_spanish.from_search = true;
        const int first = Length(candidates[0]);
        // The first candidate decides drop_s for all of them; the flag is not worked out again in
        // the loop.
        g_spanish.drop_s = (entry_flags & 0x1) && first > 0 && candidates[0][first - 1] == 's';
        for (int k = 0; k < count; ++k) {
            const int cl = Length(candidates[k]);
            // The search gives only spellings, so each candidate is looked up again to put its own
            // classes into the clitic record before the accent rule reads them.
            if (!TakeClasses(r, candidates[k], cl)) continue;
            const int result = CheckSpanishAccent(r, candidates[k], cl, entry_flags, suffix, sl);
            if (result != kResultNotFound || count == 1) return result;
        }
        return kResultNotFound;
    }
    if ((entry_flags & 0x1) && n + 1 <= kMaxWord) {
        uint8_t with_s[kMaxWord + 1] = {};
        std::memcpy(with_s, stem, static_cast<size_t>(n));
        with_s[n] = 's';
        // Both flags must stand before the accent rule runs: the stem vamo of vamonos becomes
        // vamos here, and the rule has to know that the s is to go again and was never written.
        g_spanish.drop_s = true;
        g_spanish.added_s = true;
        if (TakeClasses(r, with_s, n + 1)) {
            g_spanish.from_search = true;
            return CheckSpanishAccent(r, with_s, n + 1, entry_flags, suffix, sl);
        }
        count = Candidates(r, with_s, n + 1, candidates, 4);
        if (count > 0) {
            g_spanish.from_search = true;
            const int cl = Length(candidates[0]);
            if (TakeClasses(r, candidates[0], cl))
                return CheckSpanishAccent(r, candidates[0], cl, entry_flags, suffix, sl);
        }
    }
    return kNextSplit;
}

namespace {

// Portuguese helpers on a stem of at most 64 characters and a suffix of at most 15.
struct Portuguese {
    // Holds a private copy of the stem and suffix, which the methods change step by step until
    // Replace joins them. S and F keep the classes of the stem as it came and do not follow those
    // changes.
    const Run& r;
    uint8_t stem[kMaxWord + 2] = {};
    int n = 0;
    uint8_t suffix[16] = {};
    int sl = 0;
    uint16_t S = 0;
    uint16_t F = 0;

    uint8_t Last() const { return n > 0 ? stem[n - 1] : 0; }
    uint8_t BeforeLast() const { return n > 1 ? stem[n - 2] : 0; }
    bool SuffixIs(const char* t) const {
        return static_cast<int>(std::strlen(t)) == sl && std::memcmp(suffix, t, sl) == 0;
    }
    int Flagged() const {
        r.c->result_flags |= rf::kSuffixMismatch;
        return kResultFlagged;
    }
    // Looks up the stem with an ending and leaves the stem unchanged, but the lookup overwrites
    // the walk state.
    bool KnownWith(const char* ending) const {
        const int el = static_cast<int>(std::strlen(ending));
        if (n < 0 || n + el > kMaxWord) return false;
        uint8_t form[kMaxWord + 1] = {};
        std::memcpy(form, stem, static_cast<size_t>(n));
        std::memcpy(form + n, ending, static_cast<size_t>(el));
        return Known(r, form, n + el);
    }
    void DropLast() {
        if (n > 0) stem[--n] = 0;
    }
    // Sets ê, ô or á on the last letter, so it must run after DropLast: fazer becomes faze, then
    // fazê. Any other last letter gives false and stays as it is.
    bool AddAccent() {
        const uint8_t b = Last();
        const uint8_t to = b == 'e' ? 0xEA : b == 'o' ? 0xF4 : b == 'a' ? 0xE1 : 0;
        if (to == 0) return false;
        stem[n - 1] = to;
        r.c->result_flags |= rf::kYoForm;
        return true;
    }
    int Replace() const {
        const int result = Replacement(r, stem, n, suffix, sl);
        return result;
    }
    // Keeps the written suffix and puts the new one in its place.
    void ReplaceSuffix(const char* text) {
        CliticRecord& a = r.work().clitic;
        // The written suffix is saved before clitic_text is overwritten. A second call would save
        // the replaced suffix as the written one, so a path may call this only once.
        std::memcpy(a.written_suffix, a.clitic_text, sizeof a.written_suffix);
        a.written_suffix_flags = a.suffix_flags;
        r.c->result_flags |= rf::kSuffixReplaced;
        const int tl = static_cast<int>(std::strlen(text));
        std::memset(a.clitic_text, 0, sizeof a.clitic_text);
        std::memcpy(a.clitic_text, text, static_cast<size_t>(tl));
        std::memset(suffix, 0, sizeof suffix);
        std::memcpy(suffix, text, static_cast<size_t>(tl));
        sl = tl;
    }
    int ToPlainPronoun() {
        const char* to = SuffixIs("-la")    ? "-a"
                         : SuffixIs("-las") ? "-as"
                         : SuffixIs("-lo")  ? "-o"
                         : SuffixIs("-los") ? "-os"
                                            : nullptr;
        if (to == nullptr) return Flagged();
        char text[8] = {};
        std::strcpy(text, to);
        // A stem of class 0x800 takes the pronoun with n: for dão-lo the text -o is moved along by
        // one and becomes -no, giving dão-no.
        if ((F & 0x4) && (S & 0x800)) {
            std::memmove(text + 2, text + 1, std::strlen(text + 1) + 1);
            text[1] = 'n';
        }
        ReplaceSuffix(text);
        return Replace();
    }
    int ToConsonantPronoun() {
        const char* to = SuffixIs("-a")    ? "-la"
                         : SuffixIs("-as") ? "-las"
                         : SuffixIs("-o")  ? "-lo"
                         : SuffixIs("-os") ? "-los"
                                           : nullptr;
        if (to == nullptr) return Flagged();
        char text[8] = {};
        std::strcpy(text, to);
        // Overwrites the l, so dão-o goes from -lo to -no.
        if ((F & 0x8) && (S & 0x800)) text[1] = 'n';
        ReplaceSuffix(text);
        return Replace();
    }
};

Portuguese Start(const Run& r, const uint8_t* stem, int n, const uint8_t* suffix, int sl) {
    Portuguese p{r};
    const CliticRecord& a = r.work().clitic;
    p.n = n < kMaxWord ? n : kMaxWord;
    std::memcpy(p.stem, stem, static_cast<size_t>(p.n));
    // SuffixIs compares with lower-case texts, so the suffix is folded here; 15 characters leave
    // room for the closing zero.
    p.sl = sl < 15 ? sl : 15;
    FoldLower(suffix, p.sl, p.suffix, r.classes);
    p.S = static_cast<uint16_t>(a.stem_prefixes | a.stem_suffixes);
    p.F = static_cast<uint16_t>(a.suffix_flags);
    return p;
}

}  // namespace

int CheckPortugueseClitic(const Run& r, const uint8_t* stem, int n, const uint8_t* suffix, int sl) {
    Portuguese p = Start(r, stem, n, suffix, sl);
    SpellContext* c = r.c;
    const uint16_t S = p.S;
    const uint16_t F = p.F;
    if (S & 0x80) return p.Flagged();
    if (F & 0x1) return kResultFound;
    // Only a single suffix bit selects a case; a combination of bits falls to the default and
    // gives 11.
    switch (F & 0x7F) {
        case 2:
            if (!(S & 0x100)) return kResultFound;
            p.DropLast();
            c->result_flags |= rf::kLettersDropped;
            return p.Replace();
        case 4:
        case 64:
            if (S & 0x100) {
                if (c->command == 100) return kResultNotFound;
                if (F & 0x40) return p.Flagged();
                p.DropLast();
                c->result_flags |= rf::kLettersDropped;
                return p.Replace();
            }
            if (S & 0x200) {
                // A stem that is itself a verb short of er takes é: quer + er is the known querer,
                // so quer-lo becomes qué-lo. It is tested before the general rule, which would set
                // ê.
                if (p.n >= 2 && p.BeforeLast() == 'e' && p.Last() == 'r' && p.KnownWith("er")) {
                    p.DropLast();
                    p.stem[p.n - 1] = 0xE9;  // é
                    c->result_flags |= rf::kLettersDropped | rf::kYoForm;
                    return p.Replace();
                }
                const uint8_t dropped = p.Last();
                p.DropLast();
                bool accent = false;
                if (dropped == 'r' || (dropped == 'z' && !(F & 0x40)))
                    accent = p.AddAccent();
                else if (F & 0x40)
                    return p.Flagged();
                // AddAccent has no form for i, so í is set here after a or o: atrair-lo drops its
                // r and becomes atraí-lo.
                if (!accent && dropped == 'r' && p.Last() == 'i' &&
                    (p.BeforeLast() == 'a' || p.BeforeLast() == 'o')) {
                    p.stem[p.n - 1] = 0xED;  // í
                    c->result_flags |= rf::kYoForm;
                }
                c->result_flags |= rf::kLettersDropped;
                return p.Replace();
            }
            if (!(S & 0x400)) {
                if (F & 0x4) return p.ToPlainPronoun();
                return p.Flagged();
            }
            {
                const uint8_t last = p.Last();
                const uint8_t plain = last == 0xEA   ? 'e'
                                      : last == 0xF4 ? 'o'
                                      : last == 0xED ? 'i'
                                      : last == 0xE1 ? 'a'
                                                     : 0;
                if (plain != 0) {
                    // The accent is undone on a copy, as p must keep it for the replacement: fazê
                    // is tried as faze + r, and fazer makes fazê-lo right as written.
                    Portuguese q = p;
                    q.stem[q.n - 1] = plain;
                    if (q.KnownWith("r")) return kResultFound;
                    return p.ToPlainPronoun();
                }
                // The infinitive is known but its accent was left off, so faze-lo becomes fazê-lo.
                // After i no accent is due, and partir makes parti-lo right.
                if (p.KnownWith("r")) return p.AddAccent() ? p.Replace() : kResultFound;
                if (F & 0x40) return p.Flagged();
                if (p.KnownWith("z")) {
                    p.AddAccent();
                    return p.Replace();
                }
                return p.ToPlainPronoun();
            }
        case 8:
            if (S & 0x400) return kResultFound;
            if (S & 0x100) {
                // The letter goes first and the pronoun is changed afterwards: amas-o becomes ama,
                // then ama-lo.
                p.DropLast();
                c->result_flags |= rf::kLettersDropped;
            } else if (S & 0x200) {
                const uint8_t dropped = p.Last();
                p.DropLast();
                if (dropped == 'r' || dropped == 'z') p.AddAccent();
                c->result_flags |= rf::kLettersDropped;
            } else if (!(S & 0x800)) {
                return kResultNotFound;
            }
            return p.ToConsonantPronoun();
        case 16: {
            if (S & 0x800) return kResultFound;
            if (S & 0x300) {
                const uint8_t dropped = p.Last();
                p.DropLast();
                c->result_flags |= rf::kLettersDropped;
                if (dropped != 's' && (S & 0x200) && p.AddAccent()) return p.Replace();
                const char* to = p.SuffixIs("-no")    ? "-lo"
                                 : p.SuffixIs("-na")  ? "-la"
                                 : p.SuffixIs("-nas") ? "-las"
                                                      : nullptr;
                // A suffix without a counterpart, such as -nos, stays as written and only the verb
                // loses its letter.
                if (to == nullptr) return p.Replace();
                p.ReplaceSuffix(to);
                return p.Replace();
            }
            if (!(S & 0x400)) return kResultFound;
            const char* to = p.SuffixIs("-no")    ? "-o"
                             : p.SuffixIs("-na")  ? "-a"
                             : p.SuffixIs("-nas") ? "-as"
                                                  : nullptr;
            if (to == nullptr) return p.Flagged();
            p.ReplaceSuffix(to);
            return p.Replace();
        }
        case 32:
            // strchr also matches the closing zero of its text, so a one-letter stem, for which
            // BeforeLast gives 0, needs the second test.
            if ((S & 0x200) && p.Last() == 'r' && std::strchr("aeio", p.BeforeLast()) != nullptr &&
                p.BeforeLast() != 0)
                return kResultFound;
            return p.Flagged();
        default:
            return kResultNotFound;
    }
}

int CheckPortugueseFallback(const Run& r, const uint8_t* stem, int n, const uint8_t* suffix,
                            int sl) {
    Portuguese p = Start(r, stem, n, suffix, sl);
    const uint16_t F = p.F;
    if (F & 0x19) return kResultNotFound;
    auto flagged_or = [&](int otherwise) { return (p.S & 0x80) ? p.Flagged() : otherwise; };
    switch (F & 0x7F) {
        case 2:
            return p.KnownWith("s") && (r.work().clitic.stem_prefixes & 0x100) ? kResultFound
                                                                               : kResultNotFound;
        case 0x20:
            if (p.Last() != 'r') return kResultNotFound;
            // KnownWith with an empty ending looks up the changed stem itself.
            p.stem[p.n - 1] = 'z';
            return p.KnownWith("") ? kResultFound : kResultNotFound;
        case 4:
        case 0x40: {
            const uint8_t last = p.Last();
            if (last == 0xEA || last == 0xF4 || last == 0xE1) {
                p.stem[p.n - 1] = last == 0xEA ? 'e' : last == 0xF4 ? 'o' : 'a';
            } else if (last == 0xE9) {
                // The reverse of the é rule for a found stem: qué becomes que, and que + rer is
                // the known querer.
                p.stem[p.n - 1] = 'e';
                return p.KnownWith("rer") ? kResultFound : kResultNotFound;
            }
            if (p.KnownWith("r")) return kResultFound;
            if (F & 0x40) return p.KnownWith("z") ? kResultFound : flagged_or(kResultNotFound);
            if (p.KnownWith("s")) {
                // The verb written with its s (amas for ama-lo) decides by its own classes.
                const uint16_t S = MatchClasses(r).prefixes;
                return (S & 0x300) ? kResultFound : p.Flagged();
            }
            return p.KnownWith("z") ? kResultFound : flagged_or(kResultNotFound);
        }
        default:
            return kResultNotFound;
    }
}

}  // namespace spell::verify
