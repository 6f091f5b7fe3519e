/*
 * Cuts the word proper out of the caller's text and leaves it in lower case in the word buffer,
 * with the side information that later lookups read. PrepareWord resets the per-word state, runs
 * SplitWord and decides whether its result is final. SplitWord narrows a range of the text, takes
 * out soft hyphens, lowers the letters while a mask records the capitals, and maps the separators.
 * For a verify command it then hands words of the elision languages to AnalyseRomanceWord. That
 * call must come last, because the analysis reads the buffer, position and capitalisation written
 * before it.
 */
#include "verify/preparation.h"

#include <cstring>

#include "charset/tables.h"
#include "engine/word_bounds.h"
#include "verify/romance.h"
#include "verify/suggestions.h"
#include "verify/user_lookup.h"
#include "verify/verify_word.h"

namespace spell::verify {
namespace {

// SplitWord counts these two codes. A word holding one of them skips the elision analysis, and a
// verified word made of nothing else ends as kResultWildcards.
constexpr uint8_t kWildcard1 = 1;
constexpr uint8_t kWildcard2 = 2;
// For Dutch, one byte in the text becomes two letters in the word buffer, so later indexes there
// run ahead of those in the text.
constexpr uint8_t kLigature = 0xFD;         // the Dutch ij in the engine code
constexpr uint8_t kCapitalLigature = 0xDD;  // IJ
constexpr uint8_t kCallerEmDash = 0x97;

// Position 0 is the top bit of map[0] and position 33 is 0x40000000 in map[1]. Positions outside 0
// to 63 are dropped, which keeps the write inside the two words.
void SetBit(uint32_t map[2], int position) {
    if (position >= 0 && position < 64) map[position / 32] |= 0x80000000u >> (position % 32);
}

// Copies at most room - 1 bytes and adds a NUL. With room 4, "abcdef" becomes "def" when keep_end
// is set and "abc" otherwise. The text before a word keeps its end and the text after it keeps its
// beginning, so the part next to the word survives.
void CopyCut(char* out, size_t room, const uint8_t* text, int length, bool keep_end) {
    int n = length;
    const int most = static_cast<int>(room) - 1;
    const uint8_t* from = text;
    if (n > most) {
        if (keep_end) from = text + (n - most);
        n = most;
    }
    if (n < 0) n = 0;
    std::memcpy(out, from, static_cast<size_t>(n));
    out[n] = 0;
}

bool OneOf(uint8_t engine, std::initializer_list<uint8_t> engines) {
    for (uint8_t e : engines)
        if (e == engine) return true;
    return false;
}

}  // namespace

// Positions count from first, not from the start of word. A run is consumed whole: "a--b" marks
// dashes 1 and 2 and no hyphen, "a-b" marks hyphen 1, and two dots alone mark nothing.
int MarkSeparators(const uint8_t* word, int first, int past_last, uint32_t hyphens[2],
                   uint32_t slashes[2], uint32_t dashes[2], uint32_t ellipses[2], uint8_t em_dash) {
    for (int i = first; i < past_last;) {
        const uint8_t b = word[i];
        const int at = i - first;
        if (b == '-' && i + 1 < past_last && word[i + 1] == '-') {
            while (i < past_last && word[i] == '-') {
                SetBit(dashes, i - first);
                ++i;
            }
            continue;
        }
        if (b == '.' && i + 2 < past_last && word[i + 1] == '.' && word[i + 2] == '.') {
            while (i < past_last && word[i] == '.') {
                SetBit(ellipses, i - first);
                ++i;
            }
            continue;
        }
        if (b == '-') SetBit(hyphens, at);
        if (b == em_dash) SetBit(dashes, at);
        if (b == '/') SetBit(slashes, at);
        ++i;
    }
    return 0;
}

// start and end are inclusive indexes into text that each stage may move. The flag words are
// zeroed first because the later stages only OR bits into them.
int SplitWord(const Run& r, const uint8_t* text, int n) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    WordPosition& p = r.position();
    const uint32_t* classes = r.classes;
    std::memset(c->word_buffer, 0, sizeof c->word_buffer);
    c->word_flags = 0;
    w.flags = 0;
    c->trailing_period = c->trailing_hyphen = c->leading_hyphen = 0;
    c->trailing_apostrophe = c->leading_apostrophe = 0;
    c->leading_text[0] = 0;
    c->trailing_text[0] = 0;
    w.word_caps = Capitalisation{};

