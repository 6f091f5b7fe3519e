// Spill files of a user dictionary that grows while memory is short: a block's contents are
// written out, the block released, a larger one allocated and the contents read back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spell::user {

// Writes size bytes to a fresh private spill file under directory (empty: the temporary
// directory); the file's path goes into path (room bytes). False when no file can be made.
bool SpillOut(const char* directory, const void* data, size_t size, char* path, size_t room);
// Reads the contents back into data and removes the file and its directory.
bool SpillBack(const char* path, void* data, size_t size);
// Removes a spill file and its directory without reading it.
void SpillDiscard(const char* path);

}  // namespace spell::user
