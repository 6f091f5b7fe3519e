// Records that stay open across the document text that follows them: a cross-reference whose
// shown text is diverted, a merge command that takes the text up to its closing function, a
// table whose row is diverted.
//
// They close in the order they opened: ending one first closes every construct opened after
// it in the same text, so that records nest and diversions come off their stack in turn.
// Whatever the text that opened a construct leaves open is closed when that text ends (the
// document area, or the packet of a header, note, text box or comment), with warning 5.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

void OpenConstructOf(Wp6Reader& r, ConstructKind kind, int queue = -1);
// The newest construct of the kind opened in the text being read, or null. Constructs of an
// enclosing text are not the current text's to close.
const OpenConstruct* FindConstruct(const Wp6Reader& r, ConstructKind kind);
// Closes every construct opened after the newest one of the kind in the text being read, and
// then that one. False, closing nothing, when none of the kind is open there.
bool CloseConstruct(Wp6Reader& r, ConstructKind kind);
// Closes every construct opened after the newest one of the kind (that one stays open). False
// when none of the kind is open in the text being read.
bool CloseConstructsAfter(Wp6Reader& r, ConstructKind kind);
// Forgets the newest construct of the kind, which its own end has just closed.
void DropConstruct(Wp6Reader& r, ConstructKind kind);
// The end of a text: what it left open is closed, with warning 5.
void CloseConstructsOfText(Wp6Reader& r);

// The closers the constructs' own modules provide.
void FinishCrossReference(Wp6Reader& r, int queue);
void FinishTable(Wp6Reader& r);

}  // namespace pvx::wp6
