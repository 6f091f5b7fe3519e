// The port lock and the semaphores of the shared segment (robust mutexes: a holder that died
// does not stall the machine, the next one takes over and logs it), and the selection of the
// port that every operation of the driver works on.
#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "driver.h"
#include "line/line.h"
#include "platform/shared_sync.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// A mutex inside a field of the segment, at the field's first 8-byte aligned address.
pthread_mutex_t* MutexIn(uint8_t* field) {
    // Rounds up to a multiple of 8: an address ending in 2 becomes 9 and is masked down to 8. An
    // even address loses at most 6 bytes, so a 40-byte mutex still fits in 46. The processes agree
    // on the place only if the segment is mapped with the same alignment in each.
    auto at = reinterpret_cast<uintptr_t>(field);
    at = (at + 7u) & ~uintptr_t{7};
    return reinterpret_cast<pthread_mutex_t*>(at);
}

void Take(uint8_t* field, const char* name) {
    if (plat::LockSharedMutex(MutexIn(field), -1) == plat::LockResult::Recovered)
        LogLine("%s: taken over from a process that ended while holding it", name);
}

void Give(uint8_t* field) {
    plat::UnlockSharedMutex(MutexIn(field));
}

// Counts this thread's Enter_Port calls that Leave_Port has not yet matched, failed ones included
// once they hold the lock.
thread_local int t_port_depth = 0;

}  // namespace

static_assert(sizeof(pthread_mutex_t) <= 40, "a segment semaphore holds a mutex in 46 bytes");

Process& Proc() {
    static Process p;
    return p;
}

void ResetProcess() {
    Process& p = Proc();
    // The pointers into the pool and the segment are cleared before their owners are released.
    p.port = nullptr;
    p.line = nullptr;
    p.port_handle = 0;
    p.pool.reset();
    p.sds = nullptr;
    p.sds_block.reset();
    p.init_count = 0;
    p.created_sds = false;
}

uint32_t Now() {
    // With a segment this is the shared tick, which stands still until some process calls
    // RefreshTick.
    return Proc().sds != nullptr ? Proc().sds->tick : CoreTicks();
}

uint32_t RefreshTick() {
    const uint32_t t = CoreTicks();
    if (Proc().sds != nullptr) Proc().sds->tick = t;
    return t;
}

uint32_t CurrentProcess() {
    return static_cast<uint32_t>(::getpid());
}

bool IsDeviceOwner() {
    return Proc().sds != nullptr && Proc().sds->daemon == CurrentProcess();
}

bool InitSemaphores(Sds* sds) {
    // The chain stops at the first mutex that cannot be set up; those after it are then left
    // untouched.
    return plat::InitSharedMutex(MutexIn(sds->global_sem), true) &&
           plat::InitSharedMutex(MutexIn(sds->entry_sem), true) &&
           plat::InitSharedMutex(MutexIn(sds->port_lock), true) &&
           plat::InitSharedMutex(MutexIn(sds->out_ring_sem), false) &&
           plat::InitSharedMutex(MutexIn(sds->in_ring_sem), false);
}

void LockOutRing() {
    // The lock pairs from here on use the segment without testing for it, so one must be attached.
    Take(Proc().sds->out_ring_sem, "XPC output ring");
}
void UnlockOutRing() {
    Give(Proc().sds->out_ring_sem);
}
void LockInRing() {
    Take(Proc().sds->in_ring_sem, "XPC input ring");
}
void UnlockInRing() {
    Give(Proc().sds->in_ring_sem);
}
void LockEntries() {
    Take(Proc().sds->entry_sem, "XPC process entries");
}
void UnlockEntries() {
    Give(Proc().sds->entry_sem);
}
void LockGlobal() {
    Take(Proc().sds->global_sem, "XPC global semaphore");
}
void UnlockGlobal() {
    Give(Proc().sds->global_sem);
}

void CountBlock(PoolKind kind, int32_t blocks, int64_t bytes) {
    Sds* sds = Proc().sds;
    if (sds == nullptr) return;
    // Negative amounts take blocks off: a count of 5 with -1 gives 4. The cast wraps, so taking
    // from 0 would leave 65535.
    sds->pool_count[kind] = static_cast<uint16_t>(sds->pool_count[kind] + blocks);
    sds->pool_bytes[kind] = static_cast<uint32_t>(sds->pool_bytes[kind] + bytes);
}

Port* Find_PortByNumber(uint16_t number) {
    Sds* sds = Proc().sds;
    if (sds == nullptr || Proc().pool == nullptr || number == 0 || number > 512) return nullptr;
    const uint32_t h = sds->slots[number];
    if ((h & 0xFFFF) == 0 || (h & 0xFFFF) == 0xFFFF) return nullptr;
    return Proc().pool->As<Port>(h);
}

bool Select_Port(uint16_t number) {
    Port* p = Find_PortByNumber(number);
    if (p == nullptr) return false;
    Proc().port = p;
    Proc().line = &p->line;
    Proc().port_handle = Proc().sds->slots[number];
    return true;
}

// The core port block's port number (its u16 at offset 98).
uint16_t CorePortNumber(uint32_t core_port) {
    const uint8_t* b = CorePortBlock(core_port);
    if (b == nullptr) return 0;
    uint16_t n;
    std::memcpy(&n, b + CORE_PORT_NUMBER, 2);
    return n;
}

// Takes the port lock first and the core's network region second. From then on every return,
// errors included, leaves both held, so each call must be paired with Leave_Port. Without a
// segment nothing is taken, and Leave_Port then does nothing.
uint16_t Enter_Port(uint32_t core_port, bool need_entry) {
    if (Proc().sds == nullptr) return kErrNoSuchPort;
    Take(Proc().sds->port_lock, "XPC port lock");
    CoreNetEnter();
    ++t_port_depth;
    if (core_port == 0 || core_port == 0xFFFF) {
        Proc().port = nullptr;
        Proc().line = nullptr;
        Proc().port_handle = 0;
        return kErrNoSuchPort;
    }
    const uint16_t number = CorePortNumber(core_port);
    if (number == 0 || number > Proc().sds->port_slots || !Select_Port(number))
        return kErrNoSuchPort;
    // Tested after the selection, so the port is already selected when this error is returned.
    if (need_entry && Find_ProcEntry() == nullptr) return kErrNoEntry;
    return 0;
}

void Leave_Port() {
    if (Proc().sds == nullptr || t_port_depth == 0) return;
    // The flag is cleared while the port lock is still held; the two locks are then released in
    // the reverse order of Enter_Port.
    if (Proc().port != nullptr && (Proc().port->line_state & kLsDeferredLineCall) != 0)
        Proc().port->line_state &=
            static_cast<uint16_t>(~kLsDeferredLineCall);  // the call does nothing
    --t_port_depth;
    CoreNetLeave();
    Give(Proc().sds->port_lock);
}

void Pause_OutsidePort(uint32_t milliseconds) {
    // Depth and port are saved first, because Leave_Port lowers the counter and others may select
    // another port during the sleep. All levels are given up, since one left over would keep the
    // lock: at depth 2 there are two leaves, the sleep and two enters.
    const int depth = t_port_depth;
    const uint32_t core_port = Proc().port != nullptr ? Proc().port->core_port : 0;
    for (int i = 0; i < depth; ++i)
        Leave_Port();
    ::usleep(milliseconds * 1000);
    for (int i = 0; i < depth; ++i)
        Enter_Port(core_port, false);
}

}  // namespace xpc
