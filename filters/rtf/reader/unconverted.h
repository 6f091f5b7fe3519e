// Destinations the reader does not convert pass on as raw RTF in an UnconvertedGroup record,
// so that an RTF writer can put them back.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// The keyword's group from its opening brace to its closing one, which is also given back
// to the main loop. Handler of \ftncn \revtbl \ftnsep \ftnsepc \filetbl, and the fallback of
// the readers that cannot get their memory.
void SkipDestination(RtfReader& r, int id);
int PassDestination(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
