// The bytes of a finished paragraph moved into the body, as a reader will take them apart.
//
// Two things are known only here. A line of the document should not grow much beyond 400
// characters: after 400 a line end goes in between two pieces of the text (a single line end
// inside text is no break), never inside a tag or an escape, and never right before a line end
// of the text (two would end the paragraph). And an "@" that begins a line, with nothing but
// tags, toggles or tabs before it on the line, would open a style switch: it is written "@@".
// Texts inside tags (a header block repeated after a layout switch) were moved before and
// pass unchanged.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

inline constexpr int kLineLimit = 400;

// Moves the paragraph queue into the body queue; the line counter starts at weights. The
// number of bytes taken from the paragraph.
int64_t MoveParagraph(TarnlyWriter& w, int weights);

// Bytes that go into the body queue as they are: tags, switches and line ends the flush
// writes in front of or behind the text.
void WriteBodyTag(TarnlyWriter& w, const std::string& tag);

}  // namespace pvx::tarnly::writer
