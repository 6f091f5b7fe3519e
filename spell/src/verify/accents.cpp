/*
 * Turns accented vowels into plain letters through one table that serves both cases, since a small
 * letter's byte lies 32 above its capital's. The two stripping functions edit the caller's text in
 * place, byte for byte, so its length and the positions stored for it stay valid. The class table
 * decides which bytes they touch, and PlainLetter decides what replaces them.
 */
#include "verify/accents.h"

namespace spell::verify {
namespace {

// Plain capitals of the engine bytes 0xC0-0xDC (0: not an accented vowel).
constexpr char kPlainCapitals[29] = {'A', 'A', 'A', 'A', 'A', 'A', 0,   0,   'E', 'E',
                                     'E', 'E', 'I', 'I', 'I', 'I', 0,   0,   'O', 'O',
                                     'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U'};

}  // namespace

uint8_t PlainLetter(uint8_t b) {
    if (b >= 0xC0 && b <= 0xDC && kPlainCapitals[b - 0xC0] != 0)
        return static_cast<uint8_t>(kPlainCapitals[b - 0xC0]);
    // Byte 0xC9 gives index 9 and 'E'; 0xE9 gives the same index and 'E' + 32, which is 'e'.
    if (b >= 0xE0 && b <= 0xFC && kPlainCapitals[b - 0xE0] != 0)
        return static_cast<uint8_t>(kPlainCapitals[b - 0xE0] + 32);
    return b;
}

void StripCapitalAccents(uint8_t* text, int length, const uint32_t* classes, uint8_t engine) {
    for (int i = 0; i < length; ++i) {
        const uint8_t b = text[i];
        if (b < 0xC0 || b > 0xDC || !(classes[b] & kClassUpper)) continue;
        if (engine == kSpanish && (classes[b] & kClassDiaeresis)) continue;
        text[i] = PlainLetter(b);
    }
}

int StripDutchAccents(uint8_t* text, int length, int mode, const Run& r) {
    if (mode == 3) {
        for (int i = 0; i < length; ++i) {
            if (!(r.classes[text[i]] & (kClassAcute | kClassGrave))) continue;
            if (!(r.classes[text[i]] & kClassLetter)) continue;
            uint8_t plain = PlainLetter(text[i]);
            if (r.classes[plain] & kClassUpper) plain = static_cast<uint8_t>(plain + 32);
            text[i] = plain;
        }
        // Set even when no letter changed, so the flag records that the mode ran.
        r.work().flags |= work::kDutchPlain;
        return 0;
    }
    if (mode == 2) {
        const int at = r.compound().joint_position;
        // A joint position outside the text is no error: nothing changes and the result is still
        // 0.
        if (at >= 0 && at < length && (r.classes[text[at]] & kClassDiaeresis) &&
            (r.classes[text[at]] & kClassLetter)) {
            uint8_t plain = PlainLetter(text[at]);
            if (r.classes[plain] & kClassUpper) plain = static_cast<uint8_t>(plain + 32);
            text[at] = plain;
        }
        return 0;
    }
    return kResultError;
}

int FindAcute(const uint8_t* text, int length, const uint32_t* classes, int* position) {
    for (int i = 0; i < length; ++i) {
        if ((classes[text[i]] & kClassAcute) && (classes[text[i]] & kClassLetter)) {
            *position = i;
            return 1;
        }
    }
    return 0;
}

}  // namespace spell::verify
