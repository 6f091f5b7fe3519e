/*
 * Decides whether a word is a stem with an elided prefix, as in l'homme, or with a clitic suffix,
 * as in mangiarlo. AnalyseRomanceWord copies the prepared word into an Analysis, whose Analyse
 * tries the whole word, then a prefix, then suffixes, and for French and Italian a prefix joined
 * without its apostrophe. A split moves prefix or end and then calls Sync, so that the shared word
 * buffer, position and capitalisation describe the stem alone. Stem lookups leave class bits in
 * the shared clitic record, and these are matched against the flags that AffixLookup reads from
 * the affix table. A stem that exists but does not fit its affix gives kResultFlagged, while a
 * correctable form gives kResultReplacement.
 */
#include "verify/romance.h"

#include <cstring>

#include "verify/caches.h"
#include "verify/capitalisation.h"
#include "verify/iberian.h"
#include "verify/lookup_sequence.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"
#include "verify/variants.h"

namespace spell::verify {
namespace {

constexpr uint8_t kMiddleDot = 0xB7;  // Catalan l·l

bool Equals(const uint8_t* text, int length, const char* constant) {
    const int n = static_cast<int>(std::strlen(constant));
    return n == length && std::memcmp(text, constant, static_cast<size_t>(n)) == 0;
}

bool EndsWith(const uint8_t* text, int length, const char* constant) {
    const int n = static_cast<int>(std::strlen(constant));
    // The length test comes first, so the comparison never starts before text.
    return n <= length && std::memcmp(text + length - n, constant, static_cast<size_t>(n)) == 0;
}

int TextLength(const char* text, size_t room) {
    return static_cast<int>(strnlen(text, room));
}

// French inverted pronouns that may follow a verb ending in the letter: the table of the verb's
// last letter (suffix compared after its first hyphen).
bool FrenchPronounAllowed(const uint8_t* stem, int n, const uint8_t* pronoun, int pl) {
    // The pronoun arrives without its first hyphen: parle-t-il gives the stem parle and the
    // pronoun t-il, which the letter e allows. An empty stem allows none.
    if (n <= 0) return false;
    auto is = [&](const char* t) { return Equals(pronoun, pl, t); };
    const uint8_t last = stem[n - 1];
    switch (last) {
        case 'a':
        case 'c':
        case 'e':
            return is("t-il") || is("t-elle") || is("t-on");
        case 'd':
        case 't':
            if (is("il") || is("elle") || is("on")) return true;
            // The plural pronouns also need an n before the last letter: parlent-ils passes and
            // met-ils does not.
            return (is("ils") || is("elles")) && n >= 2 && stem[n - 2] == 'n';
        case 'i':
            // The i must follow an a, as in dirai-je.
            return is("je") && n >= 2 && stem[n - 2] == 'a';
        case 's':
            return is("je") || is("tu") || is("y") || is("en") || is("y-en");
        case 'x':
            return is("je") || is("tu");
        case 'z':
            return is("y") || is("en") || is("y-en");
        case 0xE9:  // é
            return is("je");
        default:
            return false;
    }
}

// The work of one analysis: the whole prepared word and which part of it is the stem.
struct Analysis {
    const Run& r;
    // The stem is whole[prefix, end). For l'homme prefix is 2 and end is 7; with no split they are
    // 0 and whole_length.
    uint8_t whole[kMaxWord + 2] = {};
    int whole_length = 0;
    int prefix = 0;  // length of the removed prefix
    int end = 0;     // where the stem ends in whole
    // First and last position of the whole word in the caller's text, both inclusive. Sync works
    // out the stem's place from them, so they change only when whole itself gains or loses a byte.
    int16_t start0 = 0;
    int16_t end0 = 0;
    Capitalisation written;  // of the whole word
    // An Italian suffix kept while a shorter split is tried, and French's earlier suffix.
    struct {
        bool set = false;
        int16_t flags = 0;
        int end = 0;
        char text[16] = {};
    } pending;

    // The copy is needed because Sync overwrites the word buffer with the stem, while later splits
    // still need the full word.
    explicit Analysis(const Run& run) : r(run) {
        whole_length = r.length() < kMaxWord ? r.length() : kMaxWord;
        std::memcpy(whole, r.word(), static_cast<size_t>(whole_length));
        end = whole_length;
        start0 = r.position().start;
        end0 = r.position().end;
        written = r.work().word_caps;
    }

    CliticRecord& a() const { return r.work().clitic; }
    const uint8_t* stem() const { return whole + prefix; }
    int stem_length() const { return end - prefix; }
    // A stem from a user dictionary brings no class bits, since LookupPlain returns before it
    // reads them. The affix tests therefore accept this flag in place of matching bits.
    bool FromUser() const { return (r.c->word_flags & wf::kFromUser) != 0; }
    bool Vowel(uint8_t b) const { return (r.classes[b] & kClassVowel) != 0; }
    bool VowelOrH(uint8_t b) const { return (r.classes[b] & (kClassVowel | kClassH)) != 0; }
    bool PrefixSplit() const { return (r.work().flags & work::kPrefixSplit) != 0; }

