// The stand-in document routine of a filter whose format side is not built yet.
#include "pvx/exit_code.h"
#include "pvx/filter.h"

namespace pvx {

int FormatSideNotBuilt(int, char**) {
    return kExitSeparate;
}

}  // namespace pvx
