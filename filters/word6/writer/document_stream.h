// The stream "WordDocument" of the document being written: bytes appended at its position,
// little-endian numbers, the fill up to a 512-byte boundary.
#pragma once

#include <cstdint>
#include <string_view>

namespace word6::writer {

int32_t StreamTell();
void StreamWrite(const void* bytes, int32_t count);
void StreamWrite(std::string_view bytes);
void StreamWrite16(int32_t value);
void StreamWrite32(int32_t value);
// Fills with 0xFF up to the next multiple of 512 (nothing when on one).
void PadStreamTo512();

}  // namespace word6::writer
