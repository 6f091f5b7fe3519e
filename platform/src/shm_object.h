// POSIX shared-memory objects of this user, behind the named events and blocks.
#pragma once

#include <cstddef>
#include <string>

namespace plat::detail {

// The object path for a system name: "/vorlin-" and the name. Empty when the name is empty,
// too long, or holds a character other than letters, digits and ":._-".
std::string ShmPath(const std::string& name);

// Creates the object exclusively with mode 0600, sizes it and maps it read-write, zero-filled.
// Null on failure (nothing is left behind).
void* ShmCreate(const std::string& path, size_t size);
// Maps size bytes of an existing object when it belongs to this user and holds at least that
// many bytes; null otherwise.
void* ShmOpen(const std::string& path, size_t size);
void ShmUnmap(void* address, size_t size);
void ShmRemove(const std::string& path);

}  // namespace plat::detail
