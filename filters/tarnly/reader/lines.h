// Lines of the section part: values one to a line, indented by TABs.
//
// A line ends at LF; every CR and TAB in it is dropped. A line whose first byte is "[" is a
// section header. The end of the input inside a line ends the section part with 9.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Reads one line, keeping at most size - 1 bytes of it. False at the end of the input (then
// run_error is 9). Sets line_is_header when the line began with "[".
bool ReadLine(TarnlyReader& r, std::string& line, size_t size);
// A number line (at most 19 characters kept), a long one (29); 0 at the end of the input.
int32_t ReadNumber(TarnlyReader& r);
int32_t ReadLong(TarnlyReader& r);
// A position, size or distance in twips: a number line held within +-kTwipsLimit, so that the
// sums and differences the reader makes of such values stay within 32 bits.
inline constexpr int32_t kTwipsLimit = int32_t{1} << 24;
int32_t ReadTwips(TarnlyReader& r);
int32_t ClampTwips(int64_t value);
void SkipLines(TarnlyReader& r, int count);
// Reads lines until one equals wanted (true) or stop, or the input ends (false).
bool SkipToLine(TarnlyReader& r, const char* wanted, const char* stop);
// Reads lines until one equals one of names (its index) or one of stops, or the input ends
// (-1). *stopped_at receives the index of the stop met, -1 for none.
int SkipToOneOf(TarnlyReader& r, std::initializer_list<const char*> names,
                std::initializer_list<const char*> stops, int* stopped_at = nullptr);

// The value of a number: optional blanks and a sign, then digits; what follows is ignored; no
// digits read as 0. At most 31 digits count, and the value saturates at the 32-bit limits.
int32_t ParseNumber(const std::string& text);
// Saturating accumulation of one decimal digit.
int32_t AddDigit(int32_t value, int digit, bool negative);

}  // namespace pvx::tarnly
