// Records that several handlers write from the formatting state, and the tab-stop search.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::wp6 {

// LeftRightMargins from the margins and paragraph indents; the current left position becomes
// the left edge.
void EmitLeftRightMargins(Wp6Reader& r);
// The tab stops as a TabStopScale ruler and, through the runtime's shared table, a
// TabStopTable. Nothing without stops.
void EmitTabSet(Wp6Reader& r);
// FontChange for the current font at its size, scaled by the relative-size flags.
void EmitFontChange(Wp6Reader& r);
// FontChange from one size of the current font to another (the relative-size attributes).
void EmitFontSizeChange(Wp6Reader& r, int32_t old_size, int32_t new_size);
void EmitColor(int red, int green, int blue);

// The tab stop nearest to position a. reference 1 or 2 picks the base the stops are measured
// from, direction 1 the last stop before a, 2 the first after it, 4 one exactly at it; result
// 1 gives the stop's index, any other value its position. -1 when there is none.
int32_t FindTabStop(const Wp6Reader& r, int32_t a, int reference, int direction, int result);

// Inserts a stop at index (the stops from there move up, the last falling off when all 256
// slots are full), or removes the stop at index.
void InsertTabStop(DocumentState& s, int index, int32_t position, uint8_t kind, uint8_t leader);
void RemoveTabStop(DocumentState& s, int index);

// The current font, or null when the list has none.
const Wp6FontEntry* CurrentFont(const Wp6Reader& r);

}  // namespace pvx::wp6
