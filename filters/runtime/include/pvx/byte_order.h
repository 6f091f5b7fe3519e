// Little- and big-endian fields in byte buffers. Order flag 1 means the field is stored
// big-endian; any other value means little-endian.
#pragma once

#include <cstdint>

namespace pvx {

// Swapping twice restores the value, so one call serves both reading and writing; the swap suits a
// little-endian host.
inline uint16_t ByteOrder16(uint16_t value, int order) {
    return order == 1 ? static_cast<uint16_t>((value >> 8) | (value << 8)) : value;
}

inline uint32_t ByteOrder32(uint32_t value, int order) {
    return order == 1 ? __builtin_bswap32(value) : value;
}

// Works byte by byte, so the field may sit at an odd address and the host's own order does not
// matter.
inline uint16_t GetUInt16(const void* bytes, int order) {
    auto* p = static_cast<const uint8_t*>(bytes);
    return order == 1 ? static_cast<uint16_t>(p[0] << 8 | p[1])
                      : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

inline int16_t GetInt16(const void* bytes, int order) {
    // The cast brings back the sign: FF FE with order 1 reads as 0xFFFE, giving -2.
    return static_cast<int16_t>(GetUInt16(bytes, order));
}

inline int32_t GetInt32(const void* bytes, int order) {
    auto* p = static_cast<const uint8_t*>(bytes);
    // Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would
    // overflow a signed int.
    uint32_t v = order == 1
                     ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                     : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    return static_cast<int32_t>(v);
}

inline void PutInt16(int32_t value, void* bytes, int order) {
    auto* p = static_cast<uint8_t*>(bytes);
    // Keeps the low 16 bits, so -2 and 65534 store the same bytes.
    auto v = static_cast<uint16_t>(value);
    if (order == 1) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

inline void PutInt32(int32_t value, void* bytes, int order) {
    auto* p = static_cast<uint8_t*>(bytes);
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        // Shifts run 24, 16, 8, 0 for order 1, otherwise 0, 8, 16, 24.
        int shift = order == 1 ? 24 - 8 * i : 8 * i;
        p[i] = static_cast<uint8_t>(v >> shift);
    }
}

}  // namespace pvx
