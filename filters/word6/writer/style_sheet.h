// The style sheet. The document's own styles are not written yet: every paragraph has the
// style "Normal", and the formatting a style switch carries in the text is written as direct
// formatting. The sheet holds Word's fixed slots, "Normal" and "Default Paragraph Font".
#pragma once

#include "writer/properties.h"

namespace word6::writer {

inline constexpr int kNormalStyle = 0;
inline constexpr int kDefaultParagraphFont = 10;

// The style index for a style name met in the text.
int ResolveStyleName(const char* name, const SectionProperties& sep);
// The style sheet, at the stream's position.
void WriteStyleSheet();

}  // namespace word6::writer
