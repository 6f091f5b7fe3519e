/*
 * Forwards each file operation to the host callback in its slot of g_run.ifs; the wrappers differ
 * only in slot and signature. When g_run.instance is set, the slot is cast to the instance form
 * and receives that value as its first argument. No slot is tested for null on this path, so
 * HostHas must be true for a slot before its wrapper is called.
 */
#include "host_files.h"

namespace pvx::detail {
namespace {

// Casts the slot to its plain or instance form and calls it.
template <typename Plain, typename Inst, typename... Args>
auto CallSlot(int slot, Args... args) {
    PvxCallback fn = g_run.ifs[slot];
    if (g_run.instance != nullptr) {
        return reinterpret_cast<Inst>(fn)(g_run.instance, args...);
    }
    return reinterpret_cast<Plain>(fn)(args...);
}

}  // namespace

intptr_t HostOpen(const char* name, int mode, int tag) {
    return CallSlot<PvxIfsOpenFn, PvxIfsOpenInstFn>(kIfsOpen, name, int32_t{mode}, int32_t{tag});
}

int32_t HostRead(intptr_t handle, void* buffer, int32_t count) {
    return CallSlot<PvxIfsReadFn, PvxIfsReadInstFn>(kIfsRead, handle, buffer, count);
}

int32_t HostWrite(intptr_t handle, const void* buffer, int32_t count) {
    return CallSlot<PvxIfsWriteFn, PvxIfsWriteInstFn>(kIfsWrite, handle, buffer, count);
}

int32_t HostClose(intptr_t handle) {
    return CallSlot<PvxIfsCloseFn, PvxIfsCloseInstFn>(kIfsClose, handle);
}

int32_t HostSeek(intptr_t handle, int32_t offset, int32_t origin) {
    return CallSlot<PvxIfsSeekFn, PvxIfsSeekInstFn>(kIfsSeek, handle, offset, origin);
}

int32_t HostDelete(const char* name) {
    return CallSlot<PvxIfsDeleteFn, PvxIfsDeleteInstFn>(kIfsDelete, name);
}

int32_t HostSize(const char* name) {
    return CallSlot<PvxIfsSizeFn, PvxIfsSizeInstFn>(kIfsSize, name);
}

int32_t HostExists(const char* name) {
    // The callback takes a second argument besides the name, which is passed as zero.
    return CallSlot<PvxIfsExistsFn, PvxIfsExistsInstFn>(kIfsExists, name, int32_t{0});
}

}  // namespace pvx::detail
