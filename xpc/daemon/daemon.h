// Processes on a port, the daemon and its pulse: the per-process entries, the daemon's start,
// registration and replacement, the pulse loop and the poll of each port.
#pragma once

#include <cstdint>

#include "blocks.h"

namespace xpc {

// The value of XPC_RegisterDaemon for a device owner that polls its ports itself (a test host
// that calls XPC_Poll): no pulse loop is made for it.
constexpr uint32_t kDaemonPollsItself = 1;

// The pulse entry (18 bytes of the shared pool, on the pulse list).
#pragma pack(push, 1)
struct PulseEntry {
    PoolLinks links;
    uint32_t process;
    uint16_t refs;
};
#pragma pack(pop)
static_assert(sizeof(PulseEntry) == 18);

// Per-process entries of the selected port. Find_XPCProcEntry locks the entry table; current
// finds the caller's entry, else a free one (the table grows by ten when none is left); null
// when there is none (the table is unlocked again then). Release_XPCProcEntry unlocks it.
ProcEntry* Find_XPCProcEntry(bool current);
void Release_XPCProcEntry();
void FreeXPCProcEntry(ProcEntry* entry, bool trace);
void Show_XPCProcEntry(const char* who, const ProcEntry* entry);

// Starts the daemon program ("selvad" beside the running program) with the port's text, when
// no daemon is registered; 0 or the core's status.
uint16_t Start_Daemon(const char* port_text);
// A daemon registered but gone (killed, crashed): its marks are cleared, the buffers it held
// on every port end with 0xA08 and another daemon is started; also starts one when none was
// started at all. The selected port stays selected. Called with the port lock held.
void Check_Daemon();
// In the daemon: the entries of client processes of the selected port that ended without
// leaving it (killed) are freed and no longer counted, so that the pulse ends once the
// clients still running have left; their listens, dials and sessions end as when a process
// leaves.
void Forget_GoneClients();

// The pulse: XPCPulseEntryFct runs the pulse loop in the calling thread (see pulse.cpp).
uint16_t XPCPulseEntryFct(int keep, int create, uint32_t* pulse, ProcEntry* entry,
                          uint32_t port_handle);
void PulseThread();

// One poll of a port in the pulse owner, the device's release and the master poll (whose
// session part, XPC_MasterPoll, is Session_MasterPoll of session/session.h).
void Poll_Port(uint32_t port_handle, uint32_t now);
void MasterPoll();
// Hands the port's queued phone-call records to the core's log.
void Log_PhoneCalls();
// Once the last client has left: ends a call still up on the port (when stop is set), logs
// the port's queued phone-call records, and answers whether a call still runs down (its
// record is not made yet), so that the pulse goes on polling it.
bool Wind_Down(uint32_t port_handle, bool stop);

// The port block and line of a port, without its lock: 0xA25 for no such port, 0x1446 for a
// missing output pointer.
uint16_t Find_PortByHandle(uint32_t port_handle, Line** line, Port** port);
uint16_t Find_PortByNumber(uint16_t number, Line** line, Port** port);

}  // namespace xpc
