// The document written once the whole intermediate stream has been read: its head, the
// sections collected in queues, in their fixed order, and the body.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

void AssembleDocument(TarnlyWriter& w);

// The "[lnopts]" value of the line-numbering flags: 2, plus 128 for a second option (0x40)
// or else 1, plus 16 when the numbering goes on over the pages (0x20).
int32_t LineNumberingValue(int32_t flags);

}  // namespace pvx::tarnly::writer
