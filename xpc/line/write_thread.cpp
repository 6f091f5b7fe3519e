// The write thread of a port, one per port in the device owner: it drains the output ring
// onto the COM device, outside the port lock while it writes or waits.
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "driver.h"
#include "line/line.h"
#include "platform/serial.h"
#include "platform/shared_sync.h"
#include "vlcore/network.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

namespace ser = plat::serial;

// The calling process's entry in the port's entry table (the write thread's own port, not
// the selection of the thread that holds the lock).
ProcEntry* EntryOn(Port* port) {
    // Null means that the pool has no table for the port or that this process has no entry in it.
    // Ending treats both as a reason to stop.
    auto* table = reinterpret_cast<ProcEntry*>(Proc().pool->Ptr(port->entries));
    if (table == nullptr) return nullptr;
    const uint32_t me = CurrentProcess();
    for (uint16_t i = 0; i < port->entry_count; ++i)
        if (table[i].process == me) return &table[i];
    return nullptr;
}

// The thread ends when the process's entry or the port is terminating.
bool Ending(Port* port) {
    ProcEntry* e = EntryOn(port);
    return e == nullptr || (e->flags & kPeTerminating) != 0 ||
           (port->state_flags & kPsTerminating) != 0;
}

// Writing stops then, and while the device is let go.
bool Stopping(Port* port) {
    // The two conditions lead to different ends: after Ending the thread exits, while a pending
    // release only closes the device and leaves the thread polling.
    return Ending(port) || (port->state_flags & kPsReleasePending) != 0;
}

std::atomic<uint32_t>* EventOf(Ring* ring) {
    return reinterpret_cast<std::atomic<uint32_t>*>(ring->event);
}

// Drains the ring until Stopping holds or a write fails. The caller has set ring->writer and does
// not hold the port lock; the loop takes the ring lock only around changes of the counts.
void WriteLoop(uint32_t handle, uint32_t handle2, Port* port, Ring* ring) {
    (void)handle2;
    // A poll_interval of 5 gives a pause of 50 ms; 0 gives 160 ms.
    const uint32_t pause_ms = port->poll_interval != 0 ? port->poll_interval * 10u : 160u;
    Wake_WriteThread(port);
    for (;;) {
        // Read before used is tested: if bytes arrive between the two, the word has changed and
        // the wait returns at once. The limit of 200 ms makes sure that Stopping is looked at
        // again even without a wake.
        const uint32_t seen = EventOf(ring)->load();
        if (ring->used == 0) plat::WaitOnWord(EventOf(ring), seen, 200);
        LockOutRing();
        if (Stopping(port)) {
            UnlockOutRing();
            return;
        }
        uint16_t chunk = 0;
        const uint16_t take = ring->take;
        if (ring->used != 0) {
            // Only the piece up to the end of the buffer goes out in one call. With take 4000 and
            // used 200, this pass writes 96 bytes and the next one 104 from the start.
            const uint16_t to_end = static_cast<uint16_t>(ring->size - take);
            chunk = ring->used < to_end ? ring->used : to_end;
        }
        // The lock is released for the device call so that Write_OutRing can go on adding. The
        // chunk stays counted in used until the write is over, so new bytes cannot land on it.
        UnlockOutRing();
        if (chunk == 0) continue;
        uint32_t written = 0;
        const bool ok = ser::Write(handle, ring->data + take, chunk, &written);
        port->device_written += written;
        if (!ok) {
            if (Enter_Port(port->core_port, false) == 0) {
                if (Settings().log_port > 1)
                    Trace("WriteLoop: exiting because WriteFile failed (%ld)",
                          static_cast<long>(ser::LastError()));
                Comm_Error(handle, 4, nullptr);
            }
            Leave_Port();
        } else if (Settings().comm_io != 0 && written != 0) {
            if (Enter_Port(port->core_port, false) == 0) {
                Trace("WriteFile: %ld", static_cast<long>(written));
                // The dump must come before used is lowered below, because after that the same
                // bytes may be overwritten.
                if (Settings().comm_io > 1) HexDump(ring->data + take, written);
            }
            Leave_Port();
        }
        LockOutRing();
        // More output may have been added during the write, so the written bytes are subtracted
        // from the present count: 100 written out of a used that has grown to 150 leaves 50. The
        // minimum keeps the unsigned count from wrapping below 0.
        ring->used =
            static_cast<uint16_t>(ring->used - (written < ring->used ? written : ring->used));
        ring->take = static_cast<uint16_t>((ring->take + written) % ring->size);
        // An empty ring starts again at index 0, so the next output lies in one piece. This is
        // possible only under the ring lock, since Write_OutRing moves put.
        if (ring->used == 0) ring->take = ring->put = 0;
        ring->free = static_cast<uint16_t>(ring->size - ring->used);
        UnlockOutRing();
        // Left only after the counts are settled, so that bytes which did go out before the
        // failure are not sent again.
        if (!ok) return;
        // The device took only a part. The rest is still in the ring at the new take index and
        // goes out on the next pass, after a pause.
        if (written < chunk) {
            if (Enter_Port(port->core_port, false) == 0 && Settings().log_port > 1)
                Trace("WriteLoop: failed, wrote=%ld, req=%d", static_cast<long>(written), chunk);
            Leave_Port();
            ::usleep(pause_ms * 1000u);
        }
    }
}

