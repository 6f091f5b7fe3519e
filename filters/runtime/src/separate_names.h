// Names and places of the objects through which a filter hands runs over.
#pragma once

#include <cstddef>
#include <string>

namespace pvx::detail {

// Eight upper-case hex digits, fresh for each call: the clock, a value of this library and a
// counter as the system makes them, mixed with random bits so that no other user can guess
// the next name.
std::string UniqueHexName();
// The filter library's own full path, and its directory with a trailing '/' (empty when it
// cannot be told).
std::string LibraryPath();
std::string ModuleDirectory();
// The separate converter program beside the library.
std::string SeparateProgramPath();
// The size of the shared file and its mapping for a memory page size (0: not reported).
size_t SharedFileSize(size_t page_size);

}  // namespace pvx::detail