    int start = 0;
    int end = n - 1;
    if (c->strip_punctuation) {
        int marks = 0;
        const int bounds = FindWordBounds(text, n, &start, &end, &marks, classes);
        const bool stripped = start > 0 || end < n - 1;
        // With this result the word is the single byte at start, and what surrounds it goes to the
        // outer texts.
        if (bounds == kResultError) {
            const uint8_t left = text[start];
            if (left != kWildcard1 && left != kWildcard2) {
                p.start = static_cast<int16_t>(start);
                p.end = static_cast<int16_t>(start);
                CopyCut(c->leading_text, sizeof c->leading_text, text, start, true);
                CopyCut(c->trailing_text, sizeof c->trailing_text, text + start + 1, n - start - 1,
                        false);
                if (r.engine == kEnglish && left == 'i' && !(marks & kMarkTrailingPeriod)) {
                    // The letter goes into the buffer so that PrepareWord can still ask the user
                    // dictionaries. PrepareWord also turns this accept into a replacement when
                    // kReplacement is set.
                    c->word_buffer[1] = 'i';
                    c->word_length = 1;
                    const uint8_t capital = 'I';
                    SetReplacement(r, &capital, 1);
                    return kResultAccept;
                }
                // A trailing period, or a text from which nothing was stripped, ends here.
                // Otherwise, and for a wildcard, the range shrinks to the one byte and preparation
                // goes on.
                if ((marks & kMarkTrailingPeriod) || !stripped) return kResultAccept;
            }
            end = start;
        }
        c->trailing_period = (marks & kMarkTrailingPeriod) ? 1 : 0;
        if (marks & kMarkOtherPunctuation) c->result_flags |= rf::kOtherPunctuation;
        c->trailing_hyphen = (marks & kMarkTrailingHyphen) ? 1 : 0;
        // A hyphen wins over an apostrophe on the same side, so at most one of the two flags is
        // set there.
        if (!c->trailing_hyphen) c->trailing_apostrophe = (marks & kMarkTrailingApostrophe) ? 1 : 0;
        c->leading_hyphen = (marks & kMarkLeadingHyphen) ? 1 : 0;
        if (!c->leading_hyphen) c->leading_apostrophe = (marks & kMarkLeadingApostrophe) ? 1 : 0;
    }

    // Apostrophes by language.
    if (c->leading_apostrophe && c->trailing_apostrophe) {
        c->leading_apostrophe = c->trailing_apostrophe = 0;  // a quoted word
    } else if (c->leading_apostrophe) {
        if (!OneOf(r.engine, {kCatalan, kGerman, kDutch, kEnglish})) c->leading_apostrophe = 0;
    } else if (c->trailing_apostrophe && end + 1 < n) {
        if (r.engine == kEnglish || r.engine == kSpanish) {
            c->trailing_apostrophe = 0;
        } else if (OneOf(r.engine, {kFrench, kGerman, kItalian})) {
            // Moving end takes the apostrophe back into the word; the test above has made sure
            // that a byte follows.
            ++end;
        } else {
            // The remaining engines keep the apostrophe only after z or x, or after s when
            // Compounds() holds. The letter is lowered first, so X counts as x.
            uint8_t last = text[end];
            if (classes[last] & kClassUpper) last = static_cast<uint8_t>(last + 32);
            if (last == 'z' || last == 'x' || (last == 's' && r.Compounds()))
                ++end;
            else
                c->trailing_apostrophe = 0;
        }
    }

    // Soft hyphens: those at the ends are not the word's, those inside are taken out and marked.
    const uint8_t soft = c->soft_hyphen_code;
    // A code of 0 switches soft hyphens off. Only one at the front can raise kSoftHyphen, and only
    // when the check is enabled.
    while (soft != 0 && start <= end && text[start] == soft) {
        ++start;
        if (c->soft_hyphen_check) c->result_flags |= rf::kSoftHyphen;
    }
    while (soft != 0 && end >= start && text[end] == soft)
        --end;
    uint8_t written[kMaxWord + 1] = {};
    int written_length = 0;
    bool soft_found = false;
    w.soft_hyphens = CapsMask{};
    for (int i = start; i <= end; ++i) {
        if (soft != 0 && text[i] == soft) {
            soft_found = true;
            // The bit belongs to the character before the soft hyphen: with one between "co" and
            // "op", bit 1 is set. The range never begins with a soft hyphen here, so the index
            // cannot be negative.
            w.soft_hyphens.Set(written_length - 1);
            continue;
        }
        written[written_length++] = text[i];
    }
    p.start = static_cast<int16_t>(start);
    // When nothing is left, end lies below start and the position is held at start.
    p.end = static_cast<int16_t>(end < start ? start : end);
    CopyCut(c->leading_text, sizeof c->leading_text, text, start, true);
    CopyCut(c->trailing_text, sizeof c->trailing_text, text + end + 1, n - end - 1, false);

