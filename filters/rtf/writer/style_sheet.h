// The style sheet and the lookup of styles by their intermediate numbers.
#pragma once

#include <cstdint>

namespace pvx {

// The position in the style table of an intermediate style number (the first match), or -1.
int FindStyleIndex(int32_t number);
// The indent value of an RTF style number (position + 2); INT32_MAX when it has none.
int32_t StyleIndentValue(int32_t style);

}  // namespace pvx
