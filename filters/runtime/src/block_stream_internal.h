// Block streaming of the intermediate data between a host and a filter.
#pragma once

#include <cstdint>

#include "run_internal.h"

namespace pvx::detail {

// The block exports: handle 1 is the in-process run, any other non-zero handle a run in the
// separate converter program, 0 no run.
intptr_t BlockStart(const RunRequest& request);
int32_t BlockGet(void* buffer, int32_t size, intptr_t handle);
int32_t BlockPut(const void* block, int32_t length, intptr_t handle);
int32_t BlockStop(intptr_t handle);
// The instance forms set the host's instance value anew for the in-process run.
void BlockSetInstance(void* instance, intptr_t handle);

// The in-process road, without the claim: 1, or 0 when the run cannot start.
intptr_t BlockStartInProcess(Direction direction, const RunRequest& request);

// Runs handed to the separate converter program (their handles are not 0 or 1).
intptr_t SeparateStart(const RunRequest& request);
intptr_t SeparateStartTo(const RunRequest& request);
int32_t SeparateGetBlock(void* buffer, int32_t size, intptr_t handle);
int32_t SeparatePutBlock(const void* block, int32_t length, intptr_t handle);
int32_t SeparateStop(intptr_t handle);
int32_t SeparateStopTo(intptr_t handle);

}  // namespace pvx::detail
