// Looking ahead in the input for control words that settle what a keyword does, without
// consuming anything. Each look stops at the first byte that is not part of a control word,
// a brace or a line end, and never reaches further than kLookAheadReach bytes, so that a
// long run of such keywords cannot make the reader quadratic.
#pragma once

#include <cstdint>
#include <span>

namespace pvx::rtf {

inline constexpr int kLookAheadReach = 512;

// Which of the keywords stand ahead: bit i is set for ids[i] (at most 32 ids). The keyword
// `stop`, when it comes, ends the look as text does.
uint32_t KeywordsAhead(std::span<const int> ids, int stop = -1);
// Whether the control word `name` (compared exactly) comes next, directly.
bool ControlWordAhead(const char* name);

}  // namespace pvx::rtf
