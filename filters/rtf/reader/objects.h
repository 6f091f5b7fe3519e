// Embedded OLE 1.0 objects (\object groups) and \bin outside a picture.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// \objdata, \objclass, \objtopic, \objitem, \objname, \objsect, \objalias, \objw, \objh,
// \objscalex, \objscaley.
int ReadObject(RtfReader& r, int id, int code);
// \bin outside a picture header: its raw bytes are passed over.
int SkipBinary(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
