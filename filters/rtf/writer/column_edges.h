// The edges of the columns of a ColumnDefinition record.
#pragma once

#include "writer/layout_state.h"

namespace pvx {

// Reads n triples of character columns (left, right, a value) and then n triples of twips,
// which replace the columns when the first twips pair is present; edges past capacity are
// read and dropped.
void ReadColumnEdges(int n, RtfColumnEdges* edges, int capacity);

}  // namespace pvx
