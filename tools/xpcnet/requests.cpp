#include "requests.h"

#include <time.h>

#include <cstring>

#include "vlcore/network.h"

namespace xpcnet {
namespace {

constexpr uint32_t kFunction = 0x20, kStatus = 0x24, kService = 0x40;

double Seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

bool RunRequest(Client& c, uint16_t function, const std::vector<uint8_t>& payload, Outcome* out) {
    const auto size = static_cast<uint16_t>(payload.size() < 16 ? 16 : payload.size());
    uint32_t b = 0;
    const uint16_t made = CoreNetbfrAlloc(c.port, size, size, &b);
    if (made != 0) {
        out->status = made;
        return false;
    }
    c.driver.AllocBuffer(b);
    uint8_t* block = CoreNetbfrBlock(b);
    std::memcpy(block + kFunction, &function, 2);
    const uint16_t service = 0;
    std::memcpy(block + kService, &service, 2);
    std::memcpy(CoreNetbfrData(b), payload.data(), payload.size());
    const double start = Seconds();
    c.driver.QueueIO(c.port, b);
    c.driver.Wait(c.port, b, 1);
    out->seconds = Seconds() - start;
    std::memcpy(&out->status, block + kStatus, 2);
    out->payload.assign(CoreNetbfrData(b), CoreNetbfrData(b) + payload.size());
    c.driver.FreeBuffer(b);
    CoreNetbfrFree(b);
    return true;
}

}  // namespace xpcnet
