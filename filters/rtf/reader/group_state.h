// The state an RTF group saves at its opening brace and its closing brace brings back.
#pragma once

#include <cstddef>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Groups nest this deep at most with state of their own; real documents stay far below it.
inline constexpr size_t kMaxGroupDepth = 4096;

// An opening brace has been read: the group is entered (its depth counted and its state
// saved) and true returned. A group deeper than kMaxGroupDepth keeps no state: it is skipped
// whole, up to and with its closing brace, the run warns that parts were left out, and false
// is returned.
bool EnterGroup(RtfReader& r);

void PushGroupState(RtfReader& r);
// ends_sub_document: the brace also ends a header, footer or footnote, which brings the
// written size back too.
void PopGroupState(RtfReader& r, bool ends_sub_document);
// The state the innermost open group saved, or null.
GroupSlot* InnermostGroupSlot(RtfReader& r);

}  // namespace pvx::rtf
