// The paragraph properties RTF wants in front of a paragraph's text.
#pragma once

namespace pvx {

// "\pard" and the properties in force; clears the paragraph pending flag and drops the
// blanks that stood for a hanging indent. mode is always 0. Returns 0.
int WriteParagraphProps(int mode);
// The paragraph properties, when a paragraph's are still to be written.
void WritePendingParagraph();
// The paragraph's tab stops; returns 0.
int WriteTabStops();

}  // namespace pvx
