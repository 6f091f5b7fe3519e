// The state an RTF group saves at its opening brace and its closing brace brings back.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

void PushGroupState(RtfReader& r);
// ends_sub_document: the brace also ends a header, footer or footnote, which brings the
// written size back too.
void PopGroupState(RtfReader& r, bool ends_sub_document);
// The state the innermost open group saved, or null.
GroupSlot* InnermostGroupSlot(RtfReader& r);

}  // namespace pvx::rtf
