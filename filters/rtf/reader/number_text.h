// A list item's number text ({\listtext ...}, {\pntext ...}) held back until its paragraph's
// own properties have been read.
//
// Writers put the number text ahead of the words that set its paragraph up:
// "{\listtext 1.\tab}\pard\li720\fi-283 First item". Read in that order, the label would be
// written before the paragraph's indents, and a reader of the stream would take the indent
// that follows it for a second tab. So a number text that opens a paragraph is read as a
// whole and given back to the input just before the paragraph's first content: its text, a
// control word that writes something, or the end of the input. Property words in between
// (paragraph, character and table-row words, words the reader does not know) and groups are
// read first, as RTF means them.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// After the letters of \listtext or \pntext, inside the number text's group: when the group
// opens a paragraph and is short and holds no paragraph end, it is taken out of the input up
// to and with its closing brace, its group closed again, and true returned. Otherwise false:
// the number text is read where it stands.
bool HoldNumberText(RtfReader& r);

// The byte c of the document's text has just been read: when a number text is held and c
// begins the paragraph's content, c and then the number text are given back to the input, to
// be read at once, and true is returned.
bool ReleaseNumberTextBefore(RtfReader& r, int c);
// At the end of the input: a held number text is given back; true when there was one.
bool ReleaseNumberTextAtEnd(RtfReader& r);

}  // namespace pvx::rtf
