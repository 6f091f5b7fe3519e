// The request, process, session, site, signal and modem parts as far as the link needs them
// until those parts are built (see xpc_internal.h).
#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "link/link.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint16_t kEntryCapacity = 16;

ProcEntry* Entries() {
    Port* port = Proc().port;
    if (port == nullptr) return nullptr;
    return reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(port->entries));
}

}  // namespace

ProcEntry* Find_ProcEntry() {
    ProcEntry* table = Entries();
    if (table == nullptr) return nullptr;
    const uint32_t me = CurrentProcess();
    const uint16_t count =
        Proc().port->entry_count < kEntryCapacity ? Proc().port->entry_count : kEntryCapacity;
    for (uint16_t i = 0; i < count; ++i)
        if (table[i].process == me) return &table[i];
    return nullptr;
}

void Claim_DeviceOwner() {
    Sds* sds = Proc().sds;
    LockGlobal();
    if (sds->daemon == sds->no_process) {
        sds->daemon = CurrentProcess();
        sds->daemon_started = 1;
    }
    UnlockGlobal();
}

uint16_t SetupXPCProcEntry(uint16_t flags) {
    Port* port = Proc().port;
    if ((port->state_flags & kPsTerminating) != 0) return kErrTerminating;
    LockEntries();
    if (port->entries == 0) {
        port->entries = Proc().pool->Alloc(sizeof(ProcEntry) * kEntryCapacity);
        port->entry_count = port->entries != 0 ? kEntryCapacity : 0;
    }
    ProcEntry* e = Find_ProcEntry();
    ProcEntry* table = Entries();
    if (e == nullptr && table != nullptr) {
        for (uint16_t i = 0; i < port->entry_count; ++i) {
            if (table[i].process == Proc().sds->no_process) {
                e = &table[i];
                std::memset(e, 0, sizeof *e);
                e->process = CurrentProcess();
                e->device = e->device2 = kDeviceClosed;
                break;
            }
        }
    }
    uint16_t status = e == nullptr ? kErrNoPool : 0;
    if (e != nullptr) {
        e->flags |= flags;
        e->generation = Proc().line->generation;
        Claim_DeviceOwner();
        if (!IsDeviceOwner() && (e->flags & kPeCounted) == 0) {
            LockGlobal();
            ++Proc().sds->clients;
            UnlockGlobal();
            e->flags |= kPeCounted;
        }
        status = Comm_ProcInit(e, true);
    }
    UnlockEntries();
    return status;
}

void IsDeviceNeeded() {}

void Site_st(uint16_t, uint32_t netbfr) {
    if (netbfr != 0) Complete_Request(netbfr, kErrNotYet);
}

uint16_t Attach_PortDevice() {
    Port* port = Proc().port;
    port->state_flags &= static_cast<uint16_t>(~kPsReleasePending);
    ProcEntry* e = Find_ProcEntry();
    if (e == nullptr) return 0xA56;
    if (e->generation != Proc().line->generation && e->device != kDeviceClosed) Comm_Close();
    e->generation = Proc().line->generation;
    uint16_t status = 0;
    if (e->device == kDeviceClosed) {
        port->release_due = port->next_due + 500;
        status = Comm_Open();
        if (status != 0 && IsDeviceOwner())
            for (int slot = 1; slot < 4; ++slot)
                Complete_IO(&port->requests[slot], status);
    }
    return status;
}

void Reset_XPC(const char* cause, int keep_flow) {
    (void)keep_flow;
    Line* l = Proc().line;
    if (l == nullptr) return;
    if (Flag(kLogInitTerm)) Trace("Reset_XPC: %s", cause);
    if (l->io_mode == 5) Back_To_Command();
    l->format = 0;
}

}  // namespace xpc
