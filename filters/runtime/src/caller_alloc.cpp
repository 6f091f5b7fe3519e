// Blocks handed to the host: a movable global-memory block with its handle stored in front
// of the caller's bytes, so CallerFree can find it again.
#include <cstring>

#include "platform/global_memory.h"
#include "pvx/run.h"
#include "run_state.h"

namespace pvx {
namespace {

constexpr size_t kHandleBytes = sizeof(plat::GlobalHandle);

}  // namespace

void* CallerAlloc(size_t size) {
    if (size > 0x7FFFFFF0u - kHandleBytes) return nullptr;
    const auto total = static_cast<uint32_t>(size + kHandleBytes);
    plat::GlobalHandle handle = detail::g_run.alloc != nullptr
                                    ? detail::g_run.alloc(plat::kGlobalShare, total)
                                    : plat::GlobalAlloc(plat::kGlobalShare, total);
    if (handle == 0) return nullptr;
    auto* block = static_cast<uint8_t*>(plat::GlobalLock(handle));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &handle, kHandleBytes);
    return block + kHandleBytes;
}

int CallerFree(void* address) {
    if (address == nullptr) return 0;
    plat::GlobalHandle handle;
    std::memcpy(&handle, static_cast<uint8_t*>(address) - kHandleBytes, kHandleBytes);
    plat::GlobalUnlock(handle);
    plat::GlobalFree(handle);
    return 0;
}

}  // namespace pvx
