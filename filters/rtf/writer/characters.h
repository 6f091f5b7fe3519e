// Characters the writer translates into the output character set.
#pragma once

#include <span>

#include "writer/text_char.h"

namespace pvx {

// Character c of a code page in the output character set: the set's byte, or the replacement
// it shows (0 for none), and the Unicode number when the set lacks the character.
TextChar OutputCharOf(int page, int c);

// One character as RTF text: "\uN " first when it has a Unicode number, then its byte: "\'"
// and two lower-case hex digits from 128 on, "_" for 0, "\", "{" and "}" with a backslash.
// The text position is not moved.
void WriteTextChar(TextChar t);
void WriteTextChars(std::span<const TextChar> text);

// A code page 437 character of 128 or more (an ExtendedCharacter's) in the output character
// set: "\'hh", or its replacement letter or "_" behind "\uN " when the set lacks it.
void WriteTextCharOf437(int value);

}  // namespace pvx
