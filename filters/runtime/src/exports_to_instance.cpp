// The instance forms of the Tarnly writer's exports: the host's instance value comes first
// and is passed back as the first argument of every callback of the run.
#include "block_stream_internal.h"
#include "info_internal.h"
#include "pvx/abi.h"
#include "run_internal.h"

using pvx::detail::RunRequest;

extern "C" {

int32_t iPLXto(void* instance, const char* intermediate, const char* document, const char* format,
               const char* const* options, PvxProgressInstFn progress) {
    return pvx::detail::RunConverterToEx(RunRequest{intermediate, document, format, options,
                                                    reinterpret_cast<PvxCallback>(progress),
                                                    nullptr, nullptr, instance});
}

int32_t iPLXtoIFS(void* instance, const char* intermediate, const char* document,
                  const char* format, const char* const* options, PvxProgressInstFn progress,
                  const PvxCallback* callbacks) {
    return pvx::detail::RunConverterToEx(RunRequest{intermediate, document, format, options,
                                                    reinterpret_cast<PvxCallback>(progress),
                                                    callbacks, nullptr, instance});
}

intptr_t iStartPLXConverter(void* instance, const char* intermediate, const char* document,
                            const char* format, const char* const* options,
                            const PvxCallback* callbacks) {
    return pvx::detail::BlockStart(
        RunRequest{intermediate, document, format, options, nullptr, callbacks, nullptr, instance});
}

// The instance value given with a block call is the one the run's callbacks receive from
// then on.
int32_t iPutPLXTempBlock(void* instance, const void* block, int32_t length, intptr_t handle) {
    pvx::detail::BlockSetInstance(instance, handle);
    return pvx::detail::BlockPut(block, length, handle);
}

int32_t iStopPLXConverter(void* instance, intptr_t handle) {
    pvx::detail::BlockSetInstance(instance, handle);
    return pvx::detail::BlockStop(handle);
}

int32_t iPLXGetInfo(void*, int32_t type, intptr_t argument, char* buffer) {
    return pvx::detail::GetInfo(type, argument, buffer);
}

}  // extern "C"
