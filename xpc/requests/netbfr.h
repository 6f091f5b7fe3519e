// The fields of a core network buffer (NETBFR) and of its data block's 82-byte header that
// the driver reads and writes, at their fixed offsets.
#pragma once

#include <cstdint>
#include <cstring>

#include "vlcore/memory.h"
#include "vlcore/network.h"

namespace xpc {

namespace nb {
constexpr uint32_t kSession = 0x1C, kFunction = 0x20, kFlags = 0x22, kStatus = 0x24, kData = 0x2A,
                   kLength = 0x30, kAddress = 0x34, kListenValue = 0x38, kTimeout = 0x3C,
                   kService = 0x40, kEnded = 0x4E, kWaitTimeout = 0x52;
// Flags.
constexpr uint16_t kMadeByDriver = 0x10, kClearedAtCompletion = 0x80, kCompleted = 0x400;
// The data block's header.
constexpr uint32_t kHeaderService = 0, kHeaderQueue = 2, kHeaderEvent = 6, kHeaderSize = 82;
}  // namespace nb

// A buffer seen through its handle; every access is bounded by the block.
class Netbfr {
  public:
    explicit Netbfr(uint32_t handle) : handle_(handle), block_(CoreNetbfrBlock(handle)) {}
    bool valid() const { return block_ != nullptr; }
    uint32_t handle() const { return handle_; }
    template <class T>
    T Get(uint32_t at) const {
        T v{};
        if (block_ != nullptr) std::memcpy(&v, block_ + at, sizeof v);
        return v;
    }
    template <class T>
    void Put(uint32_t at, T v) {
        if (block_ != nullptr) std::memcpy(block_ + at, &v, sizeof v);
    }
    uint16_t function() const { return Get<uint16_t>(nb::kFunction); }
    uint16_t flags() const { return Get<uint16_t>(nb::kFlags); }
    uint16_t status() const { return Get<uint16_t>(nb::kStatus); }
    uint32_t session() const { return Get<uint32_t>(nb::kSession); }
    uint16_t service() const { return Get<uint16_t>(nb::kService); }
    // The data block's header (null without one).
    uint8_t* header() const {
        uint8_t* payload = CoreNetbfrData(handle_);
        return payload != nullptr ? payload - nb::kHeaderSize : nullptr;
    }
    uint8_t* payload() const { return CoreNetbfrData(handle_); }
    // The payload's size in bytes (0 without a data block).
    uint32_t payload_size() const {
        const uint32_t all = CoreHandleSize(Get<uint32_t>(nb::kData));
        return all > nb::kHeaderSize ? all - nb::kHeaderSize : 0;
    }

  private:
    uint32_t handle_;
    uint8_t* block_;
};

}  // namespace xpc
