// The blocks behind core memory handles, for the core's own use.
#pragma once

#include <cstdint>
#include <string>

#include "vlcore/types.h"

namespace vlcore {

// A new block holding the bytes (0 on failure).
CoreHandle NewBlock(uint16_t type, const void* bytes, size_t size);
CoreHandle NewBlock(uint16_t type, const std::string& bytes);
// A copy of a block's bytes; false for a bad handle.
bool BlockBytes(CoreHandle handle, std::string* bytes);
// The bytes from address to the end of the live block that holds it; -1 when no block does.
int64_t BytesToBlockEnd(const void* address);

}  // namespace vlcore
