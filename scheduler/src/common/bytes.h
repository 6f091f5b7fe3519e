// Little-endian reads and writes of the records and blocks the scheduler shares.
#pragma once

#include <cstdint>
#include <cstring>

#include "vlcore/types.h"

namespace skdr {

inline uint16_t Get16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t Get32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline void Put16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline TIMEDATE GetTime(const void* p) {
    TIMEDATE t;
    std::memcpy(t.bytes, p, 8);
    return t;
}
inline void PutTime(void* p, const TIMEDATE& t) {
    std::memcpy(p, t.bytes, 8);
}

// Copies the text of a fixed field of size bytes (which may lack its NUL) into a buffer of
// size bytes: at most size - 1 bytes and a NUL.
inline void CopyField(char* destination, const void* field, size_t size) {
    const auto* b = static_cast<const char*>(field);
    size_t n = 0;
    while (n + 1 < size && b[n] != '\0')
        ++n;
    std::memcpy(destination, b, n);
    destination[n] = '\0';
}

}  // namespace skdr
