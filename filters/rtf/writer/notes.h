// Footnotes and endnotes: sub-documents written in place as "\footnote" groups.
#pragma once

namespace pvx {

// Closes the note on top of the open groups.
void CloseTopNote();

}  // namespace pvx
