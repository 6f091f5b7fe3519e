// The code dispatcher: each record of the main text goes to the handler of its kind, or
// becomes a Word 6 text character; the table codes drive Word's cell and row marks.
#pragma once

namespace word6::writer {

// One record whose ESC, GS and three letters have been read (its code packed): the
// character (0-255) it puts into the text, or -1. The rest of the record is consumed.
int DispatchIrCode(int code);

// Whether the dispatcher acts on a code (every other code is skipped whole).
bool HandlesCode(int code);
// The 32 paragraph codes and the 34 character codes.
bool IsParagraphCode(int code);
bool IsCharacterCode(int code);
// Whether the record's first parameter begins with the characters, nothing consumed.
bool FirstParameterStarts(const char* prefix, int length);

// The parts of the dispatcher in files of their own.
int TableStateCode(int code);
int ExtendedCharacter();
int ControlCharacter();

}  // namespace word6::writer
