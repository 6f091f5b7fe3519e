// Headers and footers: each is collected apart from the body into a block
// <:H<*x>CR LF text CR LF CR LF > CR LF (or <:h for a footer), which goes into the body in
// front of the next paragraph of the body and again after every later layout switch.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The blocks waiting for the body go into it (and are kept for later layouts).
void EmitHeaderTags(TarnlyWriter& w);
// The blocks already in the body, again into the paragraph after a layout switch.
void RepeatPageTags(TarnlyWriter& w);
// At the end of the input: the notes, headers and footers still open are closed, innermost
// first.
void CloseOpenTexts(TarnlyWriter& w);

// The end of the note or header that is innermost (the records' own ends come here too).
void EndNote(TarnlyWriter& w);
void EndHeaderFooter(TarnlyWriter& w, int selection);
// Whether a note, or a header or footer, is open that began inside the frame or table being
// collected (or in the body, outside them all).
bool NoteOpenHere(const TarnlyWriter& w);
bool HeaderOpenHere(const TarnlyWriter& w);
// The notes, headers and footers begun inside the frame, table or cell that ends are closed
// with it, innermost first (warning 5).
void CloseTextsBegunHere(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
