#pragma once

#include <cstddef>

namespace pvx::detail {

// Lets tests refuse allocations: the gate sees each requested size and answers whether the
// block may be had. Returns the previous gate.
using MemAllocGate = bool (*)(size_t size);
MemAllocGate SetMemAllocGate(MemAllocGate gate);
size_t MemBlockCount();

}  // namespace pvx::detail
