// Reading RTF bytes: line ends, numeric parameters, delimiters and control words.
//
// Every routine gives bytes back with UnreadByte, last read first; the end of the input (-1)
// is never given back. A number that comes out as -1 is returned as -2, since -1 means that
// no number was given.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

inline constexpr int kBlank = ' ';

inline bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}
// The value of a hexadecimal digit in either case, or -1.
int HexDigitValue(int c);

// The next byte with carriage returns and line feeds skipped; -1 at the end.
int NextRtfByte();
// As NextRtfByte, but line ends that had to be skipped come back as one blank (the byte
// behind them is given back), so that a line end after a control word delimits it.
int NextRtfByteBlank();

// The numeric parameter of a control word, or -1. A blank delimiter is consumed, any other
// is given back.
int ReadRtfNumber();
// As ReadRtfNumber, but no digits read as 0, and every delimiter except '\', '{' and '}' is
// consumed.
int ReadRtfNumberLoose();
// Through NextRtfByte, no digits read as 0, and no delimiter is consumed.
int ReadRtfNumberKeep();

// Lengths from the document are held within about 2900 inches either way, so that the
// layout arithmetic on them never overflows; -1 (no number) and -2 stay as they are.
inline constexpr int kTwipsLimit = 1 << 22;
inline int ClampTwips(int v) {
    return v > kTwipsLimit ? kTwipsLimit : v < -kTwipsLimit ? -kTwipsLimit : v;
}
// ReadRtfNumber, held as ClampTwips holds it.
inline int ReadTwips() {
    return ClampTwips(ReadRtfNumber());
}

// Drops one following blank; any other byte is given back.
int SkipRtfDelimiter();

// The letters that follow a backslash, read into `area` up to the first non-letter (given
// back), with `next` (NextRtfByte or NextRtfByteBlank); returns the first non-letter or -1.
int ReadWordLetters(ControlWordArea& area, int (*next)());
// The keyword id of the letters in the area, or -1.
int LookUpWord(const ControlWordArea& area);
// Gives the area's letters back, last first.
void UnreadWordLetters(const ControlWordArea& area);

// Reads the letters after a backslash and looks them up; the digits of a parameter are not
// read. The keyword id or -1.
int ReadKeywordId(RtfReader& r);
// Gives the letters ReadKeywordId stored back to the input (the backslash is not).
void UnreadKeywordLetters(RtfReader& r);

// Drops the digits and '-' of a parameter; returns the first other byte, read and not yet
// given back, or -1.
int DropParameterDigits();
// A keyword of no effect: its digits and a blank behind them are dropped, any other byte is
// given back.
void DropKeywordParameter();

}  // namespace pvx::rtf
