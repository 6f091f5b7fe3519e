// Table caches of the compound-file code on temporaries of their own.
#pragma once

#include <cstdint>
#include <string>

namespace cfb {

// A paged cache (created, mode 2) on a fresh temporary beside the intermediate file, made
// exclusively and recorded for deletion at the end of the run; the cache reopens it for every
// page transfer as the same file, never through a link. The cache handle, or -1 (the name is
// empty when no temporary could be made, and the file is gone again otherwise).
int OpenTempCache(int32_t page_size, std::string& name);
// Closes the cache and deletes its file. 0.
int CloseTempCache(int handle, const char* name);

}  // namespace cfb
