// The daemon's registration and its pulse: the loop that polls every port of the machine from
// one thread of the daemon while any client process uses a port.
#include <time.h>

#include <csignal>
#include <cstdio>

#include <vector>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

constexpr uint32_t kPulseRound = 200;  // ticks: the longest sleep of the loop
// Ticks the pulse goes on polling, after the last client has left, for the calls still
// running down (a product-mode goodbye takes a few seconds at most), and after which a call
// still up is hung up.
constexpr uint32_t kWindDownTicks = 1500, kWindStopTicks = 500;
constexpr uint16_t kErrNoPulse = 0xA13;

PoolList* PulseList() {
    return reinterpret_cast<PoolList*>(Proc().pool->Ptr(Proc().sds->pulse_root));
}

// The calling process's pulse entry (global semaphore held).
PulseEntry* FindPulse(uint32_t process, uint32_t* handle) {
    PoolList* list = PulseList();
    if (list == nullptr) return nullptr;
    uint32_t steps = 0;
    for (uint32_t h = list->first; h != 0 && steps < 65536; h = Proc().pool->ListNext(h), ++steps) {
        auto* p = Proc().pool->As<PulseEntry>(h);
        if (p == nullptr) break;
        if (p->process == process) {
            if (handle != nullptr) *handle = h;
            return p;
        }
    }
    return nullptr;
}

void SleepTicks(uint32_t ticks) {
    timespec ts{static_cast<time_t>(ticks / 100), static_cast<long>(ticks % 100) * 10000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// XPC_DAEMON_DEBUG: a debugger that traces the daemon gets it stopped here; without one the
// daemon only says so (a trap would end it).
void StopForDebugger() {
    std::FILE* f = std::fopen("/proc/self/status", "re");
    long tracer = 0;
    if (f != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "TracerPid: %ld", &tracer) == 1) break;
        std::fclose(f);
    }
    if (tracer != 0)
        std::raise(SIGTRAP);
    else
        Trace("XPC_RegisterDaemon: no debugger attached");
}

}  // namespace

void RemovePulseEntry(uint32_t process) {
    uint32_t h = 0;
    if (FindPulse(process, &h) == nullptr) return;
    Proc().pool->ListRemove(PulseList(), h);
    Proc().pool->Free(h);
    CountBlock(kPoolPulse, -1, -static_cast<int64_t>(sizeof(PulseEntry)));
}

uint16_t XPCPulseEntryFct(int keep, int create, uint32_t* pulse, ProcEntry* entry,
                          uint32_t port_handle) {
    uint32_t handle = 0;
    PulseEntry* p = FindPulse(CurrentProcess(), &handle);
    uint16_t status = 0;
    if (p == nullptr && create == 0) {
        if (keep != 0) status = kErrNoPulse;
    } else if (p != nullptr && keep == 0) {
        RemovePulseEntry(CurrentProcess());
        p = nullptr;
        handle = 0;
    } else if (p == nullptr && create != 0) {
        handle = Proc().pool->Alloc(sizeof(PulseEntry));
        p = Proc().pool->As<PulseEntry>(handle);
        if (p == nullptr) {
            status = kErrNoPool;
        } else {
            CountBlock(kPoolPulse, 1, sizeof(PulseEntry));
            p->process = CurrentProcess();
            Proc().pool->ListAppend(PulseList(), handle);
            ++p->refs;
            if (entry != nullptr) entry->flags |= kPePulse;
            if (Settings().show_threads != 0)
                Trace("XPCPulseEntryFct: pPulse RefCount=%d\n", p->refs);
            if (pulse != nullptr) *pulse = handle;
            // Everything is given up while the loop runs: the global semaphore, the entry,
            // the process-entry semaphore (taken twice by the set-up) and the port.
            UnlockGlobal();
            Release_XPCProcEntry();
            UnlockEntries();
            Leave_Port();
            PulseThread();
            return Enter_Port(port_handle, true);
        }
    }
    if (pulse != nullptr) *pulse = p != nullptr ? handle : 0;
    UnlockGlobal();
    Release_XPCProcEntry();
    UnlockEntries();
    return status;
}

