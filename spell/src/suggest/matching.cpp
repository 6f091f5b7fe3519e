/*
 * Decides whether a key or a whole candidate is close enough to a word, and rates how close two
 * texts are. KeyMatches and CandidateMatches check lengths, then start a Search that skips equal
 * letters, tries edits where the texts part and passes the reduced budgets on; the first path to
 * succeed ends it. Both tests share TryPairs, which trades a letter group of the word for its
 * partner. ShortWordMatches works without budgets, and Score gives lower numbers to texts that are
 * more alike.
 */
#include "suggest/matching.h"

#include <cstdlib>
#include <cstring>

#include "charset/classes.h"

namespace spell::suggest {

// A pair takes eight bytes, four for each side, and a blank or 0 ends a shorter group. With no
// table or a pair out of range the result is 0 and *text stays unset, so test the length before
// reading it.
int PairView::Group(int pair, int side, const uint8_t** text) const {
    if (table == nullptr || pair < 0 || pair >= count) return 0;
    const uint8_t* g = table + 8 * pair + 4 * side;
    int n = 0;
    while (n < 4 && g[n] != ' ' && g[n] != 0)
        ++n;
    *text = g;
    return n;
}

namespace {

// One search for a match between a key or candidate (a) and the word (w), by recursion over
// the positions where they differ. Positions are absolute so that the word's pair matches
// (counted from its end) can be placed.
struct Search {
    const uint8_t* a;
    int al;
    const uint8_t* w;
    int wl;
    const PairView& pairs;
    const uint32_t* classes;
    bool key;        // the key test; else the candidate test
    bool shortcuts;  // exchanges are free (candidate test)
    int longest;     // key test: length of the last decoded candidate
    // Counts the calls over all branches of one search. Past the limit every further call fails,
    // so a search that grows too large ends as a miss.
    int steps = 0;

    bool Vowel(uint8_t b) const { return (classes[b] & kClassVowel) != 0; }

    // The pair matches of the word at position j whose second group lies in a at k.
    template <class Next>
    bool TryPairs(int ai, int wi, int common, Next next) {
        for (int m = 0; m < pairs.match_count; ++m) {
            const int j = wl - pairs.matches[m].from_end;
            // The group must start within the equal stretch or right at the difference: up to
            // there both texts run in step, which is what makes k the matching position in a.
            if (j < wi || j > wi + common) continue;
            const uint8_t* first;
            const uint8_t* second;
            const int fl = pairs.Group(pairs.matches[m].pair, 0, &first);
            const int sl = pairs.Group(pairs.matches[m].pair, 1, &second);
            // A first group of length 0 may mean an invalid pair, whose second pointer is unset,
            // so this comes before the comparison.
            if (fl == 0 || j + fl > wl) continue;
            const int k = ai + (j - wi);
            int compare = sl;
            // A key may end in the middle of the second group, so only the part inside it is
            // compared: with al = 4 and k = 3, one letter. Key then resumes at the key's end and
            // succeeds.
            if (key && compare > al - k) compare = al - k;
            if (compare < 0 || k + compare > al) continue;
            if (!key && compare < sl) continue;
            if (std::memcmp(a + k, second, static_cast<size_t>(compare)) != 0) continue;
            if (next(k + compare, j + fl)) return true;
        }
        return false;
    }

