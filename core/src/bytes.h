// Little-endian reads and writes of the core's stored and shared layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vlcore {

// Built from single bytes, so p may be unaligned and the result is the same on any host: bytes 34
// 12 read as 0x1234. The caller must make sure that enough bytes are there.
inline uint16_t Get16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t Get32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline uint64_t Get64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t{Get32(b)} | (uint64_t{Get32(b + 4)} << 32);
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
inline void Put64(void* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(static_cast<uint8_t*>(p) + 4, static_cast<uint32_t>(v >> 32));
}

// Appends raw bytes, zeros included, so the string must be handled by its size and not as C text.
inline void Append16(std::string& s, uint16_t v) {
    char b[2];
    Put16(b, v);
    s.append(b, 2);
}
inline void Append32(std::string& s, uint32_t v) {
    char b[4];
    Put32(b, v);
    s.append(b, 4);
}
inline void Append64(std::string& s, uint64_t v) {
    char b[8];
    Put64(b, v);
    s.append(b, 8);
}

inline double GetDouble(const void* p) {
    uint64_t bits = Get64(p);
    double d;
    // Copying the bits avoids the aliasing trouble of a pointer cast and keeps every value exact,
    // NaN included.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline void PutDouble(void* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Put64(p, bits);
}

}  // namespace vlcore
