// Locks, semaphores and events made in place inside shared blocks. Each finds its fields at
// the first suitably aligned address of its bytes, so a caller may place it anywhere.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

#include "clock.h"
#include "platform/process.h"
#include "platform/shared_sync.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// Each create function writes its magic last, and the other calls refuse an object whose magic
// does not match.
constexpr uint32_t kLockMagic = 0x4B434F4C;   // "LOCK"
constexpr uint32_t kSemMagic = 0x414D4553;    // "SEMA"
constexpr uint32_t kEventMagic = 0x544E5645;  // "EVNT"

struct Lock {
    pthread_mutex_t mutex;
    uint32_t magic;
    uint16_t number;
};
struct Semaphore {
    std::atomic<uint32_t> state;  // 0 free, 1 held
    uint32_t magic;
    // The process id of the holder. It is written just after the state is won, so it can be 0 for
    // a moment while the state is 1.
    uint32_t owner;
    uint32_t type;
};
struct Event {
    // One successful wait takes the signal and sets this back to 0.
    std::atomic<uint32_t> signaled;
    uint32_t magic;
    uint32_t number;
    std::atomic<uint32_t> closed;
};

template <typename T>
T* Place(void* address) {
    auto a = reinterpret_cast<uintptr_t>(address);
    // Rounds up to the next multiple of the alignment: with alignment 4, 0x1001 becomes 0x1004 and
    // 0x1004 stays. The calls repeat this rounding, so they must be given the address used at
    // creation.
    a = (a + alignof(T) - 1) / alignof(T) * alignof(T);
    return reinterpret_cast<T*>(a);
}
// Rounding can skip up to alignof - 1 bytes, so the public sizes must cover that gap as well as
// the object.
static_assert(sizeof(Lock) + alignof(Lock) - 1 <= CORE_LOCK_SIZE);
static_assert(sizeof(Semaphore) + alignof(Semaphore) - 1 <= CORE_SEM_SIZE);
static_assert(sizeof(Event) + alignof(Event) - 1 <= CORE_EVENT_SIZE);

Lock* LockAt(void* address) {
    if (address == nullptr) return nullptr;
    Lock* l = Place<Lock>(address);
    return l->magic == kLockMagic ? l : nullptr;
}

// A recovered mutex counts as taken, and the caller is not told the difference.
CoreStatus TakeLock(void* address) {
    Lock* l = LockAt(address);
    if (l == nullptr) return CORE_ERR_LOCK;
    plat::LockResult r = plat::LockSharedMutex(&l->mutex, -1);
    return (r == plat::LockResult::Locked || r == plat::LockResult::Recovered) ? CORE_NOERROR
                                                                               : CORE_ERR_LOCK;
}

CoreStatus ReleaseLock(void* address) {
    Lock* l = LockAt(address);
    if (l == nullptr) return CORE_ERR_LOCK;
    return plat::UnlockSharedMutex(&l->mutex) ? CORE_NOERROR : CORE_ERR_LOCK;
}

