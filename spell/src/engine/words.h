// What the whole engine shares about a word: its capitalisation, its lower-case form and its
// hash.
#pragma once

#include <cstdint>

namespace spell {

inline constexpr int kMaxWord = 64;

enum CapsType : uint8_t {
    kCapsLower = 0,    // no capital
    kCapsInitial = 1,  // one capital, the first letter
    kCapsAll = 2,      // capitals and no small letter
    kCapsMixed = 3,    // both
};

// One bit per position below 64, position 0 in bit 31 of the first word.
struct CapsMask {
    uint32_t words[2] = {0, 0};

    void Set(int position) {
        if (position >= 0 && position < 64) words[position / 32] |= 0x80000000u >> (position % 32);
    }
    bool Has(int position) const {
        return position >= 0 && position < 64 &&
               (words[position / 32] & (0x80000000u >> (position % 32))) != 0;
    }
    // Keeps the bits of the first count positions only.
    void KeepFirst(int count);
    bool operator==(const CapsMask& other) const {
        return words[0] == other.words[0] && words[1] == other.words[1];
    }
    bool operator!=(const CapsMask& other) const { return !(*this == other); }
};

struct Capitalisation {
    uint8_t type = kCapsLower;
    CapsMask mask;
    bool operator==(const Capitalisation& other) const {
        return type == other.type && mask == other.mask;
    }
};

// The capitalisation of a text by the class table.
Capitalisation CapitalisationOf(const uint8_t* text, int length, const uint32_t* classes);

// Lower-cases length bytes (every capital gets 32 added) into out, which may be text.
void FoldLower(const uint8_t* text, int length, uint8_t* out, const uint32_t* classes);

// The text as a base-256 number modulo 32749 (h) and the exclusive or of the partial values
// (x, 15 bits). All arithmetic is 16-bit unsigned.
struct TextHash {
    uint16_t h = 0;
    uint16_t x = 0;
};
TextHash HashText(const uint8_t* text, int length);

}  // namespace spell
