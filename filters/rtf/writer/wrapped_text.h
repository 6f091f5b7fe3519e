// Text that a record wraps: converted up to the wrapper's RS.
#pragma once

namespace pvx {

int WriteWrappedText(int parameter, int code);

}  // namespace pvx
