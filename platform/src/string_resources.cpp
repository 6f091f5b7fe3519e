/*
 * Finds a text by its id in a table and copies it, cut to fit, into the caller's buffer.
 */
#include "platform/string_resources.h"

#include <cstring>

namespace plat {

int32_t LoadString(std::span<const StringResource> table, uint32_t id, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    for (const StringResource& entry : table) {
        if (entry.id != id || entry.text == nullptr) continue;
        size_t length = std::strlen(entry.text);
        // One byte stays free for the NUL: size 4 turns hello into hel and returns 3.
        if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
        std::memcpy(buffer, entry.text, length);
        buffer[length] = '\0';
        return static_cast<int32_t>(length);
    }
    return 0;
}

}  // namespace plat
