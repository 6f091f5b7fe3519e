// Runs that the in-process claim turns away go to the separate converter program. That
// program is not part of this build yet, which the host sees as a missing converter (16).
#include "pvx/exit_code.h"
#include "run_internal.h"

namespace pvx::detail {

int SeparateRun(const RunRequest&) {
    return kExitSeparate;
}

int SeparateRunTo(const RunRequest&) {
    return kExitSeparate;
}

}  // namespace pvx::detail
