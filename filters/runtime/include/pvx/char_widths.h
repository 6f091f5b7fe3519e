// Character widths for the "from" sides that break lines or place aligned text in columns.
//
// The widths of a face, size and style come from the platform's font measurement when it has
// the font, else from tables compiled in: a sans-serif table, a serif table, and one width
// for every code of a fixed-pitch face. Fifteen fonts are kept; the cache outlives runs, the
// selection does not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvx {

inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
// CharWidth's answer while no font is selected: a tenth of an inch.
inline constexpr int32_t kDefaultCharWidth = 120;

// Selects the widths of face at size points. Returns 0.
int FontWidthsSelect(const char* face, int size, int style);
// The platform's widths of codes 0-255 in twips at a height in twips: 0, or -1 when it has
// no such font.
int FontWidthsQuery(const char* face, int32_t height, int style, int32_t* widths);
// The width in twips of a character code (its low 8 bits) in the selected font.
int32_t CharWidth(int code);
// The sum of the widths of the bytes of text.
int32_t StringWidth(const char* text);
int32_t StringWidth(const char* text, size_t length);

}  // namespace pvx
