// Field access to a frame block (normal and enhanced layouts, from the block's start).
#pragma once

#include <cstdint>
#include <cstring>

#include "blocks.h"

namespace xpc::frm {

inline uint16_t Get16(const uint8_t* b, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, b + at, 2);
    return v;
}
inline void Put16(uint8_t* b, uint32_t at, uint16_t v) {
    std::memcpy(b + at, &v, 2);
}
inline uint32_t Get32(const uint8_t* b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}
inline void Put32(uint8_t* b, uint32_t at, uint32_t v) {
    std::memcpy(b + at, &v, 4);
}
inline FrameHead* Head(uint8_t* b) {
    return reinterpret_cast<FrameHead*>(b);
}

// Normal format: 14 STX, 15 n, 16 kind|LCI, 17 N(R)|N(S), 18 code, 19 header check, 21 data.
constexpr uint32_t kNLen = 15, kNKind = 16, kNSeq = 17, kNCode = 18, kNHcrc = 19, kNData = 21;
// Enhanced: 14 STX, 15 type, 16 n, 18 LCI, 20 N(R), 22 N(S), 24 header check, 26 data.
constexpr uint32_t kEType = 15, kELen = 16, kELci = 18, kENr = 20, kENs = 22, kEHcrc = 24,
                   kEData = 26;

inline uint16_t DataLength(const uint8_t* b, bool enhanced) {
    return enhanced ? Get16(b, kELen) : b[kNLen];
}
inline uint16_t Ns(const uint8_t* b, bool enhanced) {
    return enhanced ? Get16(b, kENs) : static_cast<uint16_t>(b[kNSeq] & 0x0F);
}
inline void SetNs(uint8_t* b, bool enhanced, uint16_t ns) {
    if (enhanced) {
        Put16(b, kENs, ns);
    } else {
        b[kNSeq] = static_cast<uint8_t>((b[kNSeq] & 0xF0) | (ns & 0x0F));
    }
}
// Wire length of a frame of data length n.
inline uint32_t WireLength(uint16_t n, bool enhanced) {
    return enhanced ? 12u + n + (n > 0 ? 4u : 0u) : 7u + n + (n > 0 ? 2u : 0u);
}
// Frame block size the format needs.
inline uint32_t BlockSize(bool enhanced) {
    return enhanced ? kEnhancedFrameBlock : kNormalFrameBlock;
}

}  // namespace xpc::frm
