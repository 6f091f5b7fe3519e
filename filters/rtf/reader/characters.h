// Document characters that are not plain 7-bit text: the \' escape, raw bytes of 128 and
// above, control bytes, the named special characters, and the document's character set.
#pragma once

#include <string_view>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Writes one character of the document's character set. With from_escape the byte is read
// from the two hexadecimal digits that follow \'.
void WriteDocumentByte(RtfReader& r, bool from_escape, int byte);

// One byte of the document's character set, as the character path writes it (its
// CodePageCharacter and code page 437 form); `measure` counts its width on the line.
void WriteCharsetByte(RtfReader& r, int byte, bool measure);
// A stored text (a style name, a file name): bytes 32-127 plain, "\'hh" as the byte it
// names, any other byte through the document's character set. Nothing is flushed and no
// width is counted, except for a Macintosh character.
void WriteEscapedText(RtfReader& r, const char* text);
// The same for bytes taken as they stand, without escapes.
void WriteTextBytes(RtfReader& r, std::string_view text);

// \ansi \pc \pca \mac.
int SetCharacterSet(RtfReader& r, int id, int code);
// \lquote \rquote \ldblquote \rdblquote \bullet \emdash \endash.
int SpecialCharacter(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
