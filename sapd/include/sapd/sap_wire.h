// Service Advertising Protocol datagrams, as vsapdmn sends and answers them on IPX socket
// 0x452. All numbers are big-endian; a service type is kept as the two bytes it is on the wire.
//
//   query:    operation (2: 1 general, 3 nearest), service type (2; FF FF: all types)
//   response: operation (2: 2 general, 4 nearest), then one to three entries of 64 bytes:
//             type (2), name (48, NUL-padded; no NUL when 48 long), net (4), node (6),
//             socket (2), hops (2: 1, or 16 for a service going down)
#pragma once

#include <cstddef>
#include <cstdint>

namespace sapd {

inline constexpr uint16_t kSapSocket = 0x452;
inline constexpr int kSapProtocol = 1000;  // IPX packet type 0

inline constexpr uint16_t kGeneralQuery = 1;
inline constexpr uint16_t kGeneralResponse = 2;
inline constexpr uint16_t kNearestQuery = 3;
inline constexpr uint16_t kNearestResponse = 4;

inline constexpr size_t kQueryMinSize = 4;
inline constexpr size_t kQueryMaxSize = 450;
inline constexpr size_t kEntrySize = 64;
inline constexpr size_t kEntriesPerResponse = 3;
inline constexpr size_t kResponseMaxSize = 2 + kEntrySize * kEntriesPerResponse;  // 194

// Offsets inside an entry.
inline constexpr size_t kEntryType = 0;
inline constexpr size_t kEntryName = 2;
inline constexpr size_t kEntryNameSize = 48;
inline constexpr size_t kEntryAddress = 50;
inline constexpr size_t kEntryHops = 62;

inline constexpr uint16_t kHopsReachable = 1;
inline constexpr uint16_t kHopsGoingDown = 16;
inline constexpr uint8_t kAllTypes[2] = {0xFF, 0xFF};

inline uint16_t GetBe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

}  // namespace sapd
