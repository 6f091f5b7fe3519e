// Formatted disk pages: every paragraph and character run is recorded as it ends (its end
// position and its encoded properties, in table caches); at the end they are packed into
// 512-byte paragraph and character pages with the bin tables that map positions to pages.
#pragma once

#include <cstdint>

#include "writer/properties.h"

namespace word6::writer {

// The longest paragraph list: the row end of a 32-cell shaded row.
inline constexpr int kParaListMax = 468;

void OpenCharacterCaches();
void OpenParagraphCaches();
// Bin pages, bin positions, properties, runs; safe to repeat.
void CloseCharacterCaches();
void CloseParagraphCaches();

// A paragraph ending at end (the position after its mark) with the pending record's
// properties.
void FlushPapx(const ParagraphProperties& pending, int32_t end);
// A character run ending at end with the current record's properties; an empty first run is
// not recorded.
void FlushChpx(const CharacterProperties& current, int32_t end);

// The pages, from the stream's position (a multiple of 512), character pages first.
void WriteCharacterPages();
void WriteParagraphPages();
void WriteCharacterBinTable();
void WriteParagraphBinTable();

}  // namespace word6::writer
