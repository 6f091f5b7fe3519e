// Fonts and colours: the font table of the stream and the font-and-colour tag <:f...>.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// <:f{size},{blank}{face},{red},{green},{blue}>: the size when a font was given, the face
// when the font table names it, the colour when one was given (else an empty colour part).
// With use_pending false a pending font or colour of the paragraph is written instead.
void WriteFontTag(TarnlyWriter& w, bool use_pending, int queue);
// The index of a font number in the table, or -1.
int FindFont(const TarnlyWriter& w, int32_t number);

// The parameters of FontChange: the pitch as a size (0 taken as 12), the font number, the
// size in twips (the size x 20 when the record has none).
void ReadFontParams(TarnlyWriter& w, int32_t& size, int32_t& number, int32_t& twips);
// The three components of ColorOn (the palette index before them is passed over).
void ReadColorParams(TarnlyWriter& w, int32_t& red, int32_t& green, int32_t& blue);

}  // namespace pvx::tarnly::writer
