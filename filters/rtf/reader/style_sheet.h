// The \stylesheet destination: its entries become the run's style table, and each new style
// one NamedFormatDefinition record (the style's codes, NamedFormatOffCodes, the codes that
// undo them).
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Handler of \stylesheet: reads the group, writes the definitions and gives the group's
// closing brace back to the main loop.
int ReadStyleSheet(RtfReader& r, int id, int code);

// The definitions of the counted styles from position `first` on.
void WriteStyleDefinitions(RtfReader& r, int first);

}  // namespace pvx::rtf
