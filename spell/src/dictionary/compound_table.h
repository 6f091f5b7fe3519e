// The tables of a dictionary with compound analysis, shared by the library and the compiler.
//
// Entry flag table (table 496): 8192 check bytes, a hash of the words that may begin a compound.
// A beginning's text is hashed as the word hash does, a ß counting as ss (German hashes every
// beginning as capitalised); its check byte lies at its slot or further on its probe.
// Joint texts (table 498): four bytes per compound class; class link bytes (table 508): one per
// class, 0 when the class takes no linking element; linking elements (table 506): four bytes per
// text, three texts per link group, an empty text ending a group.
// Compound flags of an entry (its attribute word): bits 0-1 the joint kind, 2-6 the link group
// (31: none), 7 the entry takes no linking element, 8-11 its compound class.
#pragma once

#include <cstdint>

namespace spell::dict {

inline constexpr uint32_t kEntryFlagSlots = 8192;
inline constexpr int kEntryFlagProbes = 50;
inline constexpr uint8_t kSharpS = 0xDF;
inline constexpr int kNoLinkGroup = 31;

// The rolling value of a beginning after each character (n: slot and probe; g: check byte).
struct PrefixHash {
    uint16_t n = 0;
    uint16_t g = 0;

    void Step(uint8_t c) {
        uint32_t v =
            (static_cast<uint32_t>(n) / 128) * 19 + (static_cast<uint32_t>(n) % 128) * 256 + c;
        v &= 0xFFFF;
        if (v > 32748) v = (v - 32749) & 0xFFFF;
        n = static_cast<uint16_t>(v);
        g = static_cast<uint16_t>(g ^ n);
    }
    // A character of the word: ß as s and s.
    void Add(uint8_t c) {
        if (c == kSharpS) {
            Step('s');
            Step('s');
        } else {
            Step(c);
        }
    }
    uint32_t Slot() const { return n & (kEntryFlagSlots - 1); }
    uint8_t Check() const { return static_cast<uint8_t>(g & 0xFF); }
};

inline uint32_t NextEntryFlagSlot(uint32_t slot, uint32_t* step, uint8_t check) {
    slot = (slot + *step) & (kEntryFlagSlots - 1);
    *step += 2u * check;
    return slot;
}

struct CompoundFlags {
    int kind = 0;
    int group = kNoLinkGroup;
    bool no_links = false;
    int cls = 0;
};

inline CompoundFlags DecodeCompoundFlags(uint32_t attributes) {
    CompoundFlags f;
    f.kind = static_cast<int>(attributes & 3);
    f.group = static_cast<int>((attributes >> 2) & 31);
    f.no_links = (attributes & 0x80) != 0;
    f.cls = static_cast<int>((attributes >> 8) & 15);
    return f;
}

}  // namespace spell::dict
