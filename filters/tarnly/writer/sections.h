// The sections of the document's head that the writer builds from records: a paragraph style
// ("[tag]") and a page layout ("[lay]") with its header and footer frames. Each line is
// indented by TABs (0 for a section header, 1 for an item, 2 for a value).
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

void WriteStyle(TarnlyWriter& w, const StyleDefinition& style);
void WriteLayout(TarnlyWriter& w, const PageLayout& layout, int index);
void WriteAllLayouts(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
