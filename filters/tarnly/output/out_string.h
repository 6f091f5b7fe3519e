// Text written byte by byte, for the format sides that write a document's own text lines.
#pragma once

namespace pvx {

// The byte writer OutString hands each byte to. The Tarnly Pro writer counts the bytes of its
// document; the Excel reader writes to the intermediate output.
using StringByteWriter = int (*)(int byte);

// Writes the bytes of a NUL-terminated text in order through OutByte, or through put when one
// is given. Each goes as a signed character value, so that bytes 128-255 arrive negative (the
// runtime's OutByte keeps their low eight bits). An empty or null text writes nothing.
void OutString(const char* text);
void OutString(const char* text, StringByteWriter put);

}  // namespace pvx
