// Random bytes from the operating system.
#pragma once

#include <cstddef>

namespace plat {

// Fills buffer with size unpredictable bytes; false when the system cannot supply them.
bool RandomBytes(void* buffer, size_t size);

}  // namespace plat
