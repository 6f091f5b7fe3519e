// \uN and \ucN: characters given by their Unicode number, each followed by a stand-in for
// readers that do not know the keyword.
//
// A character the Windows character set holds is written as a character of that set and its
// stand-in skipped; for any other the stand-in is the best there is, and it stays.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// After the letters of \u.
void ReadUnicodeCharacter(RtfReader& r);
// After the letters of \uc.
void SetUnicodeSkip(RtfReader& r);

// The byte of a Unicode character in the Windows character set, or -1.
int WindowsByteOfUnicode(int32_t code);

}  // namespace pvx::rtf
