// The document's fonts: the \fonttbl destination, the FontTable record it becomes, and the
// translation of an RTF font number into the number and face name FontChange carries.
//
// An installation may supply a font-map file; then the intermediate font table is the map's
// list of names and numbers, and the document's fonts are matched to its lines by name.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// The face of a font number the table does not hold.
inline constexpr char kFallbackFace[] = "Tms Rmn";

// Handler of \fonttbl: reads the whole group, writes FontTable and gives the group's closing
// brace back to the main loop.
int ReadFontTable(RtfReader& r, int id, int code);

bool FontMapInUse(const RtfReader& r);
// The first entry with that RTF font number: its position in the table (its mapped number
// with a font map); 0 when no entry has it.
int32_t FontNumberToIndex(const RtfReader& r, int32_t rtf_number);
// Null with a font map; kFallbackFace beyond the table; else the entry's face name.
const char* FontIndexName(const RtfReader& r, int32_t index);
// The face a FontChange's font is measured in: the entry the number names, with or without
// a map; null when no entry has it.
const char* FontFaceName(const RtfReader& r, int32_t number);
// Forgets the table at the end of the run.
void FreeFontTable(RtfReader& r);

}  // namespace pvx::rtf
