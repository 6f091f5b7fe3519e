// The code dispatcher: each record of the main text goes to the handler of its kind, or
// becomes a Word 6 text character; the table codes drive Word's cell and row marks.
#pragma once

namespace word6::writer {

// One record whose ESC, GS and three letters have been read (its code packed): the
// character (0-255) it puts into the text, or -1. The rest of the record is consumed.
int DispatchIrCode(int code);

// Whether the dispatcher acts on a code (the codes of the parts not written yet are skipped
// instead, with warning 12).
bool HandlesCode(int code);

// The parts of the dispatcher in files of their own.
int TableStateCode(int code);
int ExtendedCharacter();
int ControlCharacter();
// Codes of the parts the writer does not write yet: skipped whole, with what they enclose.
int SkipUnwritten(int code);

}  // namespace word6::writer
