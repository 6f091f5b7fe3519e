// Handlers of the keywords whose readers are still to come: tables and frames, styles and
// page set-up, fields and bookmarks, information, headers, footers and footnotes, sections
// and columns, index entries, pictures and objects.
//
// Until each reader arrives its keywords are handled cleanly: a destination skips its whole
// group (binary data as data), any other keyword drops its number. The few that write one
// record at once and need no state of their own already do.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Skips the rest of the keyword's group; the main loop closes it.
int SkipDestinationGroup(RtfReader& r, int id, int code);
// Drops the keyword's number and a blank behind it.
int IgnoreKeyword(RtfReader& r, int id, int code);

int TableKeyword(RtfReader& r, int id, int code);   // a cell ends like a paragraph
int KeepParagraph(RtfReader& r, int id, int code);  // \keep, \keepn
int SetShading(RtfReader& r, int id, int code);
int SkipNumberingText(RtfReader& r, int id, int code);    // \pntxtb, \pntxta
int PageBreak(RtfReader& r, int id, int code);            // \page, \pagebb
int PageNumberCharacter(RtfReader& r, int id, int code);  // \chpgn
int DateTimeCharacter(RtfReader& r, int id, int code);    // \chdate, \chtime
// \field: the instruction is skipped, the result is read as document text.
int ReadField(RtfReader& r, int id, int code);
int SkipBinary(RtfReader& r, int id, int code);  // \bin outside a picture

}  // namespace pvx::rtf
