// \uN and \ucN: characters given by their Unicode number, each followed by stand-in
// characters for readers that do not know the keyword.
//
// The stand-ins are always skipped, \ucN of them (1 unless the group says otherwise). A
// character of the Windows character set is written as one; one that only another code page
// of the runtime's translation table holds goes as a character of that page; any other
// cannot travel in the intermediate format and is dropped with the run's warning.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

enum class UnicodeResult {
    kNoNumber,  // \u without a number: no character, nothing skipped
    kCarried,   // page and byte name the character
    kDropped,   // no code page of the table holds it
};

// After the letters of \u: reads the number, skips the stand-ins and finds the character's
// code page and byte.
UnicodeResult ReadUnicodeKeyword(RtfReader& r, int& page, int& byte);
// After the letters of \u in document text: the character as the text's next character.
void ReadUnicodeCharacter(RtfReader& r);
// After the letters of \uc.
void SetUnicodeSkip(RtfReader& r);

}  // namespace pvx::rtf
