// The style sheet: the named styles of the intermediate file, each built by applying its
// definition's codes to a fresh paragraph and character record, encoded as Word 6 property
// lists and written at the end as the document's style sheet. "Normal" is index 0, "Default
// Paragraph Font" 10, and the document's own styles follow from 16 in the order they come.
#pragma once

#include "writer/properties.h"
#include "writer/style_closing.h"

namespace word6::writer {

inline constexpr int kNormalStyle = 0;
inline constexpr int kDefaultParagraphFont = 10;
inline constexpr int kFirstOwnStyle = 16;

// A NamedFormatDefinition record, its code read: the style is stored unless its name is.
// The section record's margins are the ones the definition's indents are measured from.
void DefineNamedStyle(SectionProperties& sep);
// The style index for a name met in NamedFormatBegin; a name never defined becomes a style
// made of the codes up to the next NamedFormatCodesEnd, which are then read again as the
// text's own formatting.
int ResolveStyleName(const char* name, SectionProperties& sep);
// The index of a stored name, or -1.
int StyleIndexByName(const char* name);
// Whether the index is a stored character style.
bool IsCharacterStyle(int index);
// Whether the index is a stored paragraph style named "heading" and a level, 1 to 9, whose
// paragraphs Word's contents collect by their style.
bool IsHeadingStyle(int index);
// The character record of a stored style; false (and a cleared record) for an index with
// none.
bool StyleCharacterProperties(int index, CharacterProperties& out);
// The paragraph properties of a stored style that closing codes can switch off; null for an
// index with none.
const HeldValues* StyleHeldValues(int index);
// One code inside a style definition: true when it ends the style's codes.
bool DispatchStyleCode(int code, CharacterProperties& chp, ParagraphProperties& pap,
                       SectionProperties& sep);
// The style sheet, at the stream's position.
void WriteStyleSheet();

}  // namespace word6::writer
