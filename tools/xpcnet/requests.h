// A network buffer of the core queued to the driver and waited for, as the core's network
// layer does it; and buffers left running side by side (sessions keep several in flight).
#pragma once

#include <cstdint>
#include <vector>

#include "commands.h"

namespace xpcnet {

struct Outcome {
    uint16_t status = 0;
    std::vector<uint8_t> payload;  // the payload as the driver left it
    uint16_t length = 0;           // the buffer's data length as the driver left it
    uint32_t session = 0;          // the buffer's session id as the driver left it
    double seconds = 0;            // from queueing to completion
};

// Queues a buffer of the function code with the payload (at least size bytes) and waits until
// it completes; false when no buffer could be had (status then holds the core's status).
bool RunRequest(Client& client, uint16_t function, const std::vector<uint8_t>& payload,
                Outcome* out);

// What a buffer carries besides its payload.
struct Fields {
    uint16_t service = 0;
    uint32_t session = 0;
    uint16_t length = 0;  // the data length (a receive: the room for the message)
};

// A buffer queued and not yet waited for.
class Pending {
  public:
    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending();

    // Queues the buffer (payload of at least room bytes); false when none could be had.
    bool Start(Client& client, uint16_t function, const Fields& fields,
               const std::vector<uint8_t>& payload, uint16_t room, uint16_t* status);
    bool started() const { return buffer_ != 0; }
    // The session id the buffer holds now (the driver sets it for listens and calls).
    uint32_t session() const;
    // Whether the driver has completed it (it has not been waited for yet).
    bool Completed() const;
    // Waits for the completion (at most seconds, less when *stop is set); false when it has not
    // come. The buffer is given back once it has completed.
    bool Finish(double seconds, Outcome* out, const volatile int* stop = nullptr);

  private:
    Client* client_ = nullptr;
    uint32_t buffer_ = 0;
    uint16_t room_ = 0;
    double start_ = 0;
};

double Seconds();

}  // namespace xpcnet
