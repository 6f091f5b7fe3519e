// \gutter: the binding gutter of the page.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

// Writes Gutter with the width in columns.
int SetGutter(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
