// The look-ahead of a header or footer start: what its begin and end records say.
#pragma once

#include <cstdint>

namespace pvx {

struct HeaderFooterShape {
    int alignment = 0;  // 0 centred, 1 left, 2 right, 3 justified; -1 not given
    int32_t lines = 1;  // 1, and one for each paragraph or line end inside
    int selection = 0;  // the end record's selection
    bool first_page = false;
};

// Called with the begin record's code read: reads its parameters and the content up to the
// HeaderFooterEnd record and gives every byte back. Without a byte queue the shape is
// selection 0, centred, one line.
HeaderFooterShape ScanHeaderFooter();

}  // namespace pvx
