// The font list the font table is written from, font changes and colours.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

inline constexpr char kDefaultFace[] = "TimesNewRomanPS";

// The number of a face, added at the end of the list when missing. The list holds 75 faces; a
// face beyond them is font 0, with warning 12.
int FontAdd(TarnlyReader& r, const std::string& face);
// FontChange from the state's font and size to these; the state takes them. Outside a style
// definition the character widths of the face are selected for the line estimate.
void FontChange(TarnlyReader& r, int font, int32_t size, bool definition);
// ColorOn with the palette index and the components, or ColorOff for black.
void SetColor(TarnlyReader& r, int32_t red, int32_t green, int32_t blue);
// FontTable from the font list.
void EmitFontTable(const TarnlyReader& r);

}  // namespace pvx::tarnly
