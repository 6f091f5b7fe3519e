// POSIX shared-memory objects of this user, behind the named events and blocks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
// Opens the object read-only when it belongs to this user; -1 otherwise. The caller closes it.
int ShmOpenDescriptor(const std::string& path);
// The system names (without the object prefix) of this user's objects whose names begin with
// prefix, sorted.
std::vector<std::string> ShmList(const std::string& prefix);

}  // namespace plat::detail
