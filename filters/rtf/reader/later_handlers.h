// Handlers of the picture and object keywords, whose reader is still to come.
//
// Until it arrives these keywords are handled cleanly: a picture or object destination
// skips its whole group (binary data as data), any other keyword drops its number.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Skips the rest of the keyword's group; the main loop closes it.
int SkipDestinationGroup(RtfReader& r, int id, int code);
// Drops the keyword's number and a blank behind it.
int IgnoreKeyword(RtfReader& r, int id, int code);
int SkipBinary(RtfReader& r, int id, int code);  // \bin outside a picture

}  // namespace pvx::rtf
