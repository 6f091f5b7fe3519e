// Class bits of the engine's character class tables: one 32-bit word per engine byte.
#pragma once

#include <cstdint>

namespace spell {

inline constexpr uint32_t kClassH = 0x80000000;            // the letter h
inline constexpr uint32_t kClassUpper = 0x40000000;        // capital; its small letter is +32
inline constexpr uint32_t kClassLower = 0x20000000;        // small letter
inline constexpr uint32_t kClassVowel = 0x10000000;        // vowel, accented or not
inline constexpr uint32_t kClassDigit = 0x08000000;        // digit
inline constexpr uint32_t kClassAcute = 0x04000000;        // vowel with acute, the acute accent
inline constexpr uint32_t kClassSentenceEnd = 0x00800000;  // may stand after a word
inline constexpr uint32_t kClassOpening = 0x00400000;      // may stand before a word
inline constexpr uint32_t kClassClosing = 0x00200000;      // may stand after a word
inline constexpr uint32_t kClassDiaeresis = 0x00040000;    // vowel with diaeresis
inline constexpr uint32_t kClassGrave = 0x00020000;        // vowel with grave accent
inline constexpr uint32_t kClassCircumflex = 0x00004000;   // vowel with circumflex
inline constexpr uint32_t kClassElideI = 0x00001000;       // the letter i
inline constexpr uint32_t kClassElideEI = 0x00000800;      // the letters e, è and i
inline constexpr uint32_t kClassNonWord = 0x00000400;      // space, punctuation, NUL
inline constexpr uint32_t kClassSharpS = 0x00000040;       // the letter ß

// A letter of any case.
inline constexpr uint32_t kClassLetter = kClassUpper | kClassLower | kClassSharpS;

}  // namespace spell
