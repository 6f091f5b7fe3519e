// Little-endian values out of a byte buffer the caller has bounds-checked.
#pragma once

#include <cstdint>

namespace word6::reader {

inline uint16_t U16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline int16_t S16(const uint8_t* b) {
    return static_cast<int16_t>(U16(b));
}
inline uint32_t U32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace word6::reader