    // The word in lower case, with its capitalisation.
    uint8_t* out = r.word();
    int length = 0;
    int letters = 0;
    int wildcards = 0;
    int capitals = 0;
    bool accented_capital = false;
    bool too_long = false;
    CapsMask mask;
    for (int i = 0; i < written_length; ++i) {
        const uint8_t b = written[i];
        const uint32_t k = classes[b];
        if (r.engine == kDutch && (b == kLigature || b == kCapitalLigature)) {
            // Both letters must fit before either is written, or half a ligature could end the
            // word.
            if (length + 2 > kMaxWord) {
                too_long = true;
                break;
            }
            if (b == kCapitalLigature) {
                mask.Set(length);
                mask.Set(length + 1);
                capitals += 2;
            }
            out[length++] = 'i';
            out[length++] = 'j';
            letters += 2;
            continue;
        }
        if (length + 1 > kMaxWord) {
            too_long = true;
            break;
        }
        if (b == kWildcard1 || b == kWildcard2) ++wildcards;
        if (k & kClassLetter) ++letters;
        if (b == '\'') w.flags |= work::kApostrophe;
        uint8_t lower = b;
        if (k & kClassUpper) {
            mask.Set(length);
            ++capitals;
            lower = static_cast<uint8_t>(b + 32);
            // For Spanish a diaeresis alone does not make a capital accented, so it does not
            // trigger the rejection below.
            const bool accent = (k & (kClassAcute | kClassGrave | kClassCircumflex)) ||
                                ((k & kClassDiaeresis) && r.engine != kSpanish);
            if ((k & kClassVowel) && accent) accented_capital = true;
        }
        out[length++] = lower;
    }
    if (too_long) {
        // A form over 64 characters is never built: the text is accepted unchecked, as an
        // over-long text is.
        std::memset(c->word_buffer, 0, sizeof c->word_buffer);
        c->word_length = 0;
        return kResultAccept;
    }
    out[length] = 0;
    Capitalisation caps;
    caps.mask = mask;
    // "McDonald" has 8 letters and 2 capitals, so 6 small ones, and is mixed; "NATO" has none and
    // is all capitals. A lone "A" meets two of the tests, and their order makes it an initial
    // capital.
    const int small = letters - capitals;
    // Leading marks are passed over: in "'Tis" the first letter is at index 1, so the capital
    // there counts as initial.
    int first = -1;
    for (int i = 0; i < length && first < 0; ++i)
        if (classes[out[i]] & kClassLetter || mask.Has(i)) first = i;
    if (capitals == 0)
        caps.type = kCapsLower;
    else if (capitals == 1 && first >= 0 && mask.Has(first))
        caps.type = kCapsInitial;
    else if (small == 0)
        caps.type = kCapsAll;
    else
        caps.type = kCapsMixed;
    w.word_caps = caps;

    c->word_length = static_cast<int16_t>(length);
    // Spanish stops before the separator maps and the analysis. French makes the same test at the
    // very end, after its analysis has run.
    if (r.engine == kSpanish && (c->variant_flags & 0x80) && accented_capital) {
        c->result_flags |= rf::kAccentedCapital;
        return kResultNotFound;
    }
    int em_dash = charset::ConvertByte(kCallerEmDash, charset::kToEngine, r.engine);
    MarkSeparators(out, 0, length, c->hyphen_map, c->slash_map, c->dash_map, c->ellipsis_map,
                   static_cast<uint8_t>(em_dash < 0 ? kCallerEmDash : em_dash));

    int result = kResultNotFound;
    if (c->command == kCommandVerify) {
        if (wildcards > 0 && wildcards == length) return kResultWildcards;
        if (r.Elisions() && wildcards == 0) {
            result = AnalyseRomanceWord(r);
            if (result == kResultFlagged) p.lookup_flags |= pos::kFlagged;
            CliticRecord& a = w.clitic;
            // These are read only now because the analysis may have reduced word_caps to the
            // stem's capitals.
            a.stem_caps = w.word_caps.type;
            a.stem_mask = w.word_caps.mask;
            const auto two_letters = [](const char* t) {
                return t[0] != 0 && t[1] != 0 && t[2] == 0;
            };
            // A piece such as L' has a single letter and can be typed as an initial capital even
            // in L'HOMME. Beside a stem in capitals it is raised to match.
            if (a.stem_caps == kCapsAll) {
                if (a.prefix_caps == kCapsInitial && two_letters(a.prefix_text))
                    a.prefix_caps = kCapsAll;
                if (a.suffix_caps == kCapsInitial && two_letters(a.clitic_text))
                    a.suffix_caps = kCapsAll;
            }
        }
    }
    // A text with at most one letter, such as "3" or "B2", needs no lookup, unless it has a
    // wildcard, is an affix entry or was already decided by the analysis.
    if (letters <= 1 && wildcards == 0 && !(c->result_flags & rf::kAffixEntry) &&
        result == kResultNotFound)
        return kResultAccept;
    if (soft_found) c->word_flags |= wf::kSoftHyphens;
    if (r.engine == kFrench && (c->variant_flags & 0x80) && accented_capital) {
        c->result_flags |= rf::kAccentedCapital;
        result = kResultNotFound;
    }
    return result;
}

