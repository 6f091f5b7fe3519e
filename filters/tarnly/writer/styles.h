// Named styles: their definitions become "[tag]" sections, and a style that begins at the start
// of a paragraph the switch @name@ in front of it.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The footnote style's marks on a definition.
void StyleForFootnote(TarnlyWriter& w, StyleDefinition& style);
// A note's text switches to the style "Footnote" (defined once, when the document has none).
void SwitchStyleForFootnote(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
