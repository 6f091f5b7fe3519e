// Movable global memory: blocks a filter and its host hand to each other by handle.
//
// A handle is the address of a small header that describes the block, so a host and a
// filter that each carry their own copy of this code can lock each other's blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

using GlobalHandle = uintptr_t;

inline constexpr uint32_t kGlobalShare = 0x2000;
inline constexpr uint32_t kGlobalZeroInit = 0x0040;

// 0 when the block cannot be had.
GlobalHandle GlobalAlloc(uint32_t flags, size_t size);
// The block's bytes, or null for a handle this code did not give out or one already freed.
void* GlobalLock(GlobalHandle handle);
bool GlobalUnlock(GlobalHandle handle);
// The usable size of the block, 0 for an unknown handle.
size_t GlobalSize(GlobalHandle handle);
// 0 on success; the handle itself when it is not a live block.
GlobalHandle GlobalFree(GlobalHandle handle);

}  // namespace plat
