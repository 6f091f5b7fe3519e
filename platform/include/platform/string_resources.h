// String resources: the texts a library carries in its string table, compiled in.
#pragma once

#include <cstdint>
#include <span>

namespace plat {

struct StringResource {
    uint32_t id;
    const char* text;  // bytes in the library's own 8-bit code page
};

// Copies at most size - 1 bytes of string id into buffer and terminates it; returns the
// number of bytes copied, 0 when the string is missing (the buffer then holds "").
int32_t LoadString(std::span<const StringResource> table, uint32_t id, char* buffer, int32_t size);

}  // namespace plat
