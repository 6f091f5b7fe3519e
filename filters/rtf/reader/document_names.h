// Files a document names (an included text): what the stream may say about them.
#pragma once

#include <string>

#include "reader/reader_state.h"

namespace pvx::rtf {

// A name that stays inside the source document's directory (relative, no ".." part) is
// given as the path there when such a file exists, else as the document gives it. Any other
// name may not lead a reader of the stream out of that directory: it is given by its base
// name alone.
std::string NameForStream(const RtfReader& r, const std::string& name);

}  // namespace pvx::rtf
