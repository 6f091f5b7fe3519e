// Run memory: zero-filled blocks on one list, all freed at the end of the run.
#pragma once

#include <cstddef>

namespace pvx {

// A zero-filled block of size bytes (and two spare bytes behind it), or null.
void* MemAlloc(size_t size);
// Frees a block from MemAlloc; any other pointer (or null) is ignored.
void MemFree(void* block);
// Frees every block of the run.
void MemFreeAll();
// A run-memory copy of text, or null.
char* MemStrDup(const char* text);

}  // namespace pvx
