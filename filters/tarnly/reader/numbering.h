// Paragraph numbers by style: the number worked out when a numbered style starts a paragraph
// and written before the paragraph's first character.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Works out the pending number of a style that starts a paragraph.
void PrepareNumber(TarnlyReader& r, int index);
// Writes the pending number, if any.
void WritePendingNumber(TarnlyReader& r);

// Roman numerals below 4000 (decimal from 4000 on), and letters in bijective base 26.
std::string RomanNumber(int32_t value, bool upper);
std::string LetterNumber(int32_t value, bool upper);

}  // namespace pvx::tarnly
