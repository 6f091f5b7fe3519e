// A paragraph style's closing codes, read between its NamedFormatEnd and NamedFormatCodesEnd in
// front of the paragraph's mark, switch the style's paragraph properties back off (a widow
// control, a centring). A reader writes them there because the stream's state after the mark
// is the style's absence; the paragraph the mark ends still has its style's properties. So the
// closing codes are held: the mark's paragraph keeps what it had where its style ended, and the
// closing values pass to the paragraph after the mark. Text met before a mark (a style ending
// inside a paragraph) takes them at once, as any code.
#pragma once

#include "writer/properties.h"

namespace word6::writer {

// The paragraph properties a style's closing codes can switch off, as a style or a paragraph
// has them; frames, tables, tabs, borders and numbering have codes of their own.
inline constexpr int kHeldFlags = 6;
inline constexpr int kHeldMeasures = 6;
struct HeldValues {
    Prop<uint8_t> flags[kHeldFlags];
    Prop<int32_t> measures[kHeldMeasures];
};
HeldValues HeldValuesOf(const ParagraphProperties& pap);

// At a style's end in the text: the paragraph as the closing codes find it.
void BeginStyleClosing(const ParagraphProperties& pap);
// At the NamedFormatCodesEnd that follows: what the closing codes changed is held, and the
// paragraph gets back what it had, left to its style where the style gives the same.
void EndStyleClosing(ParagraphProperties& pap);
// A character other than a mark comes: the held values format the paragraph now.
void ReleaseStyleClosing(ParagraphProperties& pap);
// The mark's paragraph is written: the held values go to the paragraph after it.
void PassStyleClosingOn(ParagraphProperties& next);
// The paragraph as its record is written: the held properties its style gives as it has them
// are left to the style.
ParagraphProperties WithoutStyleValues(const ParagraphProperties& pap);
// A story begins: nothing is held.
void ForgetStyleClosing();

// A text's last paragraph may end without a mark (a note's), or with its mark behind the codes
// that close the text (the main text's): the paragraph codes behind its last character then
// close the text's properties, where other marks have them behind them, and the last mark
// takes the paragraph as its last character had it.
// A paragraph code in the text, before it changes the paragraph.
void NoteCodeAfterText(const ParagraphProperties& pap);
// A character: the codes met so far were not behind the paragraph's last one.
void TextGoesOn();
// The text's last mark comes: the paragraph as it was at its last character.
void EndParagraphAtLastCharacter(ParagraphProperties& pap);

}  // namespace word6::writer
