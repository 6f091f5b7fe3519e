// Where a word lies in the hash tables of verification (the short-word table of a main
// dictionary, the recent-word cache): a slot from the word hash and a 15-bit check value. The
// dictionary compiler fills the short-word table with the same function the library looks up
// with.
//
// Short-word table (table 492): three arrays of n bytes (n a power of two), one slot each:
//   1: bits 0-4 the word's length; English: bits 5-6 the entry's extra value; other languages:
//      bits 6-7 the dialects the word belongs to (tested against DialectFlags & 0xC0);
//   2: bits 0-6 the check value's high 7 bits; bit 7 the word needs an initial capital;
//   3: the check value's low 8 bits.
// A word is looked for in its slot and in one more (kShortWordProbes).
#pragma once

#include <cstdint>

#include "engine/words.h"

namespace spell::dict {

struct WordKey {
    uint16_t slot = 0;
    uint16_t check = 0;  // 15 bits
};

inline WordKey KeyOf(const uint8_t* word, int length, uint16_t mask) {
    const TextHash h = HashText(word, length);
    return WordKey{static_cast<uint16_t>(h.x & mask), static_cast<uint16_t>(h.h & 0x7FFF)};
}

// The slot probed after the first.
inline uint16_t NextShortSlot(uint16_t slot, uint16_t check, uint16_t mask) {
    return static_cast<uint16_t>((slot + 3 + (check & 0xFF)) & mask);
}

inline constexpr int kShortWordProbes = 2;
inline constexpr int kShortWordLongest = 31;  // the length field has five bits
inline constexpr uint8_t kShortCapital = 0x80;

// The number of slots of a short-word table of size bytes, or 0 when the size is not three
// times a power of two.
inline uint32_t ShortWordSlots(uint32_t size) {
    if (size == 0 || size % 3 != 0) return 0;
    const uint32_t n = size / 3;
    return (n & (n - 1)) == 0 ? n : 0;
}

}  // namespace spell::dict
