/*
 * Implements events that processes share by name, as a flag guarded by a mutex and condition in
 * shared memory. Create prepares that memory and publishes it by storing the magic last; Open
 * refuses an object without it. Set raises the flag and wakes the waiters, and Wait sleeps until
 * it sees the flag or its deadline passes. An auto-reset event is cleared by the waiter that takes
 * it, a manual-reset one by Reset.
 */
#include "platform/named_event.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "shm_object.h"

namespace plat {

struct NamedEvent::Shared {
    std::atomic<uint32_t> magic;  // set last, once the mutex and condition are ready
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint32_t signaled;
    uint32_t auto_reset;  // fixed by the creator before the magic is set
};

namespace {

constexpr uint32_t kEventMagic = 0x564C4556;  // "VELV"

// Takes the mutex; one left locked by a process that died is taken over.
bool Lock(pthread_mutex_t* m) {
    int r = ::pthread_mutex_lock(m);
    // The mutex is held at this point, but must be marked consistent before it is unlocked, or it
    // becomes unusable for everyone.
    if (r == EOWNERDEAD) {
        ::pthread_mutex_consistent(m);
        return true;
    }
    return r == 0;
}

timespec DeadlineAfter(int32_t ms) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds past a full second are carried over: 2500 ms from a time with 700000000 ns gives
    // 1200000000, so 2 + 1 seconds are added and 200000000 ns remain.
    int64_t ns = now.tv_nsec + int64_t{ms % 1000} * 1000000;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + ms / 1000 + static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    return deadline;
}

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& name, Kind kind) {
    std::string path = detail::ShmPath(name);
    void* address = detail::ShmCreate(path, sizeof(Shared));
    if (address == nullptr) return nullptr;
    auto* shared = static_cast<Shared*>(address);
    // The magic starts at zero, so an Open during set-up sees an incomplete event.
    new (&shared->magic) std::atomic<uint32_t>(0);
    pthread_mutexattr_t ma;
    pthread_condattr_t ca;
    bool ok = ::pthread_mutexattr_init(&ma) == 0;
    // Both objects need the process-shared attribute to work across processes, and the robust one
    // is what makes Lock see EOWNERDEAD instead of hanging.
    ok = ok && ::pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED) == 0;
    ok = ok && ::pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST) == 0;
    ok = ok && ::pthread_mutex_init(&shared->mutex, &ma) == 0;
    ok = ok && ::pthread_condattr_init(&ca) == 0;
    ok = ok && ::pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED) == 0;
    // Must be the clock DeadlineAfter reads; it also keeps time-outs unaffected by changes to the
    // wall clock.
    ok = ok && ::pthread_condattr_setclock(&ca, CLOCK_MONOTONIC) == 0;
    ok = ok && ::pthread_cond_init(&shared->cond, &ca) == 0;
    if (!ok) {
        detail::ShmUnmap(address, sizeof(Shared));
        detail::ShmRemove(path);
        return nullptr;
    }
    shared->signaled = 0;
    shared->auto_reset = kind == Kind::AutoReset ? 1 : 0;
    // The release store pairs with the acquire load in Open: whoever sees the magic also sees the
    // finished mutex, condition and fields.
    shared->magic.store(kEventMagic, std::memory_order_release);
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, path, shared, true));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
    std::string path = detail::ShmPath(name);
    void* address = detail::ShmOpen(path, sizeof(Shared));
    if (address == nullptr) return nullptr;
    auto* shared = static_cast<Shared*>(address);
    // An object that is not (yet) a complete event is not used.
    if (shared->magic.load(std::memory_order_acquire) != kEventMagic) {
        detail::ShmUnmap(address, sizeof(Shared));
        return nullptr;
    }
    return std::unique_ptr<NamedEvent>(new NamedEvent(name, path, shared, false));
}

NamedEvent::NamedEvent(std::string name, std::string path, Shared* shared, bool creator)
    : name_(std::move(name)), path_(std::move(path)), shared_(shared), owns_name_(creator) {}

NamedEvent::~NamedEvent() {
    RemoveName();
    // The mutex and condition are not destroyed: another process may still use them, and they
    // hold no resources outside the shared memory.
    detail::ShmUnmap(shared_, sizeof(Shared));
}

bool NamedEvent::Set() {
    if (!Lock(&shared_->mutex)) return false;
    // A flag, not a count: two calls before a wait release an auto-reset waiter once.
    shared_->signaled = 1;
    ::pthread_cond_broadcast(&shared_->cond);
    ::pthread_mutex_unlock(&shared_->mutex);
    return true;
}

bool NamedEvent::Reset() {
    if (!Lock(&shared_->mutex)) return false;
    shared_->signaled = 0;
    ::pthread_mutex_unlock(&shared_->mutex);
    return true;
}

bool NamedEvent::IsSet() {
    if (!Lock(&shared_->mutex)) return false;
    bool set = shared_->signaled != 0;
    ::pthread_mutex_unlock(&shared_->mutex);
    return set;
}

NamedEvent::WaitResult NamedEvent::Wait(int32_t timeout_ms) {
    if (!Lock(&shared_->mutex)) return WaitResult::Failed;
    // Fixed once, so wake-ups that find no signal do not extend the wait.
    const timespec deadline = DeadlineAfter(timeout_ms < 0 ? 0 : timeout_ms);
    WaitResult result = WaitResult::Signaled;
    // Set wakes all waiters, but on an auto-reset event the first to regain the mutex clears the
    // flag, and the others find 0 here and sleep again.
    while (shared_->signaled == 0) {
        int r = timeout_ms < 0
                    ? ::pthread_cond_wait(&shared_->cond, &shared_->mutex)
                    : ::pthread_cond_timedwait(&shared_->cond, &shared_->mutex, &deadline);
        // The wait can also inherit the mutex from a dead process; it is repaired as in Lock, and
        // the flag is tested again.
        if (r == EOWNERDEAD) {
            ::pthread_mutex_consistent(&shared_->mutex);
        } else if (r == ETIMEDOUT) {
            // The flag may have been set between the time-out and regaining the mutex; the signal
            // then wins.
            if (shared_->signaled == 0) result = WaitResult::TimedOut;
            break;
        } else if (r != 0 && r != EINTR) {
            result = WaitResult::Failed;
            break;
        }
    }
    // Done before the mutex is released, so one signal cannot satisfy two auto-reset waiters.
    if (result == WaitResult::Signaled && shared_->auto_reset != 0) shared_->signaled = 0;
    ::pthread_mutex_unlock(&shared_->mutex);
    return result;
}

NamedEvent::Kind NamedEvent::kind() const {
    // Read without the mutex, since the value does not change after the magic is published.
    return shared_->auto_reset != 0 ? Kind::AutoReset : Kind::ManualReset;
}

void NamedEvent::RemoveName() {
    if (!owns_name_) return;
    // Cleared so that the destructor does not remove the name a second time, when it may belong to
    // a newer event. Objects from Open do not own the name and leave it alone.
    owns_name_ = false;
    detail::ShmRemove(path_);
}

}  // namespace plat
