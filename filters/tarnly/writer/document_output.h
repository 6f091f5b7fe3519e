// The bytes of the document itself, written once the whole intermediate stream has been
// read. Every byte goes through PutDocumentByte, which counts it.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// From here on the document's bytes are counted in w.output_byte_count.
void BeginDocumentOutput(TarnlyWriter& w);
void EndDocumentOutput();

// One byte of the document (TarnlyPutByte). Returns 0.
int PutDocumentByte(int byte);
// A text through OutString.
void PutDocumentText(const char* text);
// The full decimal of the value read as unsigned 32-bit (TarnlyPutNumber).
void PutDocumentNumber(int32_t value);
// Every byte of a queue, which is left empty.
void PutDocumentQueue(int queue);

}  // namespace pvx::tarnly::writer