void WriteThread(void* argument) {
    // The argument carries the port's pool handle as a number, not a pointer; it is resolved again
    // here.
    const auto port_handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
    Port* port = Proc().pool->As<Port>(port_handle);
    if (port == nullptr) return;
    const uint32_t core_port = port->core_port;
    if (Flag(kLogInitTerm)) Trace("WriteThread: enter\n");
    LockEntries();  // the creator has finished setting the thread up
    UnlockEntries();
    uint32_t handle = kDeviceClosed, handle2 = kDeviceClosed;
    Ring* ring = Proc().pool->As<Ring>(port->out_ring);
    for (;;) {
        // Stays true when the port cannot be entered, so that failure ends the thread as well.
        bool stop = true;
        if (Enter_Port(core_port, false) == 0) {
            IsDeviceNeeded(0);
            stop = Ending(port);
            if (Settings().show_threads > 1)
                Trace("WriteThread: byteCnt=%d, openCnt=%d, hDev=%ld",
                      ring != nullptr ? ring->used : 0, Proc().line->open_count,
                      static_cast<long>(static_cast<int32_t>(handle)));
            // While a release is pending the device is closed on each pass, but stop remains false
            // and the thread can open the device again later.
            if (stop || (port->state_flags & kPsReleasePending) != 0) {
                // The device is opened only when output waits, so an idle port does not hold it.
                CommNTClose(&handle, &handle2);
            } else if (handle == kDeviceClosed && ring != nullptr && ring->used != 0) {
                if (CommNTOpen(&handle, &handle2) != 0 && Settings().show_threads != 0)
                    Trace("WriteThread: can't open port");
            }
            if (Settings().show_threads > 1) Trace("WriteThread: poll");
        }
        // Leave_Port follows whether or not Enter_Port succeeded, as at the other pairs in this
        // thread.
        Leave_Port();
        if (stop) break;
        if (handle != kDeviceClosed && ring != nullptr && ring->writer == Proc().sds->no_process) {
            // The writer mark covers the whole of WriteLoop and comes off under the same lock
            // afterwards.
            LockOutRing();
            ring->writer = CurrentProcess();
            UnlockOutRing();
            WriteLoop(handle, handle2, port, ring);
            LockOutRing();
            Wake_WriteThread(port);
            ring->writer = Proc().sds->no_process;
            UnlockOutRing();
            if (Enter_Port(core_port, false) == 0) {
                // CommNTOpen filled both variables, and WriteLoop got copies only, so the two
                // serve as a check on each other. A difference is traced, nothing more.
                if (handle != handle2 && (Settings().comm_io != 0 || Settings().log_port != 0))
                    Trace("WriteLoop: Device handle corrupted: d,s=0x%x,0x%x", handle, handle2);
                CommNTClose(&handle, &handle2);
            }
            Leave_Port();
        } else if (ring != nullptr) {
            // Sleep until output waits or the port changes, at most a second.
            const uint32_t seen = EventOf(ring)->load();
            if (ring->used == 0) plat::WaitOnWord(EventOf(ring), seen, 1000);
        } else {
            ::usleep(100000);
        }
    }
    if (Enter_Port(core_port, false) == 0) {
        // With this flag cleared, a later Comm_ProcInit can start a new thread for the entry;
        // while it is set, that call returns at once.
        if (ProcEntry* e = EntryOn(port); e != nullptr)
            e->flags &= static_cast<uint16_t>(~kPeWriteThread);
        if (Settings().show_threads != 0) Trace("WriteThread: exit\n");
        port->state_flags &= static_cast<uint16_t>(~kPsWriteThread);
    } else {
        port->state_flags &= static_cast<uint16_t>(~kPsWriteThread);
    }
    Leave_Port();
}

}  // namespace

// Gives 0 without doing anything when init is false, when this process does not own the device, or
// when the entry already has its write thread.
uint16_t Comm_ProcInit(ProcEntry* entry, bool init) {
    Port* port = Proc().port;
    if (!init || !IsDeviceOwner() || (entry->flags & kPeWriteThread) != 0) return 0;
    if (port->out_ring == 0) {
        LockOutRing();
        port->out_ring = MakeRing();
        UnlockOutRing();
    }
    if (port->in_ring == 0) {
        LockInRing();
        port->in_ring = MakeRing();
        UnlockInRing();
    }
    // If only one ring could be made, its handle stays in the port, and the next call tries just
    // the missing one.
    if (port->out_ring == 0 || port->in_ring == 0) return kErrNoPool;
    // Both flags are set before the thread exists, so that its clearing of them at exit cannot
    // come first and be overwritten. A failed start takes them back below.
    entry->flags |= kPeWriteThread;
    port->state_flags |= kPsWriteThread;
    if (Settings().show_threads != 0) Trace("Comm_ProcInit: Creating write thread");
    const uint16_t status = CoreThreadCreate(
        WriteThread, 16000, reinterpret_cast<void*>(static_cast<uintptr_t>(Proc().port_handle)), 0);
    if (status != 0) {
        entry->flags &= static_cast<uint16_t>(~kPeWriteThread);
        port->state_flags &= static_cast<uint16_t>(~kPsWriteThread);
    }
    return status;
}

}  // namespace xpc
