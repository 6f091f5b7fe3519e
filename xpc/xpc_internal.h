// The calls the line and link layers make into the request, process, session, site, signal
// and modem parts of the driver. The parts not built yet stand in here with the least the
// link needs; each keeps the name and arguments its callers use, so that the later parts
// replace the bodies without touching the callers.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "modem/modem_files.h"

namespace xpc {

// Request buffers (NETBFR) of the core's network-buffer pool.
// Allocates a request buffer for the port (size, packet size, function); 0 when none. The
// stand-in keeps nothing: no buffer is made and none is needed by the link.
uint32_t IntAllocBuf(uint16_t size, uint16_t packet_size, uint16_t function);
// Completes a request buffer with a status (nothing without buffers).
void Complete_Request(uint32_t buffer, uint16_t status);

// Processes: sets the calling process up on the selected port. The stand-in finds or makes
// the process's entry and, in the device owner, the rings and the write thread.
uint16_t SetupXPCProcEntry(uint16_t flags);
// The calling process's entry on the selected port; null when it has none.
ProcEntry* Find_ProcEntry();
// The device owner: the process that owns the COM devices (the daemon). Until the daemon
// exists, the first process to set itself up on a port takes the role.
void Claim_DeviceOwner();
// The port's device-release check (no release without the daemon's timers).
void IsDeviceNeeded();

// Sessions and sites: session function on a session id; site machine function.
void Sess_Dispatch(uint16_t function, uint32_t session);
void Site_st(uint16_t function);

// Signal messages: queues a text for the product's console.
void Queue_SignalMsg(const char* text);

// Modem: resets the line with a cause text (keep_flow: keep the flow-control setting).
void Reset_XPC(const char* cause, int keep_flow);
// Modem command files: Find_Script and Release_Script (modem/modem_files.h).

}  // namespace xpc
