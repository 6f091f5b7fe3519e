// The further suggestion rounds: single edits of the word that a user dictionary holds.
#include <algorithm>
#include <cstring>

#include "engine/handles.h"
#include "engine/process_state.h"
#include "exports/user_dictionaries.h"
#include "suggest/rounds.h"
#include "userdict/user_dict.h"
#include "verify/capitalisation.h"
#include "verify/romance.h"
#include "verify/suggestions.h"

namespace spell::suggest {
namespace {

// RunRound picks the kind of edit by these numbers and SuggestNextRound counts through them, so
// they must stay consecutive.
constexpr int kTranspositions = 104;
constexpr int kDeletions = 105;
constexpr int kInsertions = 106;
constexpr int kSubstitutions = 107;

// a to z, sharp s, 0xE0 to 0xFF, apostrophe, hyphen and full stop.
int Alphabet(uint8_t out[64]) {
    // This yields 26 + 1 + 32 + 3 = 62 bytes, so a 64-byte buffer is enough; a longer alphabet
    // needs larger arrays here and in RunRound.
    int n = 0;
    for (int b = 'a'; b <= 'z'; ++b)
        out[n++] = static_cast<uint8_t>(b);
    out[n++] = 0xDF;
    for (int b = 0xE0; b <= 0xFF; ++b)
        out[n++] = static_cast<uint8_t>(b);
    out[n++] = '\'';
    out[n++] = '-';
    out[n++] = '.';
    return n;
}

// Adds the candidate when a user dictionary holds it: true when it was confirmed.
bool Confirm(const verify::Run& r, UserDictionaries* block, const uint8_t* text, int length) {
    if (length <= 0 || length > kMaxWord) return false;
    bool confirmed = false;
    // Both dictionaries are asked, even when the first has already confirmed the candidate.
    for (int d = 0; d < 2; ++d) {
        user::UserDictState* state = block->dicts[d];
        if (state == nullptr || state->open == 0 || state->table == nullptr ||
            state->entry_count == 0)
            continue;
        int16_t found = -1;
        int16_t free_slot = -1;
        // The lookup fills the state's own match list, which the loop below must read before
        // another lookup overwrites it.
        if (user::UserDictLookup(state, text, length, r.c->engine_code, &found, &free_slot) != 0)
            continue;
        const int matches = std::min<int>(state->match_count, user::kMaxMatches);
        const CliticRecord& a = r.work().clitic;
        // The affix texts may fill their arrays without a NUL, hence the bounded length. Without
        // an active record both lengths are 0 and the copies below add nothing.
        const int prefix =
            a.active != 0 ? static_cast<int>(strnlen(a.prefix_text, sizeof a.prefix_text)) : 0;
        const int suffix =
            a.active != 0 ? static_cast<int>(strnlen(a.clitic_text, sizeof a.clitic_text)) : 0;
        for (int i = 0; i < matches; ++i) {
            const user::UserMatch& m = state->matches[i];
            if (m.excluded) continue;
            // A user's word takes any prefix and suffix the letter rules allow.
            if (a.active != 0 && verify::CheckStemAccepts(r, text, length, 0xFFFF) != kResultFound)
                break;
            // Neither this length test nor the stem test above depends on the entry, so a failure
            // ends the work on this dictionary instead of moving on to its next match.
            if (prefix + length + suffix > kMaxWord) break;
            uint8_t copy[kMaxWord + 1];
            std::memcpy(copy, a.prefix_text, static_cast<size_t>(prefix));
            std::memcpy(copy + prefix, text, static_cast<size_t>(length));
            // Only the stem takes capitals, from the entry's capitalisation and that of the typed
            // word; prefix and suffix are copied as they stand.
            verify::ApplyCapitalisation(copy + prefix, length, m.caps.type, m.caps.mask,
                                        r.work().word_caps.type, r.classes);
            std::memcpy(copy + prefix + length, a.clitic_text, static_cast<size_t>(suffix));
            const int n = prefix + length + suffix;
            copy[n] = 0;
            verify::AddSuggestion(r, copy, n);
            confirmed = true;
        }
    }
    return confirmed;
}

// Builds each variant of the word for one kind of edit in c and hands it to Confirm; the result
// counts confirmed variants, not suggestions. One variant can arise twice: deleting either o of
// "book" gives "bok".
int RunRound(const verify::Run& r, UserDictionaries* block, int round, const uint8_t* word,
             int length) {
    uint8_t alphabet[64];
    const int letters = Alphabet(alphabet);
    uint8_t c[kMaxWord + 2];
    int confirmed = 0;
    switch (round) {
        case kTranspositions:
            for (int i = 0; i + 1 < length; ++i) {
                // Swapping equal letters would only give the word itself again.
                if (word[i] == word[i + 1]) continue;
                std::memcpy(c, word, static_cast<size_t>(length));
                std::swap(c[i], c[i + 1]);
                confirmed += Confirm(r, block, c, length);
            }
            break;
        case kDeletions:
            for (int i = 0; i < length; ++i) {
                std::memcpy(c, word, static_cast<size_t>(i));
                std::memcpy(c + i, word + i + 1, static_cast<size_t>(length - i - 1));
                confirmed += Confirm(r, block, c, length - 1);
            }
            break;
        case kInsertions:
            // The variants are one letter longer than the word, so a word of the greatest length
            // has none.
            if (length >= kMaxWord) break;
            // Positions run from behind the last letter to before the first. A word of 5 letters
            // makes 6 * 62 = 372 lookups.
            for (int i = length; i >= 0; --i)
                for (int a = 0; a < letters; ++a) {
                    std::memcpy(c, word, static_cast<size_t>(i));
                    c[i] = alphabet[a];
                    std::memcpy(c + i + 1, word + i, static_cast<size_t>(length - i));
                    confirmed += Confirm(r, block, c, length + 1);
                }
            break;
        case kSubstitutions:
            for (int i = 0; i < length; ++i)
                for (int a = 0; a < letters; ++a) {
                    if (alphabet[a] == word[i]) continue;
                    std::memcpy(c, word, static_cast<size_t>(length));
                    c[i] = alphabet[a];
                    confirmed += Confirm(r, block, c, length);
                }
            break;
        default:
            break;
    }
    return confirmed;
}

}  // namespace

int SuggestNextRound(const verify::Run& r) {
    if (Process().options & kOptionNoUserDictionaries) return kResultNotFound;
    auto* block = HandleGetAs<UserDictionaries>(r.c->slots[kSlotUserDictionaries],
                                                BlockKind::UserDictionaries);
    const int length = r.length();
    // The first dictionary must be present, the second is optional. Words of one letter get no
    // further rounds.
    if (block == nullptr || block->dicts[0] == nullptr || length < 2 || length > kMaxWord)
        return kResultNotFound;
    uint8_t word[kMaxWord + 1];
    std::memcpy(word, r.word(), static_cast<size_t>(length));
    word[length] = 0;
    // French: a capital vowel may have lost its circumflex or acute accent.
    uint8_t second[kMaxWord + 1];
    bool has_second = false;
    const uint8_t type = r.work().word_caps.type;
    if (r.engine == verify::kFrench && type >= kCapsInitial && type <= kCapsMixed) {
        static constexpr uint8_t kPlain[] = {'a', 'e', 'i', 'o'};
        static constexpr uint8_t kAccented[] = {0xE2, 0xE9, 0xEE, 0xF4};
        // The accented form goes through the same rounds as a second word. For "ecoel", typed with
        // a capital, the variant starting with 0xE9 reaches "école" by swapping its last two
        // letters, which a single edit of the plain form cannot do.
        for (int i = 0; i < 4; ++i)
            if (word[0] == kPlain[i]) {
                std::memcpy(second, word, static_cast<size_t>(length) + 1);
                second[0] = kAccented[i];
                has_second = true;
            }
    }
    int confirmed = 0;
    int round = r.work().command;
    // A command below 104 starts at the first round; a higher one resumes at that round.
    if (round < kTranspositions) round = kTranspositions;
    for (; round <= kSubstitutions; ++round) {
        confirmed += RunRound(r, block, round, word, length);
        if (has_second) confirmed += RunRound(r, block, round, second, length);
    }
    // The command is left at 108, so another call without resetting it runs no round and reports
    // nothing found.
    r.work().command = kSubstitutions + 1;
    return confirmed > 0 ? kResultFound : kResultNotFound;
}

}  // namespace spell::suggest
