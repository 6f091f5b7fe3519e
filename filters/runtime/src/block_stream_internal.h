// Block streaming of the intermediate data between a host and a filter.
#pragma once

#include <cstdint>

#include "run_internal.h"

namespace pvx::detail {

intptr_t BlockStart(const RunRequest& request);
int32_t BlockGet(void* buffer, int32_t size, intptr_t handle);
int32_t BlockPut(const void* block, int32_t length, intptr_t handle);
int32_t BlockStop(intptr_t handle);

}  // namespace pvx::detail