    // The word buffer, its length, the word's place in the caller's text and its
    // capitalisation follow the stem.
    void Sync() const {
        // Has to follow a change of prefix or end, since the lookups and later checks read the
        // shared state. For L'Homme at 10 to 16 with prefix 2, the start becomes 12 and capital
        // bit 2 becomes bit 0.
        SpellContext* c = r.c;
        const int n = stem_length();
        std::memset(c->word_buffer + 1, 0, sizeof c->word_buffer - 1);
        std::memcpy(r.word(), stem(), static_cast<size_t>(n));
        c->word_length = static_cast<int16_t>(n);
        r.position().start = static_cast<int16_t>(start0 + prefix);
        // For mangiarlo at 0 to 8 with end at 7, two bytes are cut off and the stem's last
        // position is 6.
        r.position().end = static_cast<int16_t>(end0 - (whole_length - end));
        r.work().word_caps = CapsFromMask(stem(), n, ShiftMask(written.mask, -prefix), r.classes);
    }

    // A piece of the word as the caller wrote it (its capitals back).
    void Written(int from, int n, char* out, size_t room) const {
        // from is an index into whole, as the capitals mask is, and not into the stem. A piece too
        // long for out is cut to room - 1 characters.
        int k = 0;
        for (int i = from; i < from + n && k + 1 < static_cast<int>(room); ++i, ++k)
            out[k] =
                static_cast<char>(written.mask.Has(i) ? ToUpper(whole[i], r.classes) : whole[i]);
        out[k] = 0;
    }

    // Sync comes last because it reads prefix. end is left alone, so a suffix that is split off
    // stays so.
    void ForgetPrefix() {
        a().prefix_text[0] = 0;
        a().prefix_flags = 0;
        r.work().flags &= static_cast<uint16_t>(~work::kPrefixSplit);
        prefix = 0;
        Sync();
    }
    // The counterpart for the suffix: end returns to the end of the whole word and a split prefix
    // stays in force.
    void ForgetSuffix() {
        a().clitic_text[0] = 0;
        a().suffix_flags = 0;
        r.work().flags &= static_cast<uint16_t>(~work::kSuffixSplit);
        end = whole_length;
        Sync();
    }

    // Looks a text up in the user dictionaries and the main dictionary: 10 or 11. A main
    // dictionary entry leaves its classes in the affix record.
    int LookupPlain(const uint8_t* text, int n) const {
        if (n <= 0 || n > kMaxWord) return kResultNotFound;
        CliticRecord& rec = a();
        // The classes are cleared before the lookups, so a miss or a user dictionary hit cannot
        // leave those of an earlier stem to be matched by mistake.
        rec.stem_prefixes = rec.stem_suffixes = 0;
        rec.accent = 0;
        const int user = CheckUserDictionaries(r, text, n);
        if (user == kResultFound) return kResultFound;
        // An exclusion by the user overrules the main dictionary, so that one is not asked.
        if (r.c->result_flags & rf::kExcluded) return kResultNotFound;
        if (LookupMainDictionary(r, text, n) != kResultFound) return kResultNotFound;
        const dict::StemClasses k = MatchClasses(r);
        rec.stem_prefixes = k.prefixes;
        rec.stem_suffixes = k.suffixes;
        rec.accent = k.accent;
        return kResultFound;
    }

    // Catalan: a soft hyphen between two l's stands for the middle dot of l·l.
    int LookupCatalanDot(const uint8_t* text, int n) const {
        // SplitWord marks the letter before a soft hyphen, so bit i with an l at i and at i + 1 is
        // the pattern. "collegi" with bit 2 set is tried as col·legi, one byte longer. Only the
        // first such pair is tried, and if it fails the text is looked up as it stands.
        const CapsMask& soft = r.work().soft_hyphens;
        for (int i = 1; i + 1 < n - 1 + 1 && i < n - 1; ++i) {
            if (!soft.Has(i) || text[i] != 'l' || text[i + 1] != 'l') continue;
            if (n + 1 > kMaxWord) break;
            uint8_t dotted[kMaxWord + 1] = {};
            std::memcpy(dotted, text, static_cast<size_t>(i + 1));
            dotted[i + 1] = kMiddleDot;
            std::memcpy(dotted + i + 2, text + i + 1, static_cast<size_t>(n - i - 1));
            if (LookupWord(r, dotted, n + 1) == kResultFound) {
                r.c->word_flags |= wf::kAlternativeReady;
                // The split mask keeps the place of the dot for later steps, together with the
                // flag that an alternative form exists.
                r.walk().split_mask.Set(i);
                return kResultFound;
            }
            break;
        }
        return LookupWord(r, text, n);
    }

    int LookupStem(const uint8_t* text, int n) const {
        if (r.engine == kCatalan && r.work().soft_hyphens != CapsMask{})
            return LookupCatalanDot(text, n);
        return LookupPlain(text, n);
    }

    // One bit in common is enough. A stem without class bits therefore fits no affix.
    bool PrefixFits() const { return (a().stem_prefixes & a().prefix_flags) != 0; }
    bool SuffixFits() const {
        return (a().stem_suffixes & static_cast<uint16_t>(a().suffix_flags)) != 0;
    }

    int Flagged(uint32_t flag) const {
        r.c->result_flags |= flag;
        return kResultFlagged;
    }

    bool Replace(const uint8_t* text, int n) const {
        if (!SetReplacement(r, text, n)) return false;
        return true;
    }

