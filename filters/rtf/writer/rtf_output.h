// The writer's two byte writers and the control-word writers built on them.
//
// RTF syntax (braces, backslashes, control words, line ends) goes out through OutRtfByte and
// document text through OutRtfText, which also remembers the byte as the last text character.
// Both count the byte for progress.
#pragma once

#include <cstdint>

namespace pvx {

int OutRtfByte(int byte);
int OutRtfText(int byte);
// Each byte of a NUL-terminated string through OutRtfByte.
void OutRtfString(const char* text);
// A line end: CR LF, or CR alone in the Macintosh variant.
void WriteLineEnd();
// CR LF whatever the variant.
void WriteCrLf();
// Text with "\", "{" and "}" escaped, through OutRtfText.
void WriteEscapedText(const char* text);

// "\" and the control word of id, "-" when the minus flag is set, the value unless it is -1,
// and a blank. An id without a word writes nothing at all; id -1 writes no word, only the
// number. The value is written whole, as its magnitude.
int WriteKeyword(int id, int64_t value);
// The same with the minus flag set: the value is the magnitude to write after "-".
int WriteKeywordNegative(int id, int64_t value);
// A signed value: "-" and the magnitude when it is negative.
int WriteKeywordSigned(int id, int64_t value);
// For the document information counts; the same as WriteKeyword now that no value is cut.
int WriteKeywordLong(int id, int64_t value);
// "\uN " for a Unicode character, N as RTF gives it: above 32767 as the negative 16-bit
// number. The character's one-byte stand-in (\uc1, RTF's default) must follow.
void WriteUnicodeKeyword(int32_t code);
// A byte as two lower-case hexadecimal digits of text: the data of pictures and objects.
void OutHexByte(int byte);
// "\'" and the byte's two hexadecimal digits: a character of 128 or more in the text.
void WriteHexEscape(int byte);
// The control word of id without a number: "\b ".
int WriteWord(int id);

}  // namespace pvx
