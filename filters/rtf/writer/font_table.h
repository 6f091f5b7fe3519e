// Entries of the RTF font table and the map from intermediate font numbers to them.
#pragma once

#include <span>

#include "writer/text_char.h"
#include "writer/writer_state.h"

namespace pvx {

// 0 when text begins with prefix, letters compared after upper-casing; -1 otherwise.
int PrefixEqualNoCase(const char* text, const char* prefix);

// One font-table entry: "{\f" n "\f" family " " name ";}", the name and family rewritten for
// the variant, and CR LF after every fifth entry. The name is in the output character set.
int WriteFontEntry(int number, std::span<const TextChar> name, const char* family);

// Writes the next font entry and gives it the map row `range`; returns its RTF number, or -1
// when the map is full. A name given as bytes is in code page 437.
int AddRtfFont(RtfFontRange range, std::span<const TextChar> name, const char* family);
int AddRtfFont(RtfFontRange range, const char* name, const char* family);

// The RTF font of an intermediate font number: the first map row that holds it, 0 when none
// does; the added line-draw and symbol fonts are never chosen this way.
int RtfFontForNumber(int number);

}  // namespace pvx
