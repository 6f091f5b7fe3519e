// The driver's handling of the characters the dispatcher and the handlers give it: each
// character ends the runs, sections and paragraphs its flags say, and characters that carry
// properties of their own (marks of fields and notes, pictures) get runs of their own.
#pragma once

#include "writer/properties.h"

namespace word6::writer {

// One character of the text being read, after what it ends.
void AddCharacter(int c);
// A section whose codes came right behind a paragraph mark ends with that mark: the mark
// written last becomes the section mark (a Word section mark ends the paragraph it stands
// in), and a held page break makes the new section begin a new page. Whether it did; when
// not, the section begins at the next character as before.
bool EndSectionAtLastMark();
// A held page break that no section took, written as it stands.
void WriteHeldPageBreak();
// The font a character of its own font had goes back once the character is in the text.
void RestoreFont();
// Before the text's first character of any kind, the section properties read so far become
// the first section's, with no break; whether they did.
bool TakeFirstSection();
// A change of character properties the codes asked for takes effect at the current position.
void SettleCharacterRun();
// A character put into the text as it is: no paragraph ends with it.
void PutText(int c);
// Ends the run in progress (with the properties current) at the current position; the run
// that follows has next.
void RunTo(CharacterProperties& current, const CharacterProperties& next);
// A character in a run of its own with the properties given; the text around keeps the
// written properties.
void AddMarkedCharacter(int c, const CharacterProperties& props);

}  // namespace word6::writer
