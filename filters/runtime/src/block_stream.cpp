// Block streaming is not offered yet: a start reports failure (0), so a host falls back to
// whole-file runs, and the block calls find no run.
#include "block_stream_internal.h"

namespace pvx::detail {

intptr_t BlockStart(const RunRequest&) {
    return 0;
}

int32_t BlockGet(void*, int32_t, intptr_t) {
    return 0;
}

int32_t BlockPut(const void*, int32_t, intptr_t) {
    return 0;
}

int32_t BlockStop(intptr_t) {
    return 0;
}

}  // namespace pvx::detail
