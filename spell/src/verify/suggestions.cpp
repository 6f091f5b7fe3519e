/*
 * Packs texts into one buffer, each with its NUL and an offset, and keeps the count and the bytes
 * used beside them. The context's list gets its limits and counters from the work state. A
 * replacement uses the same list: it is emptied, given one text and marked by two flags, so
 * earlier suggestions are lost.
 */
#include "verify/suggestions.h"

#include <cstring>

namespace spell::verify {

int AddSuggestion(const uint8_t* text, int length, int16_t* count, uint16_t* used, int limit,
                  int capacity, char* area, int16_t* offsets) {
    if (length < 0) length = 0;
    length = static_cast<int>(strnlen(reinterpret_cast<const char*>(text), length));
    if (limit > kSuggestionLimit) limit = kSuggestionLimit;
    // The bound leaves a byte for the NUL: with capacity 40 and 30 used, 9 bytes fit and 10 do
    // not. A full list answers kResultError even for a text it already holds, as duplicates are
    // sought afterwards.
    if (*count < 0 || *count >= limit || *used + length >= capacity) return kResultError;
    for (int i = 0; i < *count; ++i) {
        const int at = offsets[i];
        if (at < 0 || at >= capacity) continue;
        const char* listed = area + at;
        if (static_cast<int>(strnlen(listed, capacity - at)) == length &&
            std::memcmp(listed, text, length) == 0)
            return kResultNotFound;
    }
    offsets[*count] = static_cast<int16_t>(*used);
    std::memcpy(area + *used, text, length);
    area[*used + length] = 0;
    *used = static_cast<uint16_t>(*used + length + 1);
    ++*count;
    return kResultFound;
}

int AddSuggestion(const Run& r, const uint8_t* text, int length) {
    WorkState& w = r.work();
    return AddSuggestion(text, length, &w.counts[0], &w.suggestion_used, w.suggestion_limit,
                         w.suggestion_capacity, r.c->suggestion_text, r.c->suggestion_offsets);
}

void ClearSuggestions(const Run& r) {
    WorkState& w = r.work();
    w.counts[0] = 0;
    w.suggestion_used = 0;
    r.c->suggestion_count = 0;
    // With the count at 0 no text is reachable, so bytes past these 40 may keep old content.
    std::memset(r.c->suggestion_text, 0, 40);
    std::memset(r.c->suggestion_offsets, 0, sizeof r.c->suggestion_offsets);
}

bool SetReplacement(const Run& r, const uint8_t* text, int length) {
    uint8_t copy[kMaxWord + 1];
    if (length > kMaxWord) return false;
    std::memcpy(copy, text, length);  // text may lie in the list itself
    ClearSuggestions(r);
    // The list is empty here, so no duplicate can be met; the flags are set only once the text is
    // in.
    if (AddSuggestion(r, copy, length) != kResultFound) return false;
    r.c->result_flags |= rf::kReplacement;
    r.position().lookup_flags |= pos::kBuilding;
    return true;
}

uint8_t* FirstSuggestion(const Run& r, int* length) {
    if (r.work().counts[0] <= 0) return nullptr;
    const int at = r.c->suggestion_offsets[0];
    const int capacity = static_cast<int>(sizeof r.c->suggestion_text);
    if (at < 0 || at >= capacity) return nullptr;
    char* text = r.c->suggestion_text + at;
    *length = static_cast<int>(strnlen(text, capacity - at));
    return reinterpret_cast<uint8_t*>(text);
}

}  // namespace spell::verify
