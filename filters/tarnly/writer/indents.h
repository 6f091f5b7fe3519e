// Indents: the indent records of a paragraph become one indent tag in front of it.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// An indent record among the codes a style repeats at its start: the first one gives the
// style's indents, which the paragraph's own indent takes before any text.
void CaptureStyleIndent(TarnlyWriter& w, int code);

}  // namespace pvx::tarnly::writer
