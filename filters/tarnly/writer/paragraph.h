// A paragraph's text is collected in the paragraph queue; when it ends (or a note or header
// needs the text so far) FlushParagraph writes into the body what describes it (style switch,
// font, alignment, spacing, ruler, indents, column break), the header and footer blocks
// waiting for the body, the text, and the paragraph's end.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Returns the bytes and the weights of the tags written (callers test it for non-zero).
int FlushParagraph(TarnlyWriter& w, bool end_paragraph, bool write_page_tags);
// Whether the paragraph queue holds a byte.
bool ParagraphHasText(const TarnlyWriter& w);
// The end of a paragraph: the flush, then the attributes and revision marks that go on into
// the next one. From a HardReturn record it reads the record; on the break path (a page or
// column break, w.from_break_path) it reads nothing.
void ParagraphEnd(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
