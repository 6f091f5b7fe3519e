// Calls into the host's file callbacks, with the run's instance value first when it has one.
#pragma once

#include <cstdint>

#include "run_state.h"

namespace pvx::detail {

inline bool HostHas(int slot) {
    return g_run.ifs_mode && g_run.ifs[slot] != nullptr;
}

intptr_t HostOpen(const char* name, int mode, int tag);
int32_t HostRead(intptr_t handle, void* buffer, int32_t count);
int32_t HostWrite(intptr_t handle, const void* buffer, int32_t count);
int32_t HostClose(intptr_t handle);
int32_t HostSeek(intptr_t handle, int32_t offset, int32_t origin);
int32_t HostDelete(const char* name);
int32_t HostSize(const char* name);
int32_t HostExists(const char* name);

}  // namespace pvx::detail
