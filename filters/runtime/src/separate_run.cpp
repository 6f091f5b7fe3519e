// Whole runs handed to the separate converter program: the program drives, and every signal
// it gives is a progress report to relay to the host, or the end with the run's result.
#include <algorithm>
#include <new>

#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "run_internal.h"
#include "separate_handle.h"

namespace pvx::detail {
namespace {

namespace sb = separate;

int32_t CallProgress(const RunRequest& r, int32_t percent) {
    if (r.instance != nullptr) {
        return reinterpret_cast<PvxProgressInstFn>(r.progress)(r.instance, percent);
    }
    return reinterpret_cast<PvxProgressFn>(r.progress)(percent);
}

// The program's result as a host may see it; anything else is a damaged exchange.
int ResultFrom(int32_t status) {
    if (status == kExitInternalSuccess) return kExitSuccess;
    if (status < 0 || status > kExitInternalSuccess) return kExitSeparate;
    return status;
}

int WholeRun(const RunRequest& r, int32_t command, Direction direction) {
    std::unique_ptr<SeparateHandle> h;
    int code = SeparateOpen(
        SeparateArgs{command, direction, r.first, r.second, r.format, r.options, true}, h);
    if (code != 0) return code;
    // The block was zero-filled, so "done" is 0 before the program can have set it.
    if (!SeparateWaitReady(*h)) {
        SeparateClose(*h);
        return kExitSeparate;
    }
    uint8_t* block = h->bytes();
    for (;;) {
        if (!SeparateAwaitProgram(*h)) {
            SeparateClose(*h);
            return kExitSeparate;
        }
        if (sb::GetInt(block, sb::kDone) == 1) break;
        if (r.progress != nullptr) {
            int32_t percent = std::clamp(sb::GetInt(block, sb::kProgress), 0, 100);
            sb::SetInt(block, sb::kStatus, CallProgress(r, percent));
        }
        h->subordinate->Set();
    }
    code = ResultFrom(sb::GetInt(block, sb::kStatus));
    SeparateClose(*h);
    return code;
}

}  // namespace

// The callbacks table stays behind; the host's progress callback is relayed, with the
// instance value first when the run has one.
int SeparateRun(const RunRequest& request) {
    try {
        return WholeRun(request, sb::kRunFrom, Direction::From);
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    }
}

int SeparateRunTo(const RunRequest& request) {
    try {
        return WholeRun(request, sb::kRunTo, Direction::To);
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    }
}

}  // namespace pvx::detail
