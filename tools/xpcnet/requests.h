// A network buffer of the core queued to the driver and waited for, as the core's network
// layer does it.
#pragma once

#include <cstdint>
#include <vector>

#include "commands.h"

namespace xpcnet {

struct Outcome {
    uint16_t status = 0;
    std::vector<uint8_t> payload;  // the payload as the driver left it
    double seconds = 0;            // from queueing to completion
};

// Queues a buffer of the function code with the payload (at least size bytes) and waits until
// it completes; false when no buffer could be had (status then holds the core's status).
bool RunRequest(Client& client, uint16_t function, const std::vector<uint8_t>& payload,
                Outcome* out);

}  // namespace xpcnet