// Signal 0 sends nothing and only tests whether the process exists. Any error but ESRCH, such as
// EPERM, means it does. Pid 0 is ruled out because kill would address the caller's own process
// group.
bool ProcessGone(uint32_t pid) {
    return pid != 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreSharedLockCreate(uint16_t number, void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    Lock* l = Place<Lock>(address);
    // Cleared first so that LockAt refuses the lock while its mutex is being set up.
    l->magic = 0;
    if (!plat::InitSharedMutex(&l->mutex, true)) return CORE_ERR_LOCK;
    l->number = number;
    // Keeps the earlier writes ahead of the magic, so the magic does not appear before the fields
    // it vouches for.
    std::atomic_thread_fence(std::memory_order_release);
    l->magic = kLockMagic;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreSharedLock(void* address) {
    return TakeLock(address);
}
VLCORE_API CoreStatus CoreSharedUnlock(void* address) {
    return ReleaseLock(address);
}
// Reading takes the same mutex as writing; there is no shared mode, so readers in different
// threads exclude each other.
VLCORE_API CoreStatus CoreSharedReadLock(void* address) {
    return TakeLock(address);
}
VLCORE_API CoreStatus CoreSharedReadUnlock(void* address) {
    return ReleaseLock(address);
}

VLCORE_API CoreStatus CoreSemCreate(uint16_t type, void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* s = new (Place<Semaphore>(address)) Semaphore;
    s->state.store(0);
    s->owner = 0;
    s->type = type;
    std::atomic_thread_fence(std::memory_order_release);
    s->magic = kSemMagic;
    return CORE_NOERROR;
}

// Waits with no time limit until the state goes from 0 to 1 for this caller.
VLCORE_API CoreStatus CoreSemAcquire(void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* s = Place<Semaphore>(address);
    if (s->magic != kSemMagic) return CORE_ERR_LOCK;
    int64_t waited_since = plat::MonotonicMilliseconds();
    for (;;) {
        // Reset in every round, because a failed exchange overwrites it with the value found.
        uint32_t expected = 0;
        if (s->state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
            s->owner = static_cast<uint32_t>(::getpid());
            return CORE_NOERROR;
        }
        // Waits in slices of 100 ms, so the loop comes back to check the holder even if no release
        // wakes it.
        plat::WaitOnWord(&s->state, 1, 100);
        // A holder that died never gives it back: after a second, it is taken from it.
        if (plat::MonotonicMilliseconds() - waited_since >= 1000) {
            // Restarts the second, so the holder is looked at about once a second and not on every
            // slice.
            waited_since = plat::MonotonicMilliseconds();
            uint32_t owner = s->owner;
            uint32_t held = 1;
            // An owner of 0 does not count as gone. The exchange only frees the state, and this
            // caller must still win it in the next round against the others.
            if (ProcessGone(owner) && s->owner == owner)
                s->state.compare_exchange_strong(held, 0, std::memory_order_acq_rel);
        }
    }
}

VLCORE_API CoreStatus CoreSemRelease(void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* s = Place<Semaphore>(address);
    if (s->magic != kSemMagic) return CORE_ERR_LOCK;
    // Cleared before the state is freed: once the state is 0, another process may take it and
    // write its own id, which a later clear would wipe out.
    s->owner = 0;
    s->state.store(0, std::memory_order_release);
    plat::WakeWord(&s->state, 1);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreEventCreate(uint16_t number, void* address, uint16_t flags) {
    (void)flags;
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* e = new (Place<Event>(address)) Event;
    e->signaled.store(0);
    e->closed.store(0);
    e->number = number;
    std::atomic_thread_fence(std::memory_order_release);
    e->magic = kEventMagic;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreEventSignal(void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* e = Place<Event>(address);
    if (e->magic != kEventMagic) return CORE_ERR_LOCK;
    e->signaled.store(1, std::memory_order_release);
    // Wakes all waiters, but the exchange in CoreEventWait lets one of them take the signal and
    // the rest wait on. Signals do not add up: two before a wait count as one.
    plat::WakeWord(&e->signaled, -1);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreEventWait(void* address, uint32_t timeout_ms) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* e = Place<Event>(address);
    if (e->magic != kEventMagic) return CORE_ERR_LOCK;
    const int64_t deadline = plat::MonotonicMilliseconds() + RealMilliseconds(timeout_ms);
    for (;;) {
        // Tested first, so a closed event ends the wait even when a signal is pending.
        if (e->closed.load(std::memory_order_acquire) != 0) return CORE_ERR_WAIT_ENDED;
        uint32_t set = 1;
        // Tried before the clock is read, so a signal already set is taken even when no time is
        // left.
        if (e->signaled.compare_exchange_strong(set, 0, std::memory_order_acq_rel))
            return CORE_NOERROR;
        int64_t left = deadline - plat::MonotonicMilliseconds();
        if (left <= 0) return CORE_ERR_WAIT_TIMEOUT;
        // Closing does not change the word waited on, so a waiter can miss its wake-up. The slice
        // of at most 1000 ms bounds how long it takes to see closed.
        plat::WaitOnWord(&e->signaled, 0, static_cast<int32_t>(left > 1000 ? 1000 : left));
    }
}

VLCORE_API CoreStatus CoreEventClose(void* address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto* e = Place<Event>(address);
    if (e->magic != kEventMagic) return CORE_ERR_LOCK;
    // Waiters already in the loop learn of the end from closed, while later calls are stopped by
    // the cleared magic with CORE_ERR_LOCK.
    e->closed.store(1, std::memory_order_release);
    e->magic = 0;
    plat::WakeWord(&e->signaled, -1);
    return CORE_NOERROR;
}
