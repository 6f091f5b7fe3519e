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

}  // namespace pvx::wp6::writer
