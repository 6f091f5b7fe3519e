// The bounds of the word proper inside a text: punctuation around it is not part of it.
#pragma once

#include <cstdint>

namespace spell {

// Marks of FindWordBounds.
inline constexpr int kMarkOtherPunctuation = 0x01;
inline constexpr int kMarkTrailingPeriod = 0x02;
inline constexpr int kMarkTrailingHyphen = 0x04;
inline constexpr int kMarkLeadingHyphen = 0x08;
inline constexpr int kMarkTrailingApostrophe = 0x10;
inline constexpr int kMarkLeadingApostrophe = 0x20;

// Finds the first (start) and last (end) character of the word proper among length bytes of
// engine text. 0, or 8 when one character or nothing is left.
int FindWordBounds(const uint8_t* text, int length, int* start, int* end, int* marks,
                   const uint32_t* classes);

}  // namespace spell
