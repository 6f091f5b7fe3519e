// Pictures: \pict groups and the external graphic \NeXTGraphic, handed to the runtime's
// picture routines.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// \pict: the picture header, then the data; the group's closing brace is given back.
int ReadPicture(RtfReader& r, int id, int code);
// \NeXTGraphic: a picture file the document names, with its \width and \height.
int ReadExternalGraphic(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
