/*
 * Takes the storage of agents and action contexts from the core's allocator and supplies two hooks
 * for a run: how its database is opened, and where its formula calls go.
 */
#include "executive/agent_classes.h"

#include "executive/run_data.h"
#include "vlcore/database.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {

// Because this is noexcept, a null block makes the new expression yield null without running the
// constructor, which is why RunAgent can test its pointers.
void* SkdrAgent::operator new(size_t size) noexcept {
    return CoreAlloc(static_cast<uint32_t>(size));
}

void SkdrAgent::operator delete(void* block) noexcept {
    CoreFree(block);
}

CoreStatus SkdrAgent::OpenRunDatabase(CoreDb* db, int* must_close) {
    if (db == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *db = 0;
    if (must_close != nullptr) *must_close = 0;
    char path[257];
    CoreStatus status = CoreDbPathInfo(Database(), nullptr, path);
    if (status != CORE_NOERROR) return status;
    const bool workstation = CorePlatformValue(0, 0x901) == 0;
    if (in_process_ != 0 && workstation)
        status = CoreDbOpenEx(path, 0x6000, 0, 0, db, nullptr, nullptr);
    else
        status = DbOpenWithAccessControl(path, db);
    // Set only after a successful open, so a caller is not told to close a database that was never
    // opened.
    if (status == CORE_NOERROR && must_close != nullptr) *must_close = 1;
    return status;
}

void* SkdrActionCtx::operator new(size_t size) noexcept {
    return CoreAlloc(static_cast<uint32_t>(size));
}

void SkdrActionCtx::operator delete(void* block) noexcept {
    CoreFree(block);
}

CoreStatus SkdrActionCtx::PassToRunContext(void* argument) {
    CoreRunContextCall(argument, formula_, run_data_ != nullptr ? run_data_->bytes : nullptr);
    return CORE_NOERROR;
}

}  // namespace skdr
