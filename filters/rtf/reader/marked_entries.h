// Index and contents entries (\xe, \tc): MarkedTextBegin ... MarkedTextEnd. Hidden entry text
// travels inside the record; visible text stands in the document between the two records.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int ReadMarkedEntry(RtfReader& r, int id, int code);
// \v and \plain while an entry is read: whether its text is hidden.
void MarkIndexEntryHidden(RtfReader& r, bool hidden);

}  // namespace pvx::rtf
