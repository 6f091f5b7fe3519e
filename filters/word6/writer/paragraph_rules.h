// What the paragraph handlers share: the rule that frames and tables begin a paragraph, and
// the handlers of each group of codes.
#pragma once

#include "writer/properties.h"

namespace word6::writer {

// A frame or table code met after text in its paragraph: the input is made to read a
// HardReturn and then the code again (with its parameters), and true is returned; the
// handler then changes nothing.
bool EndParagraphFirst(int code, bool in_text);

int HandleIndent(int code, ParagraphProperties& pap, const SectionProperties& sep);
int HandleParagraphBorder(ParagraphProperties& pap);
int HandleShading(ParagraphProperties& pap);
int HandleNumberingDefinition();
int HandleParagraphNumber(ParagraphProperties& pap);
int HandleFrameBegin(ParagraphProperties& pap, bool in_text);
int HandleFrameEnd(ParagraphProperties& pap, bool in_text);
int HandleTableColumns(ParagraphProperties& pap, const SectionProperties& sep, bool in_text);
int HandleTableRow(ParagraphProperties& pap);
int HandleTableCell(ParagraphProperties& pap);
// The justification a cell's paragraphs had before the cell set its own, given back.
void RestoreCellJustification(ParagraphProperties& pap);

}  // namespace word6::writer
