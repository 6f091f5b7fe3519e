// Exports of a "to" filter: intermediate format -> foreign document.
#include "block_stream_internal.h"
#include "pvx/abi.h"
#include "pvx/filter.h"
#include "run_internal.h"

using pvx::detail::RunRequest;

namespace {

// The cast hides the signature. Requests built here have a null instance and carry the plain
// progress form, while the instance exports store a PvxProgressInstFn in the same place.
PvxCallback AsCallback(PvxProgressFn progress) {
    return reinterpret_cast<PvxCallback>(progress);
}

// The Tarnly writer's later runtime takes the in-process claim for its "to" runs too.
int RunTo(const RunRequest& request) {
    // Chosen anew at each call from the loaded filter's description. The one-call exports below go
    // through here; StartPLXConverter hands its request to BlockStart instead.
    return pvx::ThisFilter().later_runtime ? pvx::detail::RunConverterToEx(request)
                                           : pvx::detail::RunConverterTo(request);
}

}  // namespace

extern "C" {

// The intermediate is the input here, so it takes the request's first place, where a "from" run
// has its source document.
int32_t pvxt(const char* intermediate, const char* document, const char* format, const void*,
             PvxProgressFn progress) {
    return RunTo(RunRequest{intermediate, document, format, nullptr, AsCallback(progress), nullptr,
                            nullptr, nullptr});
}

// The allocator goes in the seventh place, behind the null callback table.
int32_t PLXTOEMalloc(const char* intermediate, const char* document, const char* format,
                     const void*, PvxProgressFn progress, PvxAllocFn alloc) {
    return RunTo(RunRequest{intermediate, document, format, nullptr, AsCallback(progress), nullptr,
                            alloc, nullptr});
}

int32_t PLXto(const char* intermediate, const char* document, const char* format,
              const char* const* options, PvxProgressFn progress) {
    return RunTo(RunRequest{intermediate, document, format, options, AsCallback(progress), nullptr,
                            nullptr, nullptr});
}

int32_t PLXtoIFS(const char* intermediate, const char* document, const char* format,
                 const char* const* options, PvxProgressFn progress, const PvxCallback* callbacks) {
    return RunTo(RunRequest{intermediate, document, format, options, AsCallback(progress),
                            callbacks, nullptr, nullptr});
}

int32_t FilterTo(const char* intermediate, const char* document, const char* format,
                 const char* const* options, PvxProgressFn progress, const PvxCallback* callbacks,
                 const void*) {
    return RunTo(RunRequest{intermediate, document, format, options, AsCallback(progress),
                            callbacks, nullptr, nullptr});
}

// This name and StopPLXConverter are also defined with C linkage for the "from" direction, so one
// module cannot link both sets.
intptr_t StartPLXConverter(const char* intermediate, const char* document, const char* format,
                           const char* const* options, const PvxCallback* callbacks) {
    return pvx::detail::BlockStart(
        RunRequest{intermediate, document, format, options, nullptr, callbacks, nullptr, nullptr});
}

// Takes blocks of the intermediate from the caller, the reverse of GetPLXTempBlock; the handle is
// the one StartPLXConverter returned.
int32_t PutPLXTempBlock(const void* block, int32_t length, intptr_t handle) {
    return pvx::detail::BlockPut(block, length, handle);
}

int32_t StopPLXConverter(intptr_t handle) {
    return pvx::detail::BlockStop(handle);
}

}  // extern "C"
