// The text loop and the dispatch of records: the attribute route, the handler table, the
// codes a style repeats at its start, and the exception list for the rest.
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Reads the input to its end: text bytes into the paragraph, records to the dispatch. At the
// end, texts still open are closed and the last paragraph is flushed.
int TextLoop(TarnlyWriter& w);
// Called after ESC was read: 5 when no GS follows (that byte is dropped), else 0 or the
// handler's result.
int DispatchCode(TarnlyWriter& w);

// Whether the writer acts on a code: its handler table or its attribute table holds it. Any
// other code goes to the exception list.
bool HandlesCode(int code);

// Whether a code is one of the layout codes a style carries (TarnlyLayoutCodes).
bool IsLayoutCode(int code);

// The mark writer of the exception list: the mark of an unknown record goes into the
// paragraph with "<" and ">" as "{" and "}", so that it cannot be read as a tag.
int PutExceptionMarkByte(int byte);

}  // namespace pvx::tarnly::writer
