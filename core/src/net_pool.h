// What the core's own network blocks need of a shared pool beyond its exports.
#pragma once

#include <cstdint>

#include "vlcore/network.h"

namespace vlcore {

// The pool's root block, which its owner keeps (0 until set).
uint32_t& PoolRoot(CorePool* pool);
void LockPool(CorePool* pool);
void UnlockPool(CorePool* pool);

// Machine-wide memory handles (net_ports.cpp), for the core's handle calls.
bool IsSharedHandle(CoreHandle handle);
void* SharedHandleLock(CoreHandle handle);
CoreStatus SharedHandleUnlock(CoreHandle handle);
CoreStatus SharedHandleFree(CoreHandle handle);
CoreStatus SharedHandleRealloc(CoreHandle handle, uint32_t size);
uint32_t SharedHandleSize(CoreHandle handle);
uint16_t SharedHandleType(CoreHandle handle);

// The network-buffer pool of this process's namespace (null when it cannot be had) and the
// list of registered core port blocks in it (net_ports.cpp).
CorePool* NetPool();
CorePoolList* RegisteredPorts();

}  // namespace vlcore
