// Reads and writes of the streamed intermediate (handle 999). Runs that stream their
// intermediate in blocks are not started yet, so no handle of this kind is ever given out.
#include "files_internal.h"

namespace pvx::detail {

int32_t TempBlockRead(void*, int32_t) {
    return -1;
}

int32_t TempBlockWrite(const void*, int32_t) {
    return -1;
}

}  // namespace pvx::detail
