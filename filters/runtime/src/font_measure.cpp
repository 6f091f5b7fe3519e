// The platform's font measurement.
//
// There is none: every face reports "no font", so the compiled-in tables give the widths and
// line and page breaks come out the same on every machine. A real font source takes the
// place of this one function.
#include "pvx/char_widths.h"

namespace pvx {

int FontWidthsQuery(const char* /*face*/, int32_t /*height*/, int /*style*/, int32_t* /*widths*/) {
    return -1;
}

}  // namespace pvx
