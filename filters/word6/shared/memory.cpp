// Memory the Word 6 filters cannot do without, and byte distances.
#include "pvx/memory.h"
#include "pvx/exit_code.h"
#include "pvx/run.h"
#include "word6_shared.h"

namespace word6 {
namespace {

// Allocates memory for callers that never see a null block, since a failure ends the run, through
// this handler first if one is set.
FatalExitFn g_exit = nullptr;

}  // namespace

void SetAllocFailureExit(FatalExitFn exit) {
    g_exit = exit;
}

void* AllocOrFail(size_t size) {
    void* block = pvx::MemAlloc(size);
    if (block != nullptr) return block;
    if (g_exit != nullptr) g_exit(pvx::kExitNoMemory);
    // Reached also when the handler returns; this call must not return.
    pvx::ExitConverter(pvx::kExitNoMemory);
}

void FreeBlock(void* block) {
    if (block != nullptr) pvx::MemFree(block);
}

// p must not lie before q, or the result wraps to a huge size.
size_t BytesBetween(const void* p, const void* q) {
    return static_cast<size_t>(static_cast<const char*>(p) - static_cast<const char*>(q));
}

}  // namespace word6
