// Section changes: gathered while the document is read, written as "\sect" groups of section
// properties before the next paragraph.
#pragma once

namespace pvx {

// Sets the paragraph and section pending flags and keeps the break kind (1 after a column
// layout starts or fills, else 0). The first argument is not read. Returns 0.
int MarkSectionPending(int ignored, int break_kind);
// Writes the pending section, unless a note, header, footer, frame or table is being
// written; mode 1 forces a section break. Returns 0.
int FlushSectionProps(int mode);

}  // namespace pvx