    // Tests the key as a beginning of the word: t, v, o and p are what is left of the total,
    // vowel, other and pair budgets. Using up the key is success, whatever remains of the word.
    bool Key(int ai, int wi, int t, int v, int o, int p) {
        if (++steps > kStepLimit) return false;
        int i = 0;
        while (ai + i < al && wi + i < wl && a[ai + i] == w[wi + i] && a[ai + i] != ' ')
            ++i;
        const int ki = ai + i;
        const int xi = wi + i;
        if (ki >= al) return true;
        // A blank means that the dictionary word ends here, so the typed word must end here too.
        if (a[ki] == ' ') return xi >= wl;
        // Exchanges, free.
        if (ki + 1 < al && xi + 1 < wl && a[ki] == w[xi + 1] && a[ki + 1] == w[xi] &&
            a[ki] != a[ki + 1] && Key(ki + 2, xi + 2, t, v, o, p))
            return true;
        // Two letters exchanged around an equal middle one, as in "abc" against "cba".
        if (ki + 2 < al && xi + 2 < wl && a[ki] == w[xi + 2] && a[ki + 2] == w[xi] &&
            a[ki + 1] == w[xi + 1] && Key(ki + 3, xi + 3, t, v, o, p))
            return true;
        if (t <= 0) return false;
        if (xi < wl) {
            // A vowel edit takes one from t and v and sets o to 0, so only vowel edits can follow
            // it. Any other edit sets t to 0 and is the last one paid for; free exchanges may
            // still follow.
            if (Vowel(a[ki]) && Vowel(w[xi]) && v > 0) {
                if (Key(ki + 1, xi + 1, t - 1, v - 1, 0, p)) return true;
            } else if (o > 0) {
                if (Key(ki + 1, xi + 1, 0, v, o - 1, p)) return true;
            }
        }
        // A letter more in the key.
        if (ki > 0 && a[ki] == a[ki - 1] && (al < longest || i > 0 || ai > 0)) {
            // Skipping a doubled letter takes nothing from t: key "allo" fits "alo" by passing
            // over the second l. It still needs t above 0 to get this far, and it clears o.
            if (Key(ki + 1, xi, t, v, 0, p)) return true;
        } else if (Vowel(a[ki]) && v > 0) {
            if (Key(ki + 1, xi, t - 1, v - 1, 0, p)) return true;
        } else if (o > 0) {
            if (Key(ki + 1, xi, 0, v, o - 1, p)) return true;
        }
        // A letter more in the word.
        if (xi < wl) {
            // A doubled letter in the word is skipped without loss to t; it lowers v if anything
            // is left there, but v = 0 does not prevent it.
            const bool repeats = xi > 0 && w[xi] == w[xi - 1];
            if (!repeats) {
                if (Vowel(w[xi]) && v > 0) {
                    if (Key(ki, xi + 1, t - 1, v - 1, 0, p)) return true;
                } else if (o > 0) {
                    if (Key(ki, xi + 1, 0, v, o - 1, p)) return true;
                }
            } else if (Key(ki, xi + 1, t, v > 0 ? v - 1 : 0, 0, p)) {
                return true;
            }
        }
        // Restarts from ai and wi, not from the difference, because a group may begin among the
        // letters already found equal.
        if (p > 0)
            return TryPairs(ai, wi, i,
                            [&](int ka, int kw) { return Key(ka, kw, t - 1, v, 0, p - 1); });
        return false;
    }

