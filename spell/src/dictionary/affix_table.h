// The elision and clitic table of a main dictionary and the classes of prefixes and suffixes a
// stem accepts. The dictionary compiler places the table's texts with the same probe the library
// looks them up with.
//
// Table (the clitic table of the file): a power-of-two number of four-byte entries; bytes 0-1
// the prefix's or suffix's flags, bytes 2-3 its 15-bit check value (big-endian; the compiler
// sets the top bit so that no entry is four zero bytes, which is an empty one). A text is
// looked for from the slot its hash gives, moving on by 3 + d, 3 + 3d, 3 + 5d ... (d = check
// value & 7) and giving up after nine probes or at an empty entry.
//
// A stem's clitic byte (a flag byte of its record) names the prefix and suffix classes it
// accepts; each class is one flag bit of the table's entries, its encoding per engine code.
#pragma once

#include <cstdint>

#include "engine/words.h"

namespace spell::dict {

inline constexpr int kAffixProbes = 9;
inline constexpr int kAffixLongest = 12;  // the longest prefix or suffix text

struct AffixKey {
    uint32_t slot = 0;
    uint16_t check = 0;  // 15 bits
};

// The first slot and the check value of a text in a table of entries slots (a power of two).
inline AffixKey AffixKeyOf(const uint8_t* text, int length, uint32_t entries) {
    const TextHash h = HashText(text, length);
    return AffixKey{static_cast<uint32_t>(h.x) & (entries - 1),
                    static_cast<uint16_t>(h.h & 0x7FFF)};
}

// The slot after slot at probe k (0 for the move after the first slot).
inline uint32_t NextAffixSlot(uint32_t slot, uint16_t check, int k, uint32_t entries) {
    const uint32_t d = check & 7;
    return (slot + 3 + (2 * static_cast<uint32_t>(k) + 1) * d) % entries;
}

// The number of entries of a table of size bytes, or 0 when that is no power of two of
// four-byte entries.
inline uint32_t AffixEntries(uint32_t size) {
    if (size < 4 || size % 4 != 0) return 0;
    const uint32_t n = size / 4;
    return (n & (n - 1)) == 0 ? n : 0;
}

// The prefix and suffix classes a clitic byte gives a stem, as flag bits of the table.
struct StemClasses {
    uint16_t prefixes = 0;
    uint16_t suffixes = 0;
    uint8_t accent = 0;  // Spanish: the stressed vowel counted from the end
};

inline StemClasses DecodeStemClasses(uint8_t b, uint8_t engine) {
    StemClasses c;
    switch (engine) {
        case 12: {  // Portuguese: one field of five classes
            static constexpr uint16_t kBits[8] = {128, 256, 512, 1024, 2048, 0, 0, 0};
            c.prefixes = kBits[b & 7];
            break;
        }
        case 3: {  // Catalan
            static constexpr uint16_t kSuffix[16] = {0, 1, 2, 512, 1024};
            static constexpr uint16_t kPrefix[8] = {0, 1, 2};
            c.suffixes = kSuffix[b & 0x0F];
            c.prefixes = kPrefix[(b >> 4) & 7];
            break;
        }
        case 5: {  // French
            static constexpr uint16_t kSuffix[16] = {0, 1, 2, 4, 8, 0, 16, 32, 64};
            static constexpr uint16_t kPrefix[8] = {0, 128, 256, 512, 1024, 2048, 4096, 0};
            c.suffixes = kSuffix[b & 0x0F];
            c.prefixes = kPrefix[(b >> 4) & 7];
            break;
        }
        case 9: {  // Italian
            const int n = b & 0x0F;
            c.suffixes = n >= 1 && n <= 11 ? static_cast<uint16_t>(1u << (n - 1)) : 0;
            c.prefixes = static_cast<uint16_t>((b & 0x10) * 16);
            break;
        }
        case 8:  // Spanish: the field is the stressed vowel's place; 0 accepts no suffix
            c.suffixes = b & 0x0F;
            c.accent = b & 0x0F;
            c.prefixes = static_cast<uint16_t>(((b >> 4) & 7) * 512);
            break;
        default:
            break;
    }
    return c;
}

}  // namespace spell::dict
