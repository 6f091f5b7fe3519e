// The document's font table: fonts numbered in the order their names first appear (from the
// FontTable record, font changes, the bullet font and special characters), written at the end
// as the Word 6 font name table.
#pragma once

namespace word6::writer {

inline constexpr char kDefaultFace[] = "Times New Roman";

// The number of the font, added when new. The flag pair sets its family code: (1, 1) 1,
// (1, 0) 2, (0, 1) 3, (0, 0) 0; other values leave the code as it was. The table holds what a
// Word 6 font table can (64 KB); a font beyond that gets number 0 and the run warns.
int FontIndex(const char* face, int family_flag, int pitch_flag);
// The FontTable record, its code read.
void HandleFontTable();
void WriteFontTable();

}  // namespace word6::writer