// *done starts at 1, so each early return is final; it drops to 0 only where the caller has to go
// on with lookups.
int PrepareWord(const Run& r, const uint8_t* text, int length, int* done) {
    SpellContext* c = r.c;
    WorkState& w = r.work();
    WordPosition& p = r.position();
    *done = 1;
    std::memset(c->suggestion_text, 0, 40);
    c->suggestion_count = 0;
    c->second_count = 0;
    w.counts[0] = 0;
    w.counts[1] = 0;
    w.suggestion_used = 0;
    w.suggestion_limit = kSuggestionLimit;
    w.walk.match_count = 0;
    for (dict::Match& m : w.walk.matches)
        m = dict::Match{};
    w.walk.lookup_flags = 0;
    w.soft_hyphens = CapsMask{};
    w.walk.split_mask = CapsMask{};
    w.extra = 0;
    w.ne_removed = false;
    c->slots[kSlotSplitMaskHigh] = 0;
    c->slots[kSlotSplitMaskLow] = 0;
    c->result_words[0] = c->result_words[1] = 0;
    p.lookup_flags = 0;
    std::memset(c->slash_map, 0, sizeof c->slash_map);
    std::memset(c->hyphen_map, 0, sizeof c->hyphen_map);
    std::memset(c->dash_map, 0, sizeof c->dash_map);
    std::memset(c->ellipsis_map, 0, sizeof c->ellipsis_map);

    // Entries cached under other dialect flags must not answer for the present ones, so a change
    // empties the cache.
    if (w.dialect_flags != p.cache_dialect) {
        if (!p.recent_cache.empty()) std::memset(p.recent_cache.data(), 0, p.recent_cache.size());
        p.cache_dialect = w.dialect_flags;
    }
    r.compound() = CompoundState{};
    // An empty text leaves the pieces recorded for the previous word in place.
    if (length > 0) {
        CliticRecord& a = w.clitic;
        a.prefix_caps = a.suffix_caps = a.stem_caps = 0;
        a.stem_mask = CapsMask{};
        a.prefix_text[0] = 0;
        a.clitic_text[0] = 0;
        a.prefix_flags = a.suffix_flags = 0;
        // The texts around the last word (an elided prefix, the Czech "-li") are not this
        // word's.
        a.active = 0;
        c->prefix_text[0] = 0;
        c->suffix_text[0] = 0;
    }
    c->result = kResultNotFound;

    int result = SplitWord(r, text, length);
    if (result == kResultAccept) {
        // Even an accepted text can be an entry of the user dictionaries or be excluded by them,
        // so they are asked first. After that the buffer takes the caller's text again,
        // punctuation included.
        const int found = CheckUserDictionaries(r, r.word(), r.length());
        if (found == kResultFound) return kResultFound;
        if (c->result_flags & rf::kExcluded) return kResultNotFound;
        std::memset(c->word_buffer, 0, sizeof c->word_buffer);
        std::memcpy(r.word(), text, static_cast<size_t>(length));
        c->word_length = static_cast<int16_t>(length);
        CheckRepeatedWord(r);
        return (c->result_flags & rf::kReplacement) ? kResultReplacement : kResultAccept;
    }
    if (c->command == kCommandVerify && result == kResultWildcards) return kResultNotFound;
    // Only the ordinal rule's replacement is final. One from the elision analysis goes back with
    // *done at 0.
    if (result == kResultReplacement && (w.flags & work::kOrdinalRule)) return kResultReplacement;
    *done = 0;
    if (result == kResultNotFound) {
        // Suggestions left by a failed analysis are dropped, so the search that follows starts
        // with an empty list.
        std::memset(c->suggestion_text, 0, sizeof c->suggestion_text);
        w.counts[0] = 0;
        w.suggestion_used = 0;
    }
    std::memset(c->alternative_word, 0, 65);
    return result;
}

void DropFirstChar(char* text, size_t room) {
    // "abc" becomes "bc" with a NUL in the freed place. A text that fills all of room without a
    // NUL ends up terminated.
    const size_t n = strnlen(text, room);
    if (n == 0) return;
    std::memmove(text, text + 1, n - 1);
    text[n - 1] = 0;
}

}  // namespace spell::verify
