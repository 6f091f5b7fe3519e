// The document's prefix: header, index area and the packets the reader takes in at the start.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Reads and checks the 16-byte header from the open input. Ends the run with 9 (not a
// WordPerfect 6.0 or 6.1 document) or 15 (protected).
void ReadWp6HeaderOf(Wp6Reader& r);
// Reads the index and the packets it lists: fonts, the initial font, the summary's place and
// the packets kept for lookup.
void ReadWp6Prefix(Wp6Reader& r);

}  // namespace pvx::wp6
