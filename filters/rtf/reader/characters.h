// Document characters that are not plain 7-bit text: the \' escape, raw bytes of 128 and
// above, control bytes, the named special characters, and the document's character set.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Writes one character of the document's character set. With from_escape the byte is read
// from the two hexadecimal digits that follow \'.
void WriteDocumentByte(RtfReader& r, bool from_escape, int byte);

// \ansi \pc \pca \mac.
int SetCharacterSet(RtfReader& r, int id, int code);
// \lquote \rquote \ldblquote \rdblquote \bullet \emdash \endash.
int SpecialCharacter(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
