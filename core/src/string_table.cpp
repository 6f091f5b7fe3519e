/*
 * Finds texts by number in the sorted table and copies them into buffers supplied by the caller.
 * StringText does the search and returns null for an unknown id; CoreLoadString and CoreErrorText
 * each decide what to give in that case. CoreErrorTextShow builds on CoreErrorText and also tells
 * whether the status still has to be shown.
 */
#include "string_table.h"

#include <algorithm>
#include <cstdio>

#include "text_util.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {

// The binary search works only while kStrings is in ascending order of id; an entry out of place
// could hide itself or others. The returned text belongs to the table and must not be freed.
const char* StringText(uint16_t id) {
    const StringEntry* end = kStrings + kStringCount;
    const StringEntry* it = std::lower_bound(
        kStrings, end, id, [](const StringEntry& e, uint16_t v) { return e.id < v; });
    // lower_bound gives the first entry whose id is not below the one sought, so a gap must be
    // caught by comparing. Id 3 lands on entry 4 and gives null. An id above the last entry gives
    // end, which must be tested before it is read.
    return (it != end && it->id == id) ? it->text : nullptr;
}

}  // namespace vlcore

using namespace vlcore;

// The module is ignored, since there is a single table. An unknown id is treated as an empty text,
// so the result alone does not tell a missing id from an empty one. A null or zero-sized buffer
// gives 0 and is not touched.
VLCORE_API uint16_t CoreLoadString(const void* module, uint16_t id, char* buffer, uint16_t size) {
    (void)module;
    const char* text = StringText(id);
    if (buffer == nullptr || size == 0) return 0;
    return static_cast<uint16_t>(CopyCut(buffer, size, text == nullptr ? "" : text));
}

// Unlike CoreLoadString, this gives a readable text for a code without an entry: code 3 becomes
// "Core status 3". Code 0 has no entry either and becomes "Core status 0". Texts may be cut to fit
// size.
VLCORE_API uint16_t CoreErrorText(CoreStatus status, char* buffer, uint16_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const uint16_t code = CORE_STATUS_CODE(status);
    const char* text = StringText(code);
    if (text != nullptr) return static_cast<uint16_t>(CopyCut(buffer, size, text));
    // The longest fallback, "Core status 65535", takes 17 characters and a zero byte, so it fits.
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "Core status %u", code);
    return static_cast<uint16_t>(CopyCut(buffer, size, fallback));
}

// Returns 1 only when the code is nonzero and the status does not carry CORE_STATUS_SHOWN, which
// keeps an error from being shown twice. The buffer is filled in either case, even for code 0, so
// callers must go by the result and not by whether there is text.
VLCORE_API int CoreErrorTextShow(CoreStatus status, char* buffer, uint16_t size) {
    CoreErrorText(status, buffer, size);
    return (status & CORE_STATUS_SHOWN) == 0 && CORE_STATUS_CODE(status) != 0;
}
