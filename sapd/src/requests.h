// The request block's hand-shake with the server, and the request loop.
#pragma once

#include <cstdint>

#include "sapd/request_block.h"

namespace sapd {

class SapDaemon;

struct ClientRequest {
    uint16_t request = 0;
    char name[kNameSize] = {};
    uint8_t type[2] = {};
    uint8_t address[kAddressSize] = {};
};

// Opens the server's four events, writes the argument at offset 80 and signals
// "VorlinSapDaemonEvent": 0, or 45 when an event is missing.
uint32_t SapDaemonInit(SapDaemon& d, uint32_t argument);
// Waits for the next request and reads it: 0, or 46 when the wait failed or the daemon was
// told to stop meanwhile.
uint32_t SapDaemonGetAdvReq(SapDaemon& d, ClientRequest* request);
// Reads a request from a copy of the block; a debug request takes effect here. 0.
uint32_t TakeRequest(SapDaemon& d, const uint8_t* block, ClientRequest* request);
// Serves a request read: its result. When no service is left advertised the daemon stops:
// the responder's socket is shut down and the block's active word cleared.
uint32_t ServeRequest(SapDaemon& d, const ClientRequest& request);
void SapDaemonCompleteReq(SapDaemon& d, uint32_t result);
// One request after the other until the daemon stops.
void ProcessRequest(SapDaemon& d);

}  // namespace sapd
