// What turns a found entry into a verdict: articles, soft hyphens, hyphens at the word's ends,
// the Dutch ij and the capitalisation check; and the English ordinal rule.
#pragma once

#include <cstdint>

#include "verify/run.h"

namespace spell::verify {

// The checks after a successful lookup of the prepared word (or of the replacement being
// built): 10, 2, 3 or 11.
int PostLookupChecks(const Run& r);

// 1 when the text from first to last is a number followed by an English ordinal suffix ("th",
// "st", "nd", "rd"); out then holds the corrected form, or is empty when the suffix is right.
// Else 0. out has room for kMaxWord + 1 bytes.
int OrdinalRule(const uint8_t* text, uint8_t* out, int first, int last, const uint32_t* classes);

}  // namespace spell::verify