    int SplitTrailingApostrophe();
    int MatchLeadingMark();
    int SplitElidedPrefix();
    int CheckItalianElision();
    int CheckPrefixFallback();
    int SplitCliticSuffix();
    int CheckCliticPair();
    int CheckCliticFallback();
    int CheckFrenchPronoun(int so_far);
    int JoinedPrefix();
    int Analyse();
};

int Analysis::SplitTrailingApostrophe() {
    // The order matters: the table, and for Italian the dictionaries, see the word with its
    // apostrophe first, because po' is a word with it. Only then is the apostrophe taken off. A
    // result of 0 tells Analyse to go on.
    int16_t flags = 0;
    if (AffixLookup(r, whole, whole_length, &flags) == kResultFound) {
        // The whole word is an entry of the table.
        r.work().flags |= work::kPrefixSplit;
        return Flagged(rf::kAffixEntry);
    }
    if (r.engine == kItalian && LookupPlain(whole, whole_length) == kResultFound)
        return kResultFound;
    if (whole_length < 2 || whole[whole_length - 1] != '\'') return 0;
    // The apostrophe closes a quotation: it goes back to the text after the word.
    --whole_length;
    whole[whole_length] = 0;
    end = whole_length;
    // The last position moves back together with the length; otherwise Sync would place the stem's
    // end on the apostrophe.
    --end0;
    SpellContext* c = r.c;
    char trailing[sizeof c->trailing_text] = {};
    trailing[0] = '\'';
    // Two bytes fewer than the array are copied, which leaves room for the apostrophe in front and
    // the NUL at the end. A text that filled the array loses its last character.
    std::memcpy(trailing + 1, c->trailing_text, sizeof trailing - 2);
    std::memcpy(c->trailing_text, trailing, sizeof trailing);
    c->trailing_text[sizeof c->trailing_text - 1] = 0;
    Sync();
    return 0;
}

int Analysis::MatchLeadingMark() {
    SpellContext* c = r.c;
    const uint8_t mark = r.engine == kCatalan && c->leading_apostrophe ? '\'' : '-';
    if (whole_length + 1 > kMaxWord) return kResultNotFound;
    uint8_t form[kMaxWord + 1] = {};
    form[0] = mark;
    std::memcpy(form + 1, whole, static_cast<size_t>(whole_length));
    int16_t flags = 0;
    // Nothing has been changed up to here, so after a miss Analyse goes on with the word as it
    // was.
    if (AffixLookup(r, form, whole_length + 1, &flags) != kResultFound) return kResultNotFound;
    // A clitic standing alone (-moi): the mark belongs to the word.
    r.work().flags |= work::kSuffixSplit;
    std::memcpy(whole, form, static_cast<size_t>(whole_length + 1));
    ++whole_length;
    end = whole_length;
    // The word grows by one byte on the left, so its first position moves back and the capitals
    // move up: in -Moi the capital goes from bit 0 to bit 1. The mark is also taken off the text
    // before the word, or it would appear twice.
    --start0;
    written.mask = ShiftMask(written.mask, 1);
    const size_t lead = strnlen(c->leading_text, sizeof c->leading_text);
    if (lead > 0 && c->leading_text[lead - 1] == static_cast<char>(mark))
        c->leading_text[lead - 1] = 0;
    Sync();
    return Flagged(rf::kAffixEntry);
}

int Analysis::SplitElidedPrefix() {
    int apostrophe = -1;
    for (int i = 0; i < whole_length && apostrophe < 0; ++i)
        if (whole[i] == '\'') apostrophe = i;
    // The count includes the apostrophe: 2 for l'homme, 5 for dell'arte. Prefixes over nine bytes
    // are refused, which also keeps them within the ten-byte buffers used for folding. Catalan
    // takes one letter only.
    const int n = apostrophe + 1;
    if (apostrophe < 0 || n > 9) return kResultNotFound;
    if (r.engine == kCatalan && n != 2) return kResultNotFound;
    int16_t flags = 0;
    const int found = AffixLookup(r, whole, n, &flags);
    if (found != kResultFound) return found;
    // Nothing follows the apostrophe, so the word is itself a table entry and there is no stem to
    // look up.
    if (n == whole_length) return Flagged(rf::kAffixEntry);
    prefix = n;
    r.work().flags |= work::kPrefixSplit;
    // The prefix text and flags are stored before the stem lookup because PrefixFits and the later
    // checks read them from the record.
    Written(0, n, a().prefix_text, sizeof a().prefix_text);
    a().prefix_flags = flags;
    Sync();
    const int stem_found = LookupStem(stem(), stem_length());
    if (stem_found == kResultFound && (FromUser() || PrefixFits())) return CheckItalianElision();
    // A stem that exists but fits no prefix class falls through to the flag below. Where the
    // fallback returns 0 the prefix stays split off, and SplitCliticSuffix then searches the rest
    // of the word, so both affixes can be found on one stem.
    if (stem_found != kResultFound)
        return r.engine == kCatalan ? stem_found : CheckPrefixFallback();
    return Flagged(rf::kPrefixMismatch);
}

int Analysis::CheckItalianElision() {
    if (r.c->result_flags & rf::kExcluded) return kResultNotFound;
    const uint8_t* s = stem();
    const int n = stem_length();
    const char* p = a().prefix_text;
    uint8_t lower[10] = {};
    const int pl = TextLength(p, sizeof a().prefix_text);
    FoldLower(reinterpret_cast<const uint8_t*>(p), pl, lower, r.classes);
    auto prefix_is = [&](const char* t) { return Equals(lower, pl, t); };
    bool ok = true;
    if (r.engine == kItalian) {
        if ((Vowel(s[0]) && s[0] != 'i') || s[0] == 'h') {
            // Before h or a vowel other than i, an entry with bit 0x40 fails unless it is one of
            // the three named prefixes. Those that pass are then held to the second rule, under
            // which c', ch' and finch' need a first letter of class kClassElideEI.
            if ((a().prefix_flags & 0x40) && !prefix_is("grand'") && !prefix_is("d'") &&
                !prefix_is("senz'"))
                ok = false;
            else
                ok = (r.classes[s[0]] & kClassElideEI) != 0 ||
                     !(prefix_is("c'") || prefix_is("ch'") || prefix_is("finch'"));
        } else {
            // Before i or a consonant the second letter decides: l'isola passes, while l'ieri
            // fails because a vowel follows the i.
            ok = !(n > 1 && Vowel(s[1]));
        }
    } else if (r.engine == kFrench) {
        // A stem from the main dictionary has already shown a fitting prefix class, so its first
        // letter is not tested. One from a user dictionary has no classes and must begin with a
        // vowel or h.
        ok = VowelOrH(s[0]) || !FromUser();
    }
    return ok ? kResultFound : Flagged(rf::kPrefixMismatch);
}

int Analysis::CheckPrefixFallback() {
    const uint8_t* s = stem();
    const int n = stem_length();
    // This only records the mismatch. The steps below may still find the word or go on.
    if (!VowelOrH(s[0])) r.c->result_flags |= rf::kPrefixMismatch;
    if ((r.engine == kFrench || r.engine == kSpanish) && (r.c->variant_flags & 0x80)) {
        // The search is tried only for words written with a capital. Without a hit, 0 lets Analyse
        // go on to the suffixes.
        if (written.type != kCapsLower && SearchUnaccentedCapitals(r, s, n) == kResultFound)
            return kResultFound;
        return 0;
    }
    if (r.engine == kItalian) {
        // A prefix carrying both bits, 0x200 and 0x001, is not tried in joined form.
        if ((a().prefix_flags & 0x201) == 0x201) return 0;
        // A prefix of length 2 is one letter and its apostrophe, so d'opo is tried as dopo.
        if (prefix == 2 && n + 1 <= kMaxWord) {
            uint8_t joined[kMaxWord + 1] = {};
            joined[0] = whole[0];
            std::memcpy(joined + 1, s, static_cast<size_t>(n));
            if (LookupMainDictionary(r, joined, n + 1) == kResultFound) {
                ForgetPrefix();
                if (!Replace(joined, n + 1)) return kResultNotFound;
                r.c->result_flags |= rf::kRomanceJoined;
                // The joined word stands without a prefix, so the mismatch noted above no longer
                // applies.
                r.c->result_flags &= ~rf::kPrefixMismatch;
                return kResultReplacement;
            }
        }
        return kResultNotFound;
    }
    if (r.engine == kFrench || r.engine == kSpanish) return 0;
    return kNotApplicable;
}

int Analysis::CheckFrenchPronoun(int so_far) {
    const uint8_t* s = stem();
    const int n = stem_length();
    const auto* suffix = whole + end;
    const int sl = whole_length - end;
    if (SuffixFits() || FromUser()) {
        // Bit 0x8000 marks the suffixes that depend on the verb's last letter. The others are
        // settled by the class bits alone.
        if (!(static_cast<uint16_t>(a().suffix_flags) & 0x8000)) return so_far;
        if (sl > 1 && FrenchPronounAllowed(s, n, suffix + 1, sl - 1)) return so_far;
        return Flagged(rf::kSuffixMismatch);
    }
    // For words in all capitals under variant flag 0x80, a suffix beginning with -la passes
    // despite the class mismatch if the high byte of the stem's suffix classes shares a bit with
    // 0x1A.
    if ((r.c->variant_flags & 0x80) && written.type == kCapsAll && sl >= 3 && suffix[0] == '-' &&
        suffix[1] == 'l' && suffix[2] == 'a' && ((a().stem_suffixes >> 8) & 0x1A))
        return kResultFound;
    return Flagged(rf::kSuffixMismatch);
}

int Analysis::CheckCliticPair() {
    int result = kResultFound;
    if (PrefixSplit()) {
        // The prefix is tested before the suffix, so a word in which both are wrong is reported
        // for its prefix.
        if (!(PrefixFits() || FromUser())) return Flagged(rf::kPrefixMismatch);
    }
    const uint8_t* s = stem();
    const int n = stem_length();
    switch (r.engine) {
        case kCatalan:
            return SuffixFits() || FromUser() ? result : Flagged(rf::kSuffixMismatch);
        case kFrench:
            return CheckFrenchPronoun(result);
        case kSpanish:
            return CheckSpanishStem(r, s, n, whole + end, whole_length - end, true);
        case kItalian:
            if (SuffixFits() || FromUser()) {
                if (EndsWith(s, n, "re")) {
                    // The infinitive loses its e before the pronoun: mangiare + lo.
                    uint8_t form[kMaxWord + 1] = {};
                    const int sl = whole_length - end;
                    // For mangiarelo the stem has 8 letters and the suffix 2. Seven letters of the
                    // stem plus lo give the 9 letters of mangiarlo.
                    if (n - 1 + sl > kMaxWord) return kResultNotFound;
                    std::memcpy(form, s, static_cast<size_t>(n - 1));
                    std::memcpy(form + n - 1, whole + end, static_cast<size_t>(sl));
                    if (!Replace(form, n - 1 + sl)) return kResultNotFound;
                    r.c->result_flags |= rf::kLettersDropped;
                    return kResultReplacement;
                }
                if (EndsWith(s, n, "r")) return kResultFound;
                if (PrefixSplit()) return Flagged(rf::kPrefixMismatch);
                return result;
            }
            // A suffix of three or more letters that does not fit is set aside, and kNextSplit
            // asks SplitCliticSuffix for a shorter one. A later one of that length replaces it
            // here.
            if (whole_length - end >= 3) {
                pending.set = true;
                pending.flags = a().suffix_flags;
                pending.end = end;
                std::memcpy(pending.text, a().clitic_text, sizeof pending.text);
                return kNextSplit;
            }
            // No shorter suffix fitted either, so the one set aside is restored and reported. end
            // has to be put back before Sync and Replace, since both take the stem from it.
            if (pending.set) {
                a().suffix_flags = pending.flags;
                end = pending.end;
                std::memcpy(a().clitic_text, pending.text, sizeof a().clitic_text);
                r.work().flags |= work::kSuffixSplit;
                Sync();
                Replace(stem(), stem_length());
                return Flagged(rf::kSuffixMismatch);
            }
            return Flagged(rf::kSuffixMismatch);
        case kPortuguese:
            return CheckPortugueseClitic(r, s, n, whole + end, whole_length - end);
        default:
            return result;
    }
}

int Analysis::CheckCliticFallback() {
    const uint8_t* s = stem();
    const int n = stem_length();
    switch (r.engine) {
        case kSpanish:
            return CheckSpanishStem(r, s, n, whole + end, whole_length - end, false);
        case kItalian: {
            // The shorter split has no stem in the dictionary, so the suffix set aside earlier,
            // whose stem was found, is the one to report.
            if (pending.set && pending.text[0] != 0) {
                a().suffix_flags = pending.flags;
                end = pending.end;
                std::memcpy(a().clitic_text, pending.text, sizeof a().clitic_text);
                r.work().flags |= work::kSuffixSplit;
                Sync();
                Replace(stem(), stem_length());
                return Flagged(rf::kSuffixMismatch);
            }
            // Only a stem in r can be an infinitive that lost its e. Any other stem sends the
            // search on to a shorter suffix.
            if (n < 1 || s[n - 1] != 'r') return kNextSplit;
            if (n + 1 > kMaxWord) return kNotApplicable;
            uint8_t form[kMaxWord + 1] = {};
            std::memcpy(form, s, static_cast<size_t>(n));
            form[n] = 'e';
            // For mangiarlo the stem mangiar is tried as mangiare. If that entry takes suffixes at
            // all, the word is accepted whole, which is why the split is undone.
            if (LookupPlain(form, n + 1) == kResultFound && a().stem_suffixes != 0) {
                ForgetSuffix();
                return kResultFound;
            }
            return kNotApplicable;
        }
        case kFrench:
            if ((r.c->variant_flags & 0x80) && written.type != kCapsLower &&
                SearchUnaccentedCapitals(r, s, n) == kResultFound)
                return kResultFound;
            return kNotApplicable;
        case kPortuguese:
            return CheckPortugueseFallback(r, s, n, whole + end, whole_length - end);
        default:
            return kNotApplicable;
    }
}

int Analysis::SplitCliticSuffix() {
    // These engines have their suffixes limited to 8 bytes; the others go up to the longest entry
    // the table allows.
    const bool short_suffixes =
        r.engine == kCatalan || r.engine == kSpanish || r.engine == kItalian;
    const int n = end;  // the word or, after a prefix split, its end
    int longest = short_suffixes ? 8 : dict::kAffixLongest;
    // The suffix may use up the whole rest of the word but must not reach back into a split
    // prefix.
    if (longest > n - prefix) longest = n - prefix;
    int result = kNotApplicable;
    // Longest first, so that a compound suffix such as -glielo is tried before the -lo at its end.
    for (int length = longest; length >= 1; --length) {
        const uint8_t* suffix = whole + n - length;
        // A suffix without its joining mark cannot be an entry for these engines, so the table is
        // not probed for it.
        if ((r.engine == kFrench || r.engine == kPortuguese) && suffix[0] != '-') continue;
        if (r.engine == kCatalan && suffix[0] != '\'' && suffix[0] != '-') continue;
        if (length == 1 && r.engine != kPortuguese) break;
        int16_t flags = 0;
        if (AffixLookup(r, suffix, length, &flags) != kResultFound) {
            result = kNextSplit;
            continue;
        }
        const int stem_n = n - length - prefix;
        // French keeps one-letter stems because of forms like a-t-il. Elsewhere such a split is
        // passed over, and if no later length changes the result, Analyse stops with not found.
        if (stem_n == 1 && r.engine != kFrench) {
            result = kResultNotFound;
            continue;
        }
        if (r.engine == kFrench && a().clitic_text[0] != 0) {
            pending.set = true;
            std::memcpy(pending.text, a().clitic_text, sizeof pending.text);
        }
        end = n - length;
        // end is already moved here: Written takes the suffix from it and Sync the stem.
        r.work().flags |= work::kSuffixSplit;
        Written(end, length, a().clitic_text, sizeof a().clitic_text);
        a().suffix_flags = flags;
        Sync();
        if (stem_n == 0) {
            // The word is a clitic.
            if (r.engine == kPortuguese) r.c->result_flags |= rf::kPrefixMismatch;
            return Flagged(rf::kAffixEntry);
        }
        ClearSpanishFlags();
        int found = LookupStem(stem(), stem_length());
        // A Portuguese stem with class bit 0x80 does not count as found before a suffix carrying
        // 0x40 or 0x04, so the fallback gets its turn.
        if (r.engine == kPortuguese && found == kResultFound &&
            ((a().stem_prefixes | a().stem_suffixes) & 0x80) && (flags & 0x44))
            found = kResultNotFound;
        if (found == kResultFound) {
            if (r.c->result_flags & rf::kExcluded) return kResultNotFound;
            result = CheckCliticPair();
            if (r.engine == kItalian) {
                if (result != kResultFound && result != kResultFlagged && pending.set &&
                    result == kNextSplit) {
                    // The longer suffix is kept in pending, so only end goes back before the next
                    // shorter one is tried.
                    end = n;
                    Sync();
                    continue;
                }
                // An accepted Italian word is reported whole. A replacement or a flagged result
                // keeps its split, because the pieces describe the correction or the error.
                if (result != kResultReplacement && result != kResultFlagged) ForgetSuffix();
            }
            return result;
        }
        if (r.engine == kCatalan) return kNotApplicable;
        result = CheckCliticFallback();
        if (result != kNextSplit) {
            if (r.engine == kItalian && result != kResultFlagged) ForgetSuffix();
            return result;
        }
        // The failed split is undone in full, so the next suffix is again measured from the same
        // end and the shared state matches the word meanwhile.
        end = n;
        a().clitic_text[0] = 0;
        r.work().flags &= static_cast<uint16_t>(~work::kSuffixSplit);
        Sync();
    }
    return result;
}

// A one-letter prefix joined to its stem is a word of its own (l + ors: lors).
int Analysis::JoinedPrefix() {
    // Length 2 means one letter and its apostrophe. Unlike the similar step in
    // CheckPrefixFallback, this lookup also asks the user dictionaries.
    if (!PrefixSplit() || prefix != 2 || stem_length() < 2 || stem_length() + 1 > kMaxWord)
        return kResultNotFound;
    uint8_t joined[kMaxWord + 1] = {};
    joined[0] = whole[0];
    std::memcpy(joined + 1, stem(), static_cast<size_t>(stem_length()));
    const int n = stem_length() + 1;
    if (LookupPlain(joined, n) != kResultFound) return kResultNotFound;
    ForgetPrefix();
    if (!Replace(joined, n)) return kResultNotFound;
    r.c->result_flags |= rf::kRomanceJoined;
    return kResultReplacement;
}

int Analysis::Analyse() {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    CliticRecord& rec = a();
    // The record and flags are shared with earlier words, and the methods below mostly add to
    // them, so what is left over would count for this word.
    rec.prefix_text[0] = 0;
    rec.clitic_text[0] = 0;
    rec.prefix_flags = rec.suffix_flags = 0;
    rec.accent = 0;
    rec.written_suffix[0] = 0;
    rec.written_suffix_flags = 0;
    w.flags &= static_cast<uint16_t>(~(work::kPrefixSplit | work::kSuffixSplit));
    ClearSuggestions(r);
    r.walk().lookup_flags &= static_cast<uint16_t>(~0x2);
    c->result_flags &= ~(rf::kPrefixMismatch | rf::kSuffixMismatch | rf::kYoForm | rf::kAffixEntry |
                         rf::kReplacement | rf::kLettersDropped | rf::kRomanceJoined);
    if (whole_length <= 0) return kResultNotFound;

    if (c->trailing_apostrophe) {
        // Anything but 0 settles the word. After 0 the apostrophe is off and whole is one byte
        // shorter, or was left as it was.
        const int t = SplitTrailingApostrophe();
        if (t != 0) return t;
    }
    if ((r.engine == kCatalan || r.engine == kFrench || r.engine == kPortuguese) &&
        (c->leading_hyphen || (r.engine == kCatalan && c->leading_apostrophe))) {
        const int m = MatchLeadingMark();
        if (m != kResultNotFound) return m;
    }
    // The whole word goes first, so an entry such as aujourd'hui is never split at its apostrophe.
    int result = r.engine == kCatalan && w.soft_hyphens != CapsMask{}
                     ? LookupCatalanDot(whole, whole_length)
                     : LookupWord(r, whole, whole_length);
    if (result == kResultFound || result == kResultReplacement) return result;

    bool has_apostrophe = false;
    bool has_hyphen = false;
    for (int i = 0; i < whole_length; ++i) {
        has_apostrophe = has_apostrophe || whole[i] == '\'';
        has_hyphen = has_hyphen || whole[i] == '-';
    }
    if (r.engine == kSpanish) {
        const int s = CheckSpanishAccents(r, whole, whole_length, result);
        if (s != 0) return s;
    } else if (r.engine != kPortuguese && has_apostrophe) {
        const int p = SplitElidedPrefix();
        // 0 and kResultNotFound both mean that the suffixes are still to be tried, possibly behind
        // a prefix that stays split off.
        if (p != 0 && p != kResultNotFound) return p;
    }

    // Kept so that a suffix split that leads nowhere can be undone further down.
    const int word_end = end;
    bool may_carry = false;
    // French and Portuguese suffixes need a hyphen and Catalan ones a hyphen or an apostrophe.
    // Italian and Spanish attach them directly, so there every word may carry one.
    switch (r.engine) {
        case kFrench:
        case kPortuguese:
            may_carry = has_hyphen;
            break;
        case kCatalan:
            may_carry = has_hyphen || has_apostrophe;
            break;
        case kItalian:
        case kSpanish:
            may_carry = true;
            break;
        default:
            break;
    }
    if (may_carry) {
        const int s = SplitCliticSuffix();
        if (s != kNotApplicable && s != kNextSplit) return s;
    }
    if (r.engine == kFrench) {
        if (pending.set && pending.text[0] != 0)
            std::memcpy(rec.clitic_text, pending.text, sizeof rec.clitic_text);
    } else if (r.engine == kSpanish || r.engine == kItalian) {
        rec.clitic_text[0] = 0;
        rec.suffix_flags = 0;
        w.flags &= static_cast<uint16_t>(~work::kSuffixSplit);
        end = word_end;
        Sync();
    }
    if (r.engine != kFrench && r.engine != kItalian) return kResultNotFound;

    // With a prefix split off, joining it to the stem is the last thing to try. The step after
    // this is for words written without an apostrophe.
    if (PrefixSplit()) {
        const int j = JoinedPrefix();
        if (j != kResultNotFound) return j;
        return kResultNotFound;
    }
    // A prefix written without its apostrophe: lhomme for l'homme.
    static constexpr char kElided[] = "cdjlmnstv";
    // strchr also matches the NUL that ends its list, hence the separate test for a zero byte. A
    // word followed by a period is not tried.
    if (!c->trailing_period && stem_length() > 2 && std::strchr(kElided, whole[0]) != nullptr &&
        whole[0] != 0) {
        const uint8_t prefix_text[3] = {whole[0], '\'', 0};
        int16_t flags = 0;
        const uint8_t* s = whole + 1;
        const int n = stem_length() - 1;
        const bool stem_found = LookupPlain(s, n) == kResultFound;
        if (stem_found && AffixLookup(r, prefix_text, 2, &flags) == kResultFound) {
            // The record is filled in first because PrefixFits and CheckStemAccepts take the
            // prefix from it. For lhomme it holds l' and the stem is homme.
            rec.prefix_flags = flags;
            Written(0, 1, rec.prefix_text, sizeof rec.prefix_text);
            rec.prefix_text[1] = '\'';
            rec.prefix_text[2] = 0;
            if (FromUser() || PrefixFits()) {
                bool accepted = CheckStemAccepts(r, s, n, rec.stem_suffixes) == kResultFound;
                if (accepted && r.engine == kItalian) {
                    // Italian adds its own limits: the stem begins with a vowel or h but not with
                    // i and a second vowel, and after c its first letter must be of class
                    // kClassElideEI.
                    accepted = (VowelOrH(s[0]) && !(s[0] == 'i' && n > 1 && Vowel(s[1]))) &&
                               (whole[0] != 'c' || (r.classes[s[0]] & kClassElideEI));
                }
                if (accepted) {
                    // There is no apostrophe in whole, so the stem starts at 1 and not 2. Only the
                    // stem is the replacement; the prefix with its new apostrophe stays in the
                    // record.
                    prefix = 1;
                    Sync();
                    if (Replace(s, n)) {
                        c->result_flags |= rf::kRomanceJoined;
                        return kResultReplacement;
                    }
                }
                // The flag came from looking up the stem, and the whole word must not pass as a
                // user entry because of it.
                c->word_flags &= static_cast<uint16_t>(~wf::kFromUser);
            }
        }
        // A rejected prefix has to leave the record, or AnalyseRomanceWord would mark it as
        // active.
        rec.prefix_text[0] = 0;
        rec.prefix_flags = 0;
        prefix = 0;
        Sync();
    }
    return kResultNotFound;
}

}  // namespace

// Each entry has four bytes: two of flags, then two whose low 15 bits are a check value. Only that
// value is compared, not the text. *flags is written only on a hit, so callers set it beforehand.
int AffixLookup(const Run& r, const uint8_t* text, int length, int16_t* flags) {
    const Buffer& table = r.e->info.tables[dict::kClitics];
    const uint32_t entries = dict::AffixEntries(static_cast<uint32_t>(table.size()));
    if (entries == 0 || length <= 0 || length > dict::kAffixLongest) return kResultNotFound;
    const dict::AffixKey key = dict::AffixKeyOf(text, length, entries);
    uint32_t slot = key.slot;
    for (int k = 0; k < dict::kAffixProbes; ++k) {
        const uint8_t* e = table.data() + 4 * slot;
        // An entry of four zero bytes is a free slot and ends the search. Otherwise the number of
        // probes is bounded by kAffixProbes, so a full table cannot keep the loop running.
        if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0) return kResultNotFound;
        if ((dict::Get16(e + 2) & 0x7FFF) == key.check) {
            *flags = static_cast<int16_t>(dict::Get16(e));
            return kResultFound;
        }
        slot = dict::NextAffixSlot(slot, key.check, k, entries);
    }
    return kResultNotFound;
}

