// The file information block (768 bytes at offset 0 of "WordDocument", Word 6, nFib 101) and
// the 84-byte document properties.
#pragma once

namespace word6::writer {

inline constexpr int kFibSize = 768;
inline constexpr int kDopSize = 84;

// Appends the document properties and enters them in the file information block.
void WriteDop();
// Writes the block over the placeholder at offset 0; the last writer of the document.
void WriteWord6Fib();

}  // namespace word6::writer
