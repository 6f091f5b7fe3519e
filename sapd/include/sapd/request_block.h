// The request block and the named objects through which the product's server hands vsapdmn
// its advertise and withdraw requests. The server (sap-client plays it) creates the block and
// the four client events; the daemon serves one request at a time:
//
//   daemon: signals GetReq, waits for Submit      server: waits for GetReq, fills the block,
//   daemon: serves it, writes the result,                  signals Submit, waits for Complete,
//           signals Complete                               reads the result
#pragma once

#include <cstddef>
#include <cstdint>

namespace sapd {

// The block: 90 bytes, little-endian.
inline constexpr size_t kBlockSize = 90;
inline constexpr size_t kActiveOffset = 0;    // u32: set by the server, cleared by the daemon
inline constexpr size_t kRequestOffset = 16;  // u16: one of Request
inline constexpr size_t kNameOffset = 18;     // 48 bytes, NUL-terminated when shorter
inline constexpr size_t kTypeOffset = 66;     // 2 bytes, as on the wire (big-endian)
inline constexpr size_t kAddressOffset = 68;  // net 4, node 6, socket 2, as on the wire
inline constexpr size_t kInitOffset = 80;     // u32: the daemon writes 0 at its start
inline constexpr size_t kResultOffset = 84;   // u32: the result of the last request
inline constexpr size_t kDebugOffset = 88;    // u16: nonzero turns full debug on, 0 off
inline constexpr size_t kNameSize = 48;
inline constexpr size_t kAddressSize = 12;

enum Request : uint16_t { kAdvertise = 1, kWithdraw = 2, kSetDebug = 5 };

// Results of requests and of the daemon's own steps.
enum Result : uint32_t {
    kOk = 0,
    kSapSocketInUse = 1,
    kSocketSetupFailed = 3,
    kServiceNotFound = 4,
    kSocketError = 6,
    kFatalSocketError = 7,
    kTableMemory = 20,
    kThreadNotCreated = 30,
    kClientEventMissing = 45,
    kClientWaitFailed = 46,
};

// The fixed names, each taken inside the namespace of VLCORE_NS (plat::NamespacedName).
inline constexpr const char* kBlockName = "VorlinSapSharedMemObject";
inline constexpr const char* kDaemonLockName = "VorlinSapMutex";
inline constexpr const char* kDaemonEventName = "VorlinSapDaemonEvent";
inline constexpr const char* kGetRequestEventName = "VorlinSapGetReqEvent";
inline constexpr const char* kSubmitEventName = "VorlinSapAdvReqSubmitEvent";
inline constexpr const char* kCompleteEventName = "VorlinSapAdvReqCompleteEvent";

inline uint16_t GetLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace sapd
