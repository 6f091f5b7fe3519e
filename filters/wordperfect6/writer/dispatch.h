// The dispatch from intermediate code to handler.
#pragma once

namespace pvx::wp6::writer {

using CodeHandler = void (*)(int code);

// The handler of a code, or null for a code without a row.
CodeHandler FindHandler(int code);
// Whether the dispatch acts on the code (for the catalogue page).
bool HandlesCode(int code);

// Called after an ESC: reads GS and the code and runs its handler, or lists or skips it.
void Wp6DispatchCode();
// Reads the input to its end and converts it.
void Wp6WriterLoop();
// One byte of document text (not ESC, US or RS) as the main text writes it: a blank becomes
// 0x80, a hyphen 0x84, a letter a capital while all capitals are on; a control byte or one
// above 126 is dropped with warning 5 (26 and 127 silently).
void PutTextByte(int b);

}  // namespace pvx::wp6::writer
