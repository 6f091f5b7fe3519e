// Exports of a "from" filter: foreign document -> intermediate format.
#include "block_stream_internal.h"
#include "pvx/abi.h"
#include "run_internal.h"

using pvx::detail::RunConverter;
using pvx::detail::RunRequest;

namespace {

// Gives the progress function the common pointer type a request holds. It must be cast back to its
// own type before it is called; a null pointer stays null.
PvxCallback AsCallback(PvxProgressFn progress) {
    return reinterpret_cast<PvxCallback>(progress);
}

}  // namespace

extern "C" {

// The unnamed argument is dropped and the request's options are null. RunRequest is filled by
// position, so the order of the values matters.
int32_t pvxf(const char* source, const char* intermediate, const char* format, const void*,
             PvxProgressFn progress) {
    return RunConverter(RunRequest{source, intermediate, format, nullptr, AsCallback(progress),
                                   nullptr, nullptr, nullptr});
}

// Differs from pvxf in passing the caller's allocator, which takes the seventh place in the
// request.
int32_t PLXFOEMalloc(const char* source, const char* intermediate, const char* format, const void*,
                     PvxProgressFn progress, PvxAllocFn alloc) {
    return RunConverter(RunRequest{source, intermediate, format, nullptr, AsCallback(progress),
                                   nullptr, alloc, nullptr});
}

int32_t PLXfrom(const char* source, const char* intermediate, const char* format,
                const char* const* options, PvxProgressFn progress) {
    return RunConverter(RunRequest{source, intermediate, format, options, AsCallback(progress),
                                   nullptr, nullptr, nullptr});
}

int32_t PLXfromIFS(const char* source, const char* intermediate, const char* format,
                   const char* const* options, PvxProgressFn progress,
                   const PvxCallback* callbacks) {
    return RunConverter(RunRequest{source, intermediate, format, options, AsCallback(progress),
                                   callbacks, nullptr, nullptr});
}

// The last argument is ignored, so the run gets the same request as from PLXfromIFS.
int32_t FilterFrom(const char* source, const char* intermediate, const char* format,
                   const char* const* options, PvxProgressFn progress, const PvxCallback* callbacks,
                   const void*) {
    return RunConverter(RunRequest{source, intermediate, format, options, AsCallback(progress),
                                   callbacks, nullptr, nullptr});
}

// There is no progress argument here, so that place is null. The returned value is the handle the
// two calls below expect.
intptr_t StartPLXConverter(const char* source, const char* intermediate, const char* format,
                           const char* const* options, const PvxCallback* callbacks) {
    return pvx::detail::BlockStart(
        RunRequest{source, intermediate, format, options, nullptr, callbacks, nullptr, nullptr});
}

// Buffer and size come before the handle, and BlockGet's result goes back unchanged.
int32_t GetPLXTempBlock(void* buffer, int32_t size, intptr_t handle) {
    return pvx::detail::BlockGet(buffer, size, handle);
}

int32_t StopPLXConverter(intptr_t handle) {
    return pvx::detail::BlockStop(handle);
}

}  // extern "C"