// Bits are combined over the matches of the last lookup, so a stem fits when one of its entries
// does. The accent comes from the first match that has one. The count is capped to stay inside the
// match array.
dict::StemClasses MatchClasses(const Run& r) {
    dict::StemClasses all;
    const dict::WalkState& ws = r.walk();
    const int n = ws.match_count < dict::kMaxMatches ? ws.match_count : dict::kMaxMatches;
    for (int i = 0; i < n; ++i) {
        const dict::StemClasses k = dict::DecodeStemClasses(ws.matches[i].clitic, r.engine);
        all.prefixes |= k.prefixes;
        all.suffixes |= k.suffixes;
        if (all.accent == 0) all.accent = k.accent;
    }
    return all;
}

int AffixFits(const Run& r, const dict::StemClasses& stem) {
    const CliticRecord& a = r.work().clitic;
    // An empty text means that there is no such affix, and then its flags are not looked at.
    if (a.prefix_text[0] != 0 && !(stem.prefixes & static_cast<uint16_t>(a.prefix_flags)))
        return kResultNotFound;
    if (a.clitic_text[0] != 0 && !(stem.suffixes & static_cast<uint16_t>(a.suffix_flags))) {
        const bool capitals_la = r.engine == kFrench && (r.c->variant_flags & 0x80) &&
                                 r.work().word_caps.type == kCapsAll &&
                                 std::strncmp(a.clitic_text, "-la", 3) == 0 &&
                                 ((stem.suffixes >> 8) & 0x1A);
        if (!capitals_la) return kResultNotFound;
    }
    return kResultFound;
}

