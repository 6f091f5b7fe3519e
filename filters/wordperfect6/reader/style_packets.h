// The fill, border and line styles that boxes, tables, paragraphs and pages name by prefix ID.
//
// Border word: one 4-bit line style per side, bits 12-15 top, 8-11 left, 4-7 bottom, 0-3
// right. Line styles: 0 none, 1-6 the numbered WordPerfect styles (values 0 to -5), 7 a
// hairline. Fill percent: 10, 20 ... 100 for the fill values 0, -1 ... -9, else 0.
#pragma once

#include <cstdint>
#include <optional>

#include "reader/reader_state.h"

namespace pvx::wp6 {

inline constexpr int kLineHairline = 7;

// On the sub-stream of a fill-style packet the caller has opened: the fill percent.
int32_t ReadFillStylePacket(Wp6Reader& r);
// On the sub-stream of a border-style packet: the border word. The packet's border widths and
// inner spacings go to the box being handled (nowhere without one).
uint16_t ReadBorderStylePacket(Wp6Reader& r);
// The line style of the line-style packet (type 0x42) with that index number; 0 when there is
// none.
int ReadLineStylePacket(Wp6Reader& r, int32_t id);

// The same for a packet named by index number, each read on a sub-stream of its own: nothing
// when the packet is not kept for lookup.
std::optional<int32_t> FillPercentOf(Wp6Reader& r, int32_t id);
std::optional<uint16_t> BorderWordOf(Wp6Reader& r, int32_t id);

// The fill percent of a fill value.
int32_t FillPercentFor(int32_t value);
// The line style of a numbered line-style value (0 to -5); 0 for any other.
int LineStyleFor(int32_t value);

}  // namespace pvx::wp6