    // Tests whole texts, so both must end together. Unlike in Key, an edit takes just one from t
    // and leaves the other budgets usable; d is the length difference still allowed.
    bool Candidate(int ai, int wi, int t, int v, int o, int p, int d) {
        if (++steps > kStepLimit) return false;
        // Each skipped letter changes the difference by one and costs one of d, so a larger gap
        // could be closed only by a pair; such paths are given up here.
        if (std::abs((al - ai) - (wl - wi)) > d) return false;
        int i = 0;
        while (ai + i < al && wi + i < wl && a[ai + i] == w[wi + i])
            ++i;
        const int ci = ai + i;
        const int xi = wi + i;
        if (ci >= al && xi >= wl) return true;
        if (shortcuts && ci + 1 < al && xi + 1 < wl && a[ci] == w[xi + 1] && a[ci + 1] == w[xi] &&
            Candidate(ci + 2, xi + 2, t, v, o, p, d))
            return true;
        if (shortcuts && ci + 2 < al && xi + 2 < wl && a[ci] == w[xi + 2] && a[ci + 2] == w[xi] &&
            a[ci + 1] == w[xi + 1] && Candidate(ci + 3, xi + 3, t, v, o, p, d))
            return true;
        const bool candidate_repeats = ci < al && ci > 0 && a[ci] == a[ci - 1];
        const bool word_repeats = xi < wl && xi > 0 && w[xi] == w[xi - 1];
        // Doubled letters cost only d, so they are tried even with t = 0: "hello" matches "helo"
        // with d = 1.
        if (d > 0 && candidate_repeats && Candidate(ci + 1, xi, t, v, o, p, d - 1)) return true;
        if (d > 0 && word_repeats && Candidate(ci, xi + 1, t, v, o, p, d - 1)) return true;
        if (t <= 0) return false;
        if (ci < al && xi < wl) {
            if (Vowel(a[ci]) && Vowel(w[xi]) && v > 0) {
                if (Candidate(ci + 1, xi + 1, t - 1, v - 1, o, p, d)) return true;
            } else if (o > 0) {
                if (Candidate(ci + 1, xi + 1, t - 1, v, o - 1, p, d)) return true;
            }
        }
        // Repeats are left out here because the same move was already tried above at a lower cost.
        // A vowel may also be charged to o when the vowel budget is empty or its path fails.
        if (ci < al && d > 0 && !candidate_repeats) {
            if (Vowel(a[ci]) && v > 0 && Candidate(ci + 1, xi, t - 1, v - 1, o, p, d - 1))
                return true;
            if (o > 0 && Candidate(ci + 1, xi, t - 1, v, o - 1, p, d - 1)) return true;
        }
        if (xi < wl && d > 0 && !word_repeats) {
            if (Vowel(w[xi]) && v > 0 && Candidate(ci, xi + 1, t - 1, v - 1, o, p, d - 1))
                return true;
            if (o > 0 && Candidate(ci, xi + 1, t - 1, v, o - 1, p, d - 1)) return true;
        }
        if (p > 0)
            return TryPairs(ai, wi, i, [&](int ca, int cw) {
                return Candidate(ca, cw, t - 1, v, o, p - 1, d);
            });
        return false;
    }
};

}  // namespace

int KeyMatches(const uint8_t* key, int key_length, const uint8_t* word, int word_length,
               const Budgets& b, const PairView& pairs, const uint32_t* classes, int longest) {
    // An empty key rules nothing out, while an empty candidate is refused in CandidateMatches.
    if (key_length <= 0) return kKeyFits;
    if (key_length > 4 || word_length < 0 || word_length > 64) return kKeyMisses;
    Search s{key, key_length, word, word_length, pairs, classes, true, true, longest};
    return s.Key(0, 0, b.total, b.vowel, b.other, b.pairs) ? kKeyFits : kKeyMisses;
}

bool CandidateMatches(const uint8_t* candidate, int candidate_length, const uint8_t* word,
                      int word_length, const Budgets& b, const PairView& pairs,
                      const uint32_t* classes, bool no_shortcuts) {
    if (candidate_length <= 0 || candidate_length > 64 || word_length <= 0 || word_length > 64)
        return false;
    if (std::abs(candidate_length - word_length) > b.length) return false;
    Search s{candidate, candidate_length, word, word_length, pairs, classes,
             false,     !no_shortcuts,    0};
    return s.Candidate(0, 0, b.total, b.vowel, b.other, b.pairs, b.length);
}

// Accepts one pair replacement, one extra letter in the word, or texts equal apart from full
// stops, with no other difference beside it.
bool ShortWordMatches(const uint8_t* candidate, int candidate_length, const uint8_t* word,
                      int word_length, const PairView& pairs) {
    if (candidate_length <= 0 || word_length <= 0) return false;
    int common = 0;
    while (common < candidate_length && common < word_length && candidate[common] == word[common])
        ++common;
    for (int m = 0; m < pairs.match_count; ++m) {
        const int j = word_length - pairs.matches[m].from_end;
        if (j < 0 || j > common) continue;
        const uint8_t* first;
        const uint8_t* second;
        const int fl = pairs.Group(pairs.matches[m].pair, 0, &first);
        const int sl = pairs.Group(pairs.matches[m].pair, 1, &second);
        if (fl == 0 || j + fl > word_length || j + sl > candidate_length) continue;
        if (std::memcmp(candidate + j, second, static_cast<size_t>(sl)) != 0) continue;
        // What follows the groups must be identical. For "foto" and "photo" with the pair "ph",
        // "f" at j = 0, rest is 5 - 0 - 2 = 3 and "oto" equals "oto".
        const int rest = word_length - j - fl;
        if (candidate_length - j - sl == rest &&
            std::memcmp(candidate + j + sl, word + j + fl, static_cast<size_t>(rest)) == 0)
            return true;
    }
    // Drops the word's letter at the first difference: "cart" gives "cat" with common = 2. The
    // reverse, a longer candidate, is not accepted here.
    if (word_length == candidate_length + 1 &&
        std::memcmp(candidate, word, static_cast<size_t>(common)) == 0 &&
        std::memcmp(candidate + common, word + common + 1,
                    static_cast<size_t>(candidate_length - common)) == 0)
        return true;
    int i = 0;
    int k = 0;
    for (;;) {
        while (i < candidate_length && candidate[i] == '.')
            ++i;
        while (k < word_length && word[k] == '.')
            ++k;
        if (i >= candidate_length || k >= word_length) break;
        if (candidate[i] != word[k]) return false;
        ++i;
        ++k;
    }
    // Trailing stops were skipped before the loop ended, so anything left over is a real letter
    // and a mismatch.
    return i >= candidate_length && k >= word_length;
}

// Bytes outside the listed codes come back unchanged, among them 0xE3, 0xE5, 0xF5 and everything
// below 0xE0.
uint8_t Unaccented(uint8_t b) {
    switch (b) {
        case 0xE0:
        case 0xE1:
        case 0xE2:
        case 0xE4:
            return 'a';
        case 0xF2:
        case 0xF3:
        case 0xF4:
        case 0xF6:
            return 'o';
        default:
            break;
    }
    if (b >= 0xE8 && b <= 0xEB) return 'e';
    if (b >= 0xEC && b <= 0xEF) return 'i';
    if (b >= 0xF9 && b <= 0xFC) return 'u';
    return b;
}

namespace {

// Letter counts of a text, capitals folded, a run of equal letters counted once.
void CountLetters(const uint8_t* text, int length, const uint32_t* classes, int counts[256]) {
    for (int i = 0; i < length; ++i) {
        // Counts a run at its last letter. Bytes are compared before folding, so "Aa" counts as
        // two.
        if (i + 1 < length && text[i + 1] == text[i]) continue;
        uint8_t b = text[i];
        if ((classes[b] & kClassUpper) && b <= 0xFF - 32) b = static_cast<uint8_t>(b + 32);
        ++counts[b];
    }
}

}  // namespace

int Score(const uint8_t* reference, int reference_length, const uint8_t* candidate,
          int candidate_length, const uint32_t* classes) {
    int rc[256] = {};
    int cc[256] = {};
    CountLetters(reference, reference_length, classes, rc);
    CountLetters(candidate, candidate_length, classes, cc);
    int sum = 0;
    for (int b = 0; b < 256; ++b)
        sum += std::abs(rc[b] - cc[b]) * ((classes[b] & kClassVowel) ? 2 : 3);
    int longest = 0;
    for (int i = 0; i < reference_length; ++i)
        for (int j = 0; j < candidate_length; ++j) {
            int n = 0;
            while (i + n < reference_length && j + n < candidate_length &&
                   reference[i + n] == candidate[j + n])
                ++n;
            if (n > longest) longest = n;
        }
    // For "helo" and "hello" the counts agree, the lengths differ by 1 and the longest common run
    // is "hel": 2 * (0 + 2) - 3 = 1. Identical texts score minus their length if no letter class
    // interferes, so negative results are normal.
    int score = 2 * (sum + 2 * std::abs(reference_length - candidate_length)) - longest;
    if (reference_length > 0 && candidate_length > 0 &&
        reference[reference_length - 1] != candidate[candidate_length - 1])
        score += 16;
    return score;
}

}  // namespace spell::suggest
