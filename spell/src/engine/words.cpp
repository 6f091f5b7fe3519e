/*
 * Works out a word's capitals, lower-case form and hash in single passes over its bytes, without
 * keeping any state.
 */
#include "engine/words.h"

#include "charset/classes.h"

namespace spell {

void CapsMask::KeepFirst(int count) {
    if (count <= 0) {
        words[0] = words[1] = 0;
    } else if (count < 32) {
        // Position 0 is the top bit: for a count of 5, 0xFFFFFFFF >> 5 is 0x07FFFFFF, and its
        // complement 0xF8000000 keeps positions 0 to 4.
        words[0] &= ~(0xFFFFFFFFu >> count);
        words[1] = 0;
    } else if (count < 64) {
        words[1] &= count == 32 ? 0 : ~(0xFFFFFFFFu >> (count - 32));
    }
}

Capitalisation CapitalisationOf(const uint8_t* text, int length, const uint32_t* classes) {
    Capitalisation caps;
    int capitals = 0;
    int small = 0;
    int first_letter = -1;
    bool first_is_capital = false;
    for (int i = 0; i < length; ++i) {
        uint32_t c = classes[text[i]];
        if (c & kClassUpper) {
            caps.mask.Set(i);
            ++capitals;
            if (first_letter < 0) {
                first_letter = i;
                first_is_capital = true;
            }
        } else if (c & (kClassLower | kClassSharpS)) {
            ++small;
            if (first_letter < 0) first_letter = i;
        }
    }
    // Tested first, so a lone capital such as "A" is kCapsInitial and not kCapsAll.
    if (capitals == 1 && first_is_capital)
        caps.type = kCapsInitial;
    else if (capitals > 0 && small == 0)
        caps.type = kCapsAll;
    else if (capitals > 0)
        caps.type = kCapsMixed;
    return caps;
}

void FoldLower(const uint8_t* text, int length, uint8_t* out, const uint32_t* classes) {
    for (int i = 0; i < length; ++i) {
        uint8_t b = text[i];
        out[i] = (classes[b] & kClassUpper) ? static_cast<uint8_t>(b + 32) : b;
    }
}

TextHash HashText(const uint8_t* text, int length) {
    TextHash r;
    if (length <= 0) return r;
    uint16_t h = text[0];
    uint16_t x = text[0];
    for (int i = 1; i < length; ++i) {
        // 32768 is 32749 + 19, so the part of h above its low seven bits comes back in multiplied
        // by 19. With h at most 32748 the sum is at most 4845 + 32512 + 255 = 37612, so one
        // subtraction is enough.
        h = static_cast<uint16_t>((h / 128) * 19 + (h % 128) * 256 + text[i]);
        if (h > 32748) h = static_cast<uint16_t>(h - 32749);
        x = static_cast<uint16_t>(x ^ h);
    }
    r.h = h;
    r.x = static_cast<uint16_t>(x & 0x7FFF);
    return r;
}

}  // namespace spell
