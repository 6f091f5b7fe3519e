// A daemon that registered and then went (killed, crashed) is replaced by the next client that
// notices: without it no port would be polled and no wait would ever end.
#include <cstring>

#include "daemon/daemon.h"
#include "driver.h"
#include "line/line.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {

void RemovePulseEntry(uint32_t process);

namespace {

// What the dead process held on the selected port: its entry, the device and the write
// thread (they went with it), and the buffers only it would have completed.
void ForgetOnPort(uint32_t dead) {
    Port* port = Proc().port;
    auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(port->entries));
    for (uint16_t i = 0; table != nullptr && i < port->entry_count; ++i)
        if (table[i].process == dead) FreeXPCProcEntry(&table[i], true);
    port->device = kDeviceClosed;
    port->line.open_count = 0;
    port->state_flags &= static_cast<uint16_t>(~kPsWriteThread);
    if (Ring* ring = Proc().pool->As<Ring>(port->out_ring); ring != nullptr)
        ring->writer = Proc().sds->no_process;
    for (int slot = 1; slot < 4; ++slot)
        Complete_IO(&port->requests[slot], kErrBufferClosed);
    for (uint32_t& listen : port->listens) {
        if (listen == 0) continue;
        Complete_IO(&listen, kErrBufferClosed);
        if (port->pending_listens > 0) --port->pending_listens;
    }
}

}  // namespace

void Check_Daemon() {
    Sds* sds = Proc().sds;
    if (sds == nullptr || IsDeviceOwner()) return;
    LockGlobal();
    const uint32_t dead = sds->daemon;
    const bool gone = dead != sds->no_process && CoreProcessAlive(dead) == 0;
    const bool none = dead == sds->no_process && sds->daemon_started == 0;
    if (!gone && !none) {
        UnlockGlobal();
        return;
    }
    if (gone) {
        LogLine("XPC: the daemon (process %u) has gone; another is started", dead);
        sds->daemon = sds->no_process;
        sds->daemon_started = 0;
        sds->pulse_created = 0;
        if (sds->pulse_owner == dead) sds->pulse_owner = sds->no_process;
        RemovePulseEntry(dead);
        Port* const selected = Proc().port;
        Line* const selected_line = Proc().line;
        const uint32_t selected_handle = Proc().port_handle;
        for (uint16_t n = 1; n <= sds->port_slots && n < 513; ++n)
            if (Select_Port(n)) ForgetOnPort(dead);
        Proc().port = selected;
        Proc().line = selected_line;
        Proc().port_handle = selected_handle;
    }
    char text[32] = {};
    if (Proc().port != nullptr) CorePortName(Proc().port->core_port, text);
    if (Start_Daemon(text) == 0) sds->daemon_started = 1;
    UnlockGlobal();
}

void Forget_GoneClients() {
    Sds* sds = Proc().sds;
    Port* port = Proc().port;
    auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(port->entries));
    const uint32_t me = CurrentProcess();
    for (uint16_t i = 0; table != nullptr && i < port->entry_count; ++i) {
        ProcEntry& e = table[i];
        if (e.process == sds->no_process || e.process == me || CoreProcessAlive(e.process) != 0)
            continue;
        LogLine("XPC: process %u has ended without leaving the port", e.process);
        // What it left on the port ends as for a process that leaves (a dial it had under way
        // is abandoned).
        Release_ProcessRequests(e.process);
        LockGlobal();
        if ((e.flags & kPeCounted) != 0 && sds->clients > 0) --sds->clients;
        UnlockGlobal();
        FreeXPCProcEntry(&e, true);
    }
}

}  // namespace xpc
