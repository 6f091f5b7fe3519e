// Paragraph styles: read from "[tag]" sections, defined once at the start of the stream, and
// applied and ended around every paragraph with their own formatting codes repeated.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// The default style "Body Text" at the index of the style count (the count is not raised).
void DefaultStyle(TarnlyReader& r);
// Reads a "[tag]" section after its header line (documents and style sheets).
void ReadStyle(TarnlyReader& r);
// After the section loop: one style at least, and a default style named "Body Text".
void FinishStyles(TarnlyReader& r);

// The index of a style by its exact name, or -1.
int StyleFind(const TarnlyReader& r, const std::string& name);
// The contents level (0-2) of a style name, -1 for none.
int TocLevel(const TarnlyReader& r, const std::string& name);

// NamedFormatDefinition for every style.
void EmitStyles(TarnlyReader& r);
void ApplyStyle(TarnlyReader& r, int index, bool definition);
void EndStyle(TarnlyReader& r, int index, bool definition);

// The first-line, following-lines and right indents (twips from the page's left edge; right
// from the right edge), for styles and the "I" tag.
void WriteIndents(TarnlyReader& r, int32_t first_line, int32_t following, int32_t right);

// Whether the layout in force has two or more columns.
bool MultiColumnPage(const TarnlyReader& r);

}  // namespace pvx::tarnly
