// Control words and control symbols of the document text.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Called after a backslash: reads and acts on one control word or control symbol.
int ReadControlWord(RtfReader& r);

}  // namespace pvx::rtf
