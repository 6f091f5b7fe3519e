// Cutting texts of outside origin (console lines, queued paths) on a whole UTF-8 character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skdr {

// The length, at most n, of the first n bytes of text without a character that the cut at n
// splits: a last character whose lead byte asks for more bytes than n leaves is dropped.
// Bytes that are not UTF-8 are kept as they stand.
inline size_t WholeCharacters(const char* text, size_t n) {
    if (n == 0) return 0;
    size_t start = n;
    int back = 0;
    while (start > 0 && back < 4 && (static_cast<uint8_t>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    if (start == 0) return n;
    const auto lead = static_cast<uint8_t>(text[start - 1]);
    const size_t need = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
    if (need == 0) return n;
    return n - (start - 1) < need ? start - 1 : n;
}

// Copies a message of length bytes into a text of at most size - 1 bytes and a NUL, cut on a
// whole character when it is longer; the text ends at an embedded NUL. Returns the length.
inline size_t MessageText(const void* message, size_t length, char* text, size_t size) {
    const auto* b = static_cast<const char*>(message);
    const size_t limit = length < size - 1 ? length : size - 1;
    size_t n = 0;
    while (n < limit && b[n] != '\0')
        ++n;
    if (n == limit && limit < length) n = WholeCharacters(b, n);
    for (size_t i = 0; i < n; ++i)
        text[i] = b[i];
    text[n] = '\0';
    return n;
}

}  // namespace skdr
