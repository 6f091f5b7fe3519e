// The per-process entries of a port and the set-up of a process on a port: the device owner's
// rings, write thread and device, the client count, the daemon's start, and the calling
// thread's turn into the pulse loop in the daemon.
#include <cstring>

#include "daemon/daemon.h"
#include "driver.h"
#include "line/line.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint16_t kEntryGrowth = 10;
constexpr uint16_t kEntryLimit = 1000;
constexpr uint16_t kErrNoProcEntry = 0xA56;

// Null also when the block is smaller than entry_count entries, so that the loops over the table
// stay inside it.
ProcEntry* Table() {
    Port* port = Proc().port;
    if (port == nullptr || port->entries == 0) return nullptr;
    uint8_t* block = Proc().pool->Ptr(port->entries);
    if (block == nullptr ||
        Proc().pool->Size(port->entries) < sizeof(ProcEntry) * port->entry_count)
        return nullptr;
    return reinterpret_cast<ProcEntry*>(block);
}

// A free entry is one whose process is no_process, so zeroing alone does not free it.
void ClearEntry(ProcEntry* e) {
    std::memset(e, 0, sizeof *e);
    e->process = Proc().sds->no_process;
    e->device = e->device2 = kDeviceClosed;
}

// Grows the table by ten free entries; false when the pool has no room.
bool GrowTable() {
    Port* port = Proc().port;
    const uint16_t old_count = Table() != nullptr ? port->entry_count : 0;
    if (old_count + kEntryGrowth > kEntryLimit) return false;
    // The first table has one entry, later ones ten more: 1, 11, 21 and so on to 991, where 1001
    // would pass the limit.
    const auto count = static_cast<uint16_t>(old_count == 0 ? 1 : old_count + kEntryGrowth);
    const uint32_t h = Proc().pool->Alloc(sizeof(ProcEntry) * count);
    if (h == 0) return false;
    auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(h));
    for (uint16_t i = 0; i < count; ++i)
        ClearEntry(&table[i]);
    // The old table is reached through port->entries, so the copy comes before the free and the
    // new handle last. Growth moves the table: a ProcEntry pointer taken before it is no longer
    // valid.
    if (old_count != 0) std::memcpy(table, Table(), sizeof(ProcEntry) * old_count);
    Proc().pool->Free(port->entries);
    port->entries = h;
    port->entry_count = count;
    return true;
}

}  // namespace

ProcEntry* Find_ProcEntry() {
    ProcEntry* table = Table();
    if (table == nullptr) return nullptr;
    const uint32_t me = CurrentProcess();
    for (uint16_t i = 0; i < Proc().port->entry_count; ++i)
        if (table[i].process == me) return &table[i];
    return nullptr;
}

ProcEntry* Find_XPCProcEntry(bool current) {
    if (Proc().port == nullptr) return nullptr;
    LockEntries();
    if (current) {
        if (ProcEntry* e = Find_ProcEntry(); e != nullptr) return e;
        UnlockEntries();
        return nullptr;
    }
    // The second round searches the grown table. The entry found is still marked free, so the
    // caller has to write its process before giving up the lock.
    for (int round = 0; round < 2; ++round) {
        ProcEntry* table = Table();
        for (uint16_t i = 0; table != nullptr && i < Proc().port->entry_count; ++i)
            if (table[i].process == Proc().sds->no_process) return &table[i];
        if (round == 0 && !GrowTable()) break;
    }
    UnlockEntries();
    return nullptr;
}

void Release_XPCProcEntry() {
    UnlockEntries();
}

void Show_XPCProcEntry(const char* who, const ProcEntry* e) {
    if (e == nullptr) return;
    Trace("%s: PID=0x%X,d(s),f,c=0x%X(0x%X),0x%X,%d", who, e->process, e->device, e->device2,
          e->flags, Proc().line != nullptr ? Proc().line->open_count : 0);
}

// Takes no lock itself. The slot stays in the table, and sds->clients is not lowered here, even
// for a counted entry.
void FreeXPCProcEntry(ProcEntry* e, bool trace) {
    if (e == nullptr) return;
    if (trace && Flag(kLogInitTerm)) Show_XPCProcEntry("FreeXPCProcEntry", e);
    ClearEntry(e);
}

// A result of 0 means that a daemon is registered or that the program was started; the
// registration itself is written later, through XPC_RegisterDaemon.
uint16_t Start_Daemon(const char* port_text) {
    if (Proc().sds->daemon != Proc().sds->no_process) return 0;
    char path[257] = {};
    uint16_t status = CoreProgramName("selvad", 6, path);
    if (status == 0) status = CoreStartProgram(path, 0, port_text, 11);
    if (status != 0)
        LogLine("XPC: cannot start the daemon selvad (0x%X)", status);
    else if (Flag(kLogInitTerm))
        Trace("Start_Daemon: %s %s", path, port_text);
    return status;
}

