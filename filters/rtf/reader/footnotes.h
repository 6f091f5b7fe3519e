// Footnotes and endnotes: written in place at the reference, between FootnoteBegin and
// FootnoteEnd, with the main text's character state set aside.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int StartFootnote(RtfReader& r, int id, int code);  // \footnote
// At the brace that closes the note; returns 1.
int EndFootnote(RtfReader& r);
int SetReferenceMark(RtfReader& r, int id, int code);  // \chftn
int SetFootnoteStart(RtfReader& r, int id, int code);  // \ftnstart
int SetNoteKind(RtfReader& r, int id, int code);       // \endnotes, \enddoc, \ftnbj, \ftntj

}  // namespace pvx::rtf
