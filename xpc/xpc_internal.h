// The calls the line and link layers make into the request, process, session, site, signal
// and modem parts of the driver.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "modem/modem_files.h"

namespace xpc {

// Request buffers (NETBFR) of the core's network-buffer pool (requests/requests.cpp).
// A buffer for the driver's own messages: owner queue at offset in the core port block,
// service 4; 0 or the core's status.
uint16_t IntAllocBuf(uint16_t offset, uint16_t size, uint16_t function, uint32_t* netbfr,
                     uint8_t** payload);
// Completes a buffer with a status and delivers it; Complete_IO empties a slot first.
void Complete_Request(uint32_t buffer, uint16_t status);
void Complete_IO(uint32_t* slot, uint16_t status);
void IO_Done(uint32_t buffer);
// A process leaves the selected port: the listens it queued and its buffers in request slots
// 1 to 3 end with 0xA08 (a dial or answer under way is abandoned), and the sessions it holds
// are closed (requests/process_requests.cpp).
void Release_ProcessRequests(uint32_t process);

// The status of what cannot be done until the session, site and network-control parts
// exist: the request ends with it.
constexpr uint16_t kErrNotYet = 0xA01;

// Sessions (virtual circuits, session/): a circuit for the service, its session id in
// *session (0xA01 when no channel number is free); a session function on the session of an id
// (with a buffer, or 0; a buffer for a session that is gone ends with 0xA02).
uint16_t VC_Create(uint16_t service, uint32_t* session);
void Sess_Dispatch(uint16_t function, uint32_t session, uint32_t netbfr = 0);
// Network-control command (function 21, names/ncc.cpp).
void Net_Control(uint32_t netbfr);

// Processes (daemon/): sets the calling process up on the selected port (in the daemon the
// first set-up becomes the pulse loop and returns when the last client has left).
uint16_t SetupXPCProcEntry(uint32_t port_handle);
// The calling process's entry on the selected port; null when it has none.
ProcEntry* Find_ProcEntry();
// The port's device-release check: whether the device is still needed; with release, a
// device unneeded for 500 ticks is let go ("Device no longer needed").
bool IsDeviceNeeded(int release);

// Site machine function (with the buffer that asks for it, or 0): queues it for the daemon,
// and in the daemon runs every queued one; 1, or 4 for an unknown function.
uint16_t Site_st(uint16_t function, uint32_t netbfr = 0);

// Attaches the calling process to the selected port's device (opens it in the owner).
uint16_t Attach_PortDevice();

// Signal messages (chario/signals.cpp): queues a text (at most 275 characters) on the
// selected port for the client processes; call it only inside an entry point (under the port
// lock), as it goes through the segment's shared text buffer.
void Queue_SignalMsg(const char* text);

// Modem: resets the line with a cause text (keep_flow: keep the flow-control setting).
void Reset_XPC(const char* cause, int keep_flow);
// Modem command files: Find_Script and Release_Script (modem/modem_files.h).

}  // namespace xpc
