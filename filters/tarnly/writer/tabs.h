// Tab stops, line spacing and the tags that carry them: the ruler <:R1,n,kind,position,...>
// and the spacing <:S+twips>.
#pragma once

#include <cstdint>

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// The kind code of a stop: 1 left, 2 centre, 3 right, 4 decimal ('L', 'C', 'R', 'D'; 0 for
// a kind letter 0, left for any other), plus 0x4000, 0x8000 or 0xC000 for a leader '-', '.'
// or '_'.
int32_t TabKind(int kind_letter, int leader);
// The ruler tag of a state's stops. A reader takes at most 299 characters of a tag's
// parameters: stops that would not fit are left out.
void WriteRulerTag(const FormatState& state, int queue);
void WriteSpacingTag(TarnlyWriter& w, int queue);
// Whether the state's stops differ from those of the current layout's first column.
bool TabsDiffer(const TarnlyWriter& w);
// Stops measured from the page's left edge, from the text's left edge instead.
void TabsFromMargin(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
