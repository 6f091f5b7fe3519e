// Characters of the document in the two syntaxes they appear in: body text, and the texts
// inside an in-text tag (contents and index entries, overstrike characters).
//
// In body text "<" is "<<", ">" "<;>" and "[" "<[>"; inside a tag every "<" starts a four-byte
// escape, so "<" and ">" are written as <*\> and <*^> there. Everywhere bytes 128-191 are
// </x> (x = byte - 64), 192-255 <\x> (x = byte - 128), and control characters "_". An "@" is
// written as it is: whether it begins a line, and so must be doubled, is known only when the
// paragraph goes into the body (paragraph_move.h).
#pragma once

#include <string>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

void AppendBodyChar(std::string& out, int ch);
void AppendTagChar(std::string& out, int ch);
void PutBodyChar(int ch, int queue);
void PutTagChar(int ch, int queue);

// One character of the text being written: into the paragraph in the syntax its place needs,
// and into a contents or index entry that copies the text. While a text parameter is being
// collected, the character goes into it as its plain byte, for the caller to encode.
void WriteCharacter(TarnlyWriter& w, int ch);
// What a character written by a record does beyond its bytes: the paragraph holds text and
// the position estimate moves on (not while a text parameter is being collected).
void CharacterWritten(TarnlyWriter& w);

// A name for "@name@" and the "[tag]" line: control characters and "@" left out, cut to 13.
std::string StyleNameOf(const std::string& raw);
// A text for a tag whose parameters are read as a whole (a bookmark, a font name): "<" and
// ">" cannot stand in it, nor control characters; with no_commas, nor ",".
std::string TagTextOf(const std::string& raw, bool no_commas);

}  // namespace pvx::tarnly::writer
