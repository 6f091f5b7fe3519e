// Paragraph, table and frame properties: the codes that change the pending paragraph record,
// the record encoded as a style index and a complete Word 6 sprm list, and the record made
// ready for the next paragraph.
//
// Table rows are written the Word 6 way: the cells' paragraphs carry the in-table property
// and the paragraph that ends the row carries the row's definition.
#pragma once

#include <cstdint>

#include "writer/properties.h"

namespace word6::writer {

void ResetParagraphProperties(ParagraphProperties& pap);
// One paragraph code whose ESC, GS and letters have been read: 1 when it changed the record.
// in_text: the code stands in the document's text (false inside a style definition), so
// frames and tables that must begin a paragraph end the one before them.
int HandleParagraphCode(int code, ParagraphProperties& pap, SectionProperties& sep, bool in_text);
// The 16-bit style index and the sprm list; the byte count (at most kParaListMax).
int EncodeParagraphSprms(uint8_t* out, const ParagraphProperties& pap);
// After a paragraph ended (ended_by: the code whose character ended it, 0 for text): what does
// not carry over to the next paragraph is switched off.
void PrepareNextParagraph(ParagraphProperties& pap, int ended_by);
// Whether nothing but codes is left in the input (what is read to tell is given back).
bool OnlyCodesFollow();

// A border of an intermediate border kind (0-7) and colour.
void SetBorderKind(Border& border, int kind, int colour);
uint16_t EncodeBorder(const Border& border);
uint16_t EncodeShading(const Shading& shading);
// The 52-byte autonumber descriptor; 52.
int EncodeAnld(uint8_t* out, const NumberingRecord& numbering);

}  // namespace word6::writer
