// Section properties: page size, margins, header and footer distances, page numbering, text
// columns and outline numbering; each section's list written at the end, with the section
// table that maps text positions to them.
#pragma once

#include <cstdint>

#include "writer/properties.h"

namespace word6::writer {

// Cleared, with the page and margin defaults (Letter, 1.25" left and right, 1" top and
// bottom, headers and footers 0.5" from the edge) and the outline levels' defaults; nothing
// present, so a first section without section codes has an empty list.
void ResetSectionProperties(SectionProperties& sep);
// One section code whose ESC, GS and letters have been read: 1 when the section changed so
// that a new one begins before the next text.
int HandleSectionCode(int code, SectionProperties& sep);
// The sprm list of the record; its length (at most kSectionListMax).
inline constexpr int kSectionListMax = 616;
int EncodeSectionSprms(uint8_t* out, const SectionProperties& sep);

void OpenSectionCaches();
void CloseSectionCaches();
// A section ending at end (a stream position) with the written record's properties.
void FlushSection(const SectionProperties& written, int32_t end);
// Each section's list on a 512-byte boundary, then the section table.
void WriteSectionProperties();
void WriteSectionTable();

}  // namespace word6::writer