void PulseThread() {
    Sds* sds = Proc().sds;
    const uint32_t me = CurrentProcess();
    std::vector<bool> set_up(static_cast<size_t>(sds->port_slots) + 1, false);
    CoreSetThreadMode(2);
    LockEntries();  // the starter has finished
    UnlockEntries();
    if (Flag(kLogInitTerm)) Trace("PulseThread: starting\n");
    LockGlobal();
    PulseEntry* pulse = FindPulse(me, nullptr);
    UnlockGlobal();
    if (pulse == nullptr) {
        Trace("PulseThread: pPulse is NULL\n");
    } else {
        if (Settings().show_threads != 0) Trace("PulseThread: RefCount = %d\n", pulse->refs);
        uint32_t census_due = RefreshTick() + kPulseRound;
        bool winding = false, stopped = false;
        uint32_t wind_start = 0;
        while (pulse->refs != 0) {
            uint32_t now = RefreshTick();
            uint32_t next = now + kPulseRound;
            if (sds->clients == 0) {
                // The last client has left: the ports are polled on until the calls still
                // running down have made their phone-call records (at most kWindDownTicks),
                // and every record queued is logged before the loop ends.
                if (!winding) {
                    wind_start = now;
                    stopped = false;
                }
                winding = true;
                // A hang-up asked for just before is given time to say its goodbye; a call
                // still up after that is hung up here.
                const bool stop = !stopped && TickReached(now, wind_start + kWindStopTicks);
                stopped = stopped || stop;
                bool running = false;
                for (uint16_t n = 1; sds->pulse_owner == me && n <= sds->port_slots && n < 513; ++n)
                    if (Port* port = Find_PortByNumber(n); port != nullptr)
                        running = Wind_Down(port->core_port, stop) || running;
                if (!running || TickReached(now, wind_start + kWindDownTicks)) {
                    if (Flag(kLogInitTerm))
                        Trace("PulseThread: ProcessRefCount = %d\n", sds->clients);
                    break;
                }
            } else {
                winding = false;
            }
            if (sds->pulse_owner == sds->no_process) {
                LockGlobal();
                if (sds->pulse_owner == sds->no_process) sds->pulse_owner = me;
                UnlockGlobal();
            }
            // Clients that ended without leaving are looked for once a round of 200 ticks.
            const bool census = TickReached(now, census_due);
            if (census) census_due = now + kPulseRound;
            if (sds->pulse_owner == me) {
                for (uint16_t n = 1; n <= sds->port_slots && n < 513; ++n) {
                    Port* port = Find_PortByNumber(n);
                    if (port == nullptr) {
                        set_up[n] = false;
                        continue;
                    }
                    const uint32_t core_port = port->core_port;
                    if (!set_up[n]) {
                        if (Enter_Port(core_port, false) == 0) {
                            SetupXPCProcEntry(core_port);
                            set_up[n] = true;
                        }
                        Leave_Port();
                    }
                    if (census) {
                        if (Enter_Port(core_port, false) == 0) Forget_GoneClients();
                        Leave_Port();
                    }
                    port = Find_PortByNumber(n);
                    if (port == nullptr) continue;
                    if (TickReached(now, port->next_due)) {
                        Poll_Port(core_port, now);
                        CorePulseYield();
                        now = RefreshTick();
                    }
                    port = Find_PortByNumber(n);
                    if (port != nullptr && !TickReached(port->next_due, next))
                        next = port->next_due;
                }
            }
            now = RefreshTick();
            if (!TickReached(now, next)) {
                const uint32_t ticks = next - now;
                if (sds->poll_delay_stats != 0) {
                    ++sds->pulse_sleeps;
                    sds->pulse_sleep_ticks += ticks;
                }
                SleepTicks(ticks);
            } else {
                if (sds->poll_delay_stats != 0) {
                    ++sds->pulse_late;
                    sds->pulse_late_ticks += now - next;
                }
                SleepTicks(sds->poll_tick_min != 0 ? sds->poll_tick_min : 1);
            }
        }
        if (Settings().show_threads != 0)
            Trace("PulseThread: end of while loop, ref count=%d\n", pulse->refs);
    }
    LockGlobal();
    if (sds->pulse_owner == me) sds->pulse_owner = sds->no_process;
    RemovePulseEntry(me);
    UnlockGlobal();
    if (Flag(kLogInitTerm)) Trace("PulseThread: exit\n");
    sds->daemon = sds->no_process;
}

}  // namespace xpc

using namespace xpc;

uint16_t XPC_RegisterDaemon(uint32_t processId, uint32_t value) {
    Sds* sds = Proc().sds;
    if (sds == nullptr) return kErrNoSds;
    if (Flag(kDaemonDebug)) StopForDebugger();
    LockGlobal();
    sds->daemon = processId;
    sds->daemon_started = 1;
    sds->daemon_arg = value;
    UnlockGlobal();
    return CoreSetDaemon(3);
}

uint16_t XPC_DeRegisterDaemon() {
    Sds* sds = Proc().sds;
    if (sds == nullptr) return kErrNoSds;
    LockGlobal();
    sds->daemon_started = 0;
    sds->pulse_created = 0;
    UnlockGlobal();
    for (uint16_t n = 1; n <= sds->port_slots && n < 513; ++n) {
        Port* port = Find_PortByNumber(n);
        if (port == nullptr) continue;
        if (Enter_Port(port->core_port, false) != 0) {
            Leave_Port();
            continue;
        }
        auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(port->entries));
        for (uint16_t i = 0; table != nullptr && i < port->entry_count; ++i)
            if ((table[i].flags & kPeWriteThread) != 0) table[i].flags |= kPeTerminating;
        Wake_WriteThread(port);
        Leave_Port();
    }
    return 0;
}