int CheckStemAccepts(const Run& r, const uint8_t* stem, int n, uint16_t stem_suffixes) {
    if (n <= 0) return kResultNotFound;
    const CliticRecord& a = r.work().clitic;
    const uint32_t* k = r.classes;
    const int pl = TextLength(a.prefix_text, sizeof a.prefix_text);
    uint8_t prefix[10] = {};
    FoldLower(reinterpret_cast<const uint8_t*>(a.prefix_text), pl, prefix, k);
    // With a prefix, the stem must begin with a vowel or h. The one exception is French d'yeux.
    if (pl > 0 && !(k[stem[0]] & (kClassVowel | kClassH)))
        return r.engine == kFrench && Equals(prefix, pl, "d'") && Equals(stem, n, "yeux")
                   ? kResultFound
                   : kResultNotFound;
    if (r.engine == kItalian && pl > 0) {
        // Bit 0x40 bars stems whose second letter is a vowel, unless they begin with i.
        if ((a.prefix_flags & 0x40) && stem[0] != 'i' && n > 1 && (k[stem[1]] & kClassVowel))
            return kResultNotFound;
        if (Equals(prefix, pl, "c'") && !(k[stem[0]] & kClassElideEI)) return kResultNotFound;
    }
    const int sl = TextLength(a.clitic_text, sizeof a.clitic_text);
    if (sl == 0) return kResultFound;
    uint8_t suffix[16] = {};
    FoldLower(reinterpret_cast<const uint8_t*>(a.clitic_text), sl, suffix, k);
    const uint8_t last = stem[n - 1];
    if (r.engine == kCatalan) {
        // Both class bits together accept any ending. With one alone the last letter decides: ù
        // needs bit 2, and the other vowels except u need bit 1.
        if (stem_suffixes == 3) return kResultFound;
        if (last == 0xF9) return (stem_suffixes & 2) ? kResultFound : kResultNotFound;  // ù
        return (k[last] & kClassVowel) && last != 'u' && (stem_suffixes & 1) ? kResultFound
                                                                             : kResultNotFound;
    }
    const bool pronoun = (static_cast<uint16_t>(a.suffix_flags) & 0x8000) != 0;
    if (r.engine == kFrench && pronoun)
        return sl > 1 && FrenchPronounAllowed(stem, n, suffix + 1, sl - 1) ? kResultFound
                                                                           : kResultNotFound;
    if (r.engine == kPortuguese && pronoun) {
        // These pronouns need a stem in r after a, e, i or o, as in falar. The length is tested
        // first because the letter before the r is read.
        if (a.suffix_flags & 0x20)
            return last == 'r' && n > 1 && std::strchr("aeio", stem[n - 2]) != nullptr
                       ? kResultFound
                       : kResultNotFound;
        // The other pronouns follow a stem that has already lost its final consonant, so it must
        // end in i or one of the four accented codes.
        return last == 'i' || last == 0xE0 || last == 0xEA || last == 0xEC || last == 0xF4
                   ? kResultFound
                   : kResultNotFound;
    }
    return kResultFound;
}

int AnalyseRomanceWord(const Run& r) {
    Analysis a(r);
    const int result = a.Analyse();
    CliticRecord& rec = r.work().clitic;
    // The pieces' capitalisation as written, for the capitalisation check of the stem.
    const int pl = TextLength(rec.prefix_text, sizeof rec.prefix_text);
    // An absent piece counts as lower case. Each piece is typed from its text as written, since
    // word_caps covers only the stem by now.
    rec.prefix_caps = kCapsLower;
    if (pl > 0)
        rec.prefix_caps =
            CapitalisationOf(reinterpret_cast<const uint8_t*>(rec.prefix_text), pl, r.classes).type;
    const int sl = TextLength(rec.clitic_text, sizeof rec.clitic_text);
    rec.suffix_caps = kCapsLower;
    if (sl > 0)
        rec.suffix_caps =
            CapitalisationOf(reinterpret_cast<const uint8_t*>(rec.clitic_text), sl, r.classes).type;
    // Set from the pieces alone, whatever the result, so a flagged or unfound word can still have
    // them marked as active.
    rec.active = (pl > 0 || sl > 0) ? 1 : 0;
    return result;
}

}  // namespace spell::verify