uint16_t Attach_PortDevice() {
    Port* port = Proc().port;
    Line* line = Proc().line;
    port->state_flags &= static_cast<uint16_t>(~kPsReleasePending);
    ProcEntry* e = Find_XPCProcEntry(true);
    if (e == nullptr) return kErrNoProcEntry;
    if (e->generation != line->generation && e->device != kDeviceClosed) Comm_Close();
    e->generation = line->generation;
    uint16_t status = 0;
    if (port->device == kDeviceClosed) {
        // The release counts from the later of the port's next poll and now, so that a port
        // not polled yet keeps its device for the whole time too.
        const uint32_t now = RefreshTick();
        port->release_due = (TickReached(port->next_due, now) ? port->next_due : now) + 500;
        status = Comm_Open();
        const bool owner = IsDeviceOwner();
        if (status != 0 && owner) {
            // Requests in slots 1 to 3 are ended with the status of the open, since they would
            // otherwise wait for a device that did not open.
            for (int slot = 1; slot < 4; ++slot)
                Complete_IO(&port->requests[slot], status);
        } else if (status == 0 && owner && port->device_wanted != 0 && line->open_count == 1) {
            status = Site_state_init();
            if (status != 0) Comm_Close();
        }
    }
    Release_XPCProcEntry();
    return status;
}

uint16_t SetupXPCProcEntry(uint32_t port_handle) {
    Port* port = Proc().port;
    Sds* sds = Proc().sds;
    // Find_XPCProcEntry locks the table a second time, so an exit with an entry in hand needs both
    // Release_XPCProcEntry and UnlockEntries, and an exit without one just the latter. The outer
    // lock makes the lookup and the claim of a slot one step.
    LockEntries();
    if (ProcEntry* mine = Find_XPCProcEntry(true); mine != nullptr) {
        Release_XPCProcEntry();
        UnlockEntries();
        return 0;
    }
    if ((port->state_flags & kPsTerminating) != 0) {
        UnlockEntries();
        return kErrTerminating;
    }
    ProcEntry* e = Find_XPCProcEntry(false);
    if (e == nullptr) {
        UnlockEntries();
        return kErrNoEntry;
    }
    e->process = CurrentProcess();
    e->flags = CoreIsService() != 0 ? kPeService : 0;
    e->generation = Proc().line->generation;
    const bool owner = IsDeviceOwner();
    if (owner) {
        const uint16_t status = Comm_ProcInit(e, true);
        if (status != 0) {
            FreeXPCProcEntry(e, true);
            Release_XPCProcEntry();
            UnlockEntries();
            return status;
        }
    }
    LockGlobal();
    // The device owner is left out of the count: PulseThread winds down when clients reaches 0,
    // which an owner counted in its own loop would prevent. Counting is per entry, so a process on
    // two ports counts twice.
    if (!owner) {
        e->flags |= kPeCounted;
        ++sds->clients;
        if (Flag(kLogInitTerm)) Trace("SetupXPCProcEntry: RefCount=%d", sds->clients);
    }
    UnlockGlobal();
    if (owner) {
        // A failed open does not fail the set-up; Poll_Port tries again while device_wanted is
        // set.
        const uint16_t status = Attach_PortDevice();
        if (status != 0 && Flag(kLogInitTerm))
            Trace("SetupXPCProcEntry: Couldn't open comm device, err=0x%X", status);
    }
    // A daemon that was registered and has gone is replaced first.
    Check_Daemon();
    if (sds->daemon == sds->no_process) {
        LockGlobal();
        // Tested and set under the global lock, so that two processes setting up at once start one
        // daemon. A failed start leaves it 0, and a later set-up tries again.
        if (sds->daemon_started == 0) {
            char text[32] = {};
            CorePortName(port->core_port, text);
            if (Start_Daemon(text) == 0) sds->daemon_started = 1;
        }
        UnlockGlobal();
    } else if (sds->pulse_created == 0 && owner && sds->daemon_arg != kDaemonPollsItself) {
        // Set before the loop is entered, because PulseThread calls this method for the other
        // ports and must not start a loop inside the loop.
        sds->pulse_created = 1;
        if (Settings().show_threads != 0) Trace("SetupXPCProcEntry: Creating pulse thread");
        e->flags &= static_cast<uint16_t>(~kPeService);
        if ((e->flags & kPeTerminating) == 0) {
            // XPCPulseEntryFct gives up this lock and both holds on the entry table on each of its
            // paths, so nothing is released here.
            LockGlobal();
            uint32_t pulse = 0;
            // The calling thread polls every port until the last client has left; the
            // semaphores and the port are given up meanwhile and the port entered again after.
            return XPCPulseEntryFct(1, 1, &pulse, e, port_handle);
        }
    }
    Release_XPCProcEntry();
    UnlockEntries();
    return 0;
}

uint16_t Find_PortByHandle(uint32_t port_handle, Line** line, Port** port) {
    if (line == nullptr || port == nullptr) return kErrNoRecord;
    const uint8_t* core = CorePortBlock(port_handle);
    uint16_t number = 0;
    if (core != nullptr) std::memcpy(&number, core + CORE_PORT_NUMBER, 2);
    return Find_PortByNumber(number, line, port);
}

// With a missing output pointer nothing is written; otherwise both outputs are null on
// kErrNoSuchPort. The line is a member of the port and lives only as long as it does.
uint16_t Find_PortByNumber(uint16_t number, Line** line, Port** port) {
    if (line == nullptr || port == nullptr) return kErrNoRecord;
    *line = nullptr;
    *port = nullptr;
    Port* p = Find_PortByNumber(number);
    if (p == nullptr) return kErrNoSuchPort;
    *port = p;
    *line = &p->line;
    return 0;
}

}  // namespace xpc
