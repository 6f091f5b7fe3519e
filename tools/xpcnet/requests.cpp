/*
 * Runs driver requests, each carried by one network buffer. Start allocates the buffer, fills in
 * its fields and payload and queues it; Finish waits for completion, copies the results out and
 * frees it. A nonzero buffer_ marks a request that is still outstanding, and the other methods
 * test it first. RunRequest joins the two steps for a single request.
 */
#include "requests.h"

#include <time.h>

#include <cstring>

#include "vlcore/network.h"
#include "vlcore/status.h"

namespace xpcnet {
namespace {

// Byte offsets into the buffer's block. Fields are copied with memcpy because an offset such as
// 0x52 is not aligned for a 4-byte value.
constexpr uint32_t kSession = 0x1C, kFunction = 0x20, kFlags = 0x22, kStatus = 0x24, kLength = 0x30,
                   kService = 0x40, kWaitTimeout = 0x52;
constexpr uint16_t kCompleted = 0x400;
// How long one wait of the driver lasts before the caller looks at its deadline again (ms).
constexpr uint32_t kWaitSlice = 200;

}  // namespace

// The monotonic clock keeps deadlines right when the wall clock is changed.
double Seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Pending::~Pending() {
    // A buffer the driver still holds is left to it: the port's departure ends it.
    if (buffer_ != 0 && Completed()) {
        Outcome ignored;
        Finish(0, &ignored);
    }
}

bool Pending::Start(Client& c, uint16_t function, const Fields& f,
                    const std::vector<uint8_t>& payload, uint16_t room, uint16_t* status) {
    client_ = &c;
    if (room < payload.size()) room = static_cast<uint16_t>(payload.size());
    // The room grows to the payload's size and to at least 16, so a 4-byte payload gets 16 bytes.
    if (room < 16) room = 16;
    room_ = room;
    uint32_t b = 0;
    *status = CoreNetbfrAlloc(c.port, room, room, &b);
    if (*status != 0) return false;
    c.driver.AllocBuffer(b);
    uint8_t* block = CoreNetbfrBlock(b);
    std::memcpy(block + kFunction, &function, 2);
    std::memcpy(block + kService, &f.service, 2);
    std::memcpy(block + kSession, &f.session, 4);
    std::memcpy(block + kLength, &f.length, 2);
    std::memcpy(block + kWaitTimeout, &kWaitSlice, 4);
    if (!payload.empty()) std::memcpy(CoreNetbfrData(b), payload.data(), payload.size());
    buffer_ = b;
    start_ = Seconds();
    c.driver.QueueIO(c.port, b);
    return true;
}

uint32_t Pending::session() const {
    uint32_t id = 0;
    if (buffer_ != 0) std::memcpy(&id, CoreNetbfrBlock(buffer_) + kSession, 4);
    return id;
}

bool Pending::Completed() const {
    if (buffer_ == 0) return false;
    uint16_t flags = 0;
    std::memcpy(&flags, CoreNetbfrBlock(buffer_) + kFlags, 2);
    return (flags & kCompleted) != 0;
}

bool Pending::Finish(double seconds, Outcome* out, const volatile int* stop) {
    if (buffer_ == 0) return false;
    const double end = Seconds() + seconds;
    for (;;) {
        // Only an uncompleted buffer can time out or be stopped, so Finish(0) still collects one
        // that has completed.
        if (!Completed() && (Seconds() >= end || (stop != nullptr && *stop != 0))) return false;
        // One slice of waiting (mode 2): 0 once the buffer has completed and been taken.
        const uint16_t got = client_->driver.WaitExtended(client_->port, buffer_, 2);
        if (got == 0) break;
        // A result other than the timeout may come back at once; the 10 ms pause keeps the loop
        // from spinning.
        if (got != CORE_ERR_WAIT_TIMEOUT) {
            const timespec pause{0, 10000000};
            nanosleep(&pause, nullptr);
        }
    }
    const uint8_t* block = CoreNetbfrBlock(buffer_);
    out->seconds = Seconds() - start_;
    std::memcpy(&out->status, block + kStatus, 2);
    std::memcpy(&out->length, block + kLength, 2);
    std::memcpy(&out->session, block + kSession, 4);
    // The whole room is copied, before the buffer is freed; out->length tells separately what the
    // driver set.
    out->payload.assign(CoreNetbfrData(buffer_), CoreNetbfrData(buffer_) + room_);
    client_->driver.FreeBuffer(buffer_);
    CoreNetbfrFree(buffer_);
    buffer_ = 0;
    return true;
}

bool RunRequest(Client& c, uint16_t function, const std::vector<uint8_t>& payload, Outcome* out) {
    Pending p;
    if (!p.Start(c, function, Fields{}, payload, static_cast<uint16_t>(payload.size()),
                 &out->status))
        return false;
    p.Finish(1e9, out);
    // Cuts off the padding Start added to a short payload.
    out->payload.resize(payload.size());
    return true;
}

}  // namespace xpcnet
