// Document characters that are not plain 7-bit text: the \' escape, raw bytes of 128 and
// above, control bytes, the named special characters, and the document's character set.
#pragma once

#include <string>
#include <string_view>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Writes one character of the document's character set. With from_escape the byte is read
// from the two hexadecimal digits that follow \'.
void WriteDocumentByte(RtfReader& r, bool from_escape, int byte);

// A byte of 128 or above of a stored text (a face or style name) spelled in code_page,
// appended to text at length and terminated as the text's other bytes stand: itself in the
// document's character set, or carried. False, and nothing appended, when it does not fit or
// no code page holds its character (the run then says that characters were left out).
bool AppendTextByte(RtfReader& r, int code_page, int byte, char* text, int& length, int capacity);

// One byte of the document's character set, as the character path writes it (its
// CodePageCharacter and code page 437 form); `measure` counts its width on the line.
void WriteCharsetByte(RtfReader& r, int byte, bool measure);
// A character of a code page other than the document's, written through that page's
// CodePageCharacter (the Windows set's when page is 819) and its code page 437 form; with
// `measure` after the pending changes and counted on the line.
void WriteCarriedCharacter(RtfReader& r, int page, int byte, bool measure);

// Inside a stored text (a style or font name) a character of another code page stands as
// this mark, the page's place among the carried pages plus one, and its byte. A name never
// holds a control byte of its own, so the mark is never a character of the name.
inline constexpr char kCarriedMark = '\x01';
inline constexpr int kCarriedLength = 3;
// Appends a carried character at `length` of a text of `capacity` bytes (the terminator
// included) and terminates it; false, and nothing appended, when it does not fit.
bool AppendCarried(char* text, int& length, int capacity, int page, int byte);

// After the letters of \u or \uc inside a name that a reader collects (a bookmark's, a
// field's): the character, as a byte of the Windows set or carried, appended while the name
// holds fewer than `most` bytes; the stand-ins skipped. False for any other word.
bool ReadUnicodeIntoName(RtfReader& r, const ControlWordArea& word, std::string& name, size_t most);

// A stored text (a style name, a file name): bytes 32-127 plain, "\'hh" as the byte it
// names, a carried character through its page, any other byte through the document's
// character set. Nothing is flushed and no width is counted, except for a Macintosh
// character.
void WriteEscapedText(RtfReader& r, const char* text);
// The same for bytes taken as they stand, without escapes (carried characters still count).
void WriteTextBytes(RtfReader& r, std::string_view text);
// A stored text as the text parameter of a record, up to and with its US: a font's face name
// for FontTable and FontChange. Only the document's character set is consulted.
void WriteNameParameter(int charset, const char* text);

// \ansi \pc \pca \mac.
int SetCharacterSet(RtfReader& r, int id, int code);
// \lquote \rquote \ldblquote \rdblquote \bullet \emdash \endash.
int SpecialCharacter(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
