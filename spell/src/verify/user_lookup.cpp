/*
 * Looks a word up in the context's two user dictionaries and weighs the matching entries by
 * capitalisation. An entry written the same way settles the answer at once. The others are
 * gathered per dictionary, where replacements from excluding entries come before the best accepted
 * capitalisation. For the word being verified, the answer is then turned into context flags and a
 * match list of one entry.
 */
#include "verify/user_lookup.h"

#include <cstring>

#include "engine/handles.h"
#include "engine/process_state.h"
#include "exports/user_dictionaries.h"
#include "verify/capitalisation.h"
#include "verify/suggestions.h"

namespace spell::verify {

int SearchUserDictionaries(const Run& r, const uint8_t* word, int length, uint8_t type,
                           const CapsMask& mask, uint8_t* type_out, CapsMask* mask_out) {
    if (Process().options & kOptionNoUserDictionaries) return kResultNotFound;
    auto* block = HandleGetAs<UserDictionaries>(r.c->slots[kSlotUserDictionaries],
                                                BlockKind::UserDictionaries);
    if (block == nullptr || length <= 0 || length > kMaxWord) return kResultNotFound;
    const bool verify = r.c->command == kCommandVerify;
    uint8_t text[kMaxWord + 1];
    std::memcpy(text, word, static_cast<size_t>(length));
    text[length] = 0;
    Capitalisation written{type, mask};
    // For a verify command the written capitals are put back on the folded text and the
    // capitalisation is measured again from those bytes, so it is this result, not the caller's
    // type and mask, that entries must equal below.
    if (verify) {
        FoldLower(text, length, text, r.classes);
        ApplyCapitalisation(text, length, type, mask, type, r.classes);
        written = CapitalisationOf(text, length, r.classes);
    }
    int overall = kResultNotFound;
    for (int d = 0; d < 2; ++d) {
        user::UserDictState* state = block->dicts[d];
        if (state == nullptr || state->open == 0 || state->table == nullptr) continue;
        int16_t found_slot;
        int16_t free_slot;
        if (user::UserDictLookup(state, text, length, r.c->engine_code, &found_slot, &free_slot) !=
            0)
            continue;
        const uint8_t* area = state->table->text;
        auto replacement_of = [&](const user::UserMatch& m, const uint8_t** at) {
            if (m.replacement < 0 || m.replacement + m.replacement_length > state->table->used_text)
                return 0;
            *at = area + m.replacement;
            return static_cast<int>(m.replacement_length);
        };
        int excluded = 0;
        bool offered = false;
        bool answered = false;
        Capitalisation best;
        const int matches =
            state->match_count < user::kMaxMatches ? state->match_count : user::kMaxMatches;
        for (int i = 0; i < matches; ++i) {
            const user::UserMatch& m = state->matches[i];
            const uint8_t* replacement = nullptr;
            const int replacement_length = replacement_of(m, &replacement);
            // The replacement is tested before the exclusion, so an excluding entry that also has
            // a replacement answers kResultReplacement during verification, not -1. Any exact
            // match also skips the remaining dictionary.
            if (m.caps == written) {
                if (verify && replacement_length > 0) {
                    SetReplacement(r, replacement, replacement_length);
                    return kResultReplacement;
                }
                if (m.excluded) return -1;
                *type_out = m.caps.type;
                *mask_out = m.caps.mask;
                return kResultFound;
            }
            if (m.excluded) {
                ++excluded;
                if (!verify || replacement_length == 0) continue;
                AddSuggestion(r, replacement, replacement_length);
                offered = true;
            }
            // The highest type value wins, and among equal types the later match.
            if (!answered || m.caps.type >= best.type) {
                best = m.caps;
                answered = true;
            }
        }
        if (offered) {
            r.c->result_flags |= rf::kReplacement;
            r.position().lookup_flags |= pos::kBuilding;
            return kResultReplacement;
        }
        // Entries that exclude only other capitalisations do not give -1; the search just moves
        // on. A dictionary without matches leaves here too, as both counts are 0.
        if (excluded == matches || !answered) continue;
        *type_out = best.type;
        *mask_out = best.mask;
        // Except for a lower-case German entry, an inexact hit is provisional: the second
        // dictionary may still exclude the word or replace it, and a hit of its own overwrites the
        // type and mask.
        if (r.engine == kGerman && best.type == kCapsLower) return kResultFound;
        overall = kResultFound;
    }
    return overall;
}

int CheckUserDictionaries(const Run& r, const uint8_t* word, int length) {
    uint8_t type = kCapsLower;
    CapsMask mask;
    const Capitalisation& written = r.work().word_caps;
    const int result =
        SearchUserDictionaries(r, word, length, written.type, written.mask, &type, &mask);
    if (result == kResultReplacement) {
        r.c->word_flags |= wf::kUserReplacement;
        return kResultReplacement;
    }
    if (result == kResultFound) {
        r.c->word_flags |= wf::kFromUser;
        dict::WalkState& ws = r.walk();
        // The single match carries only the capitalisation, and the clearing drops what an earlier
        // walk left. A zero in extra means no ё position to LookupRussianYo.
        ws.matches[0] = dict::Match{};
        ws.matches[0].caps = Capitalisation{type, mask};
        ws.match_count = 1;
        ws.lookup_flags = 0;
        r.work().extra = 0;
        return kResultFound;
    }
    if (result == -1) r.c->result_flags |= rf::kExcluded;
    return kResultNotFound;
}

}  // namespace spell::verify
