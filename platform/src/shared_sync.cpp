/*
 * Gives processes that share memory a mutex and a way to sleep on a 32-bit word. The mutex
 * survives the death of its holder: the next one to lock it gets Recovered instead of Locked. For
 * the word, the waking side changes the value first and then calls WakeWord, and the waiter reads
 * it again after WaitOnWord.
 */
#include "platform/shared_sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace plat {
namespace {

// pthread_mutex_timedlock wants an absolute time. For 1500 ms at 0.7 s past a second, ns is
// 1200000000, so the seconds grow by 1 + 1 and tv_nsec is 200000000.
timespec RealtimeAfter(int32_t ms) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t ns = now.tv_nsec + int64_t{ms % 1000} * 1000000;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + ms / 1000 + static_cast<time_t>(ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    return deadline;
}

}  // namespace

// Call it once, before another process uses the mutex. Without recursive, a second lock by the
// holder fails instead of hanging.
bool InitSharedMutex(pthread_mutex_t* m, bool recursive) {
    pthread_mutexattr_t ma;
    if (::pthread_mutexattr_init(&ma) != 0) return false;
    bool ok = ::pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED) == 0 &&
              ::pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST) == 0 &&
              ::pthread_mutexattr_settype(
                  &ma, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK) == 0 &&
              ::pthread_mutex_init(m, &ma) == 0;
    ::pthread_mutexattr_destroy(&ma);
    return ok;
}

LockResult LockSharedMutex(pthread_mutex_t* m, int32_t timeout_ms) {
    int r;
    if (timeout_ms < 0) {
        r = ::pthread_mutex_lock(m);
    } else {
        // A timeout of 0 still takes a free mutex but does not wait for a held one.
        const timespec deadline = RealtimeAfter(timeout_ms);
        r = ::pthread_mutex_timedlock(m, &deadline);
    }
    switch (r) {
        case 0:
            return LockResult::Locked;
        // The caller holds the lock here, but the data may be half changed. Unlocking without the
        // consistent call would make the mutex unusable for good.
        case EOWNERDEAD:
            ::pthread_mutex_consistent(m);
            return LockResult::Recovered;
        case ETIMEDOUT:
            return LockResult::TimedOut;
        default:
            return LockResult::Failed;
    }
}

bool UnlockSharedMutex(pthread_mutex_t* m) {
    return ::pthread_mutex_unlock(m) == 0;
}

bool WaitOnWord(std::atomic<uint32_t>* word, uint32_t expected, int32_t timeout_ms) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    if (word->load(std::memory_order_acquire) != expected) return true;
    timespec relative{};
    timespec* limit = nullptr;
    if (timeout_ms >= 0) {
        relative.tv_sec = timeout_ms / 1000;
        relative.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000;
        limit = &relative;
    }
    // The kernel compares the word again before sleeping, so a change since the load above is not
    // missed. Without the private flag the wait works across processes.
    long r = ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, expected, limit,
                       nullptr, 0);
    // Only a timeout gives false; a signal or a changed word gives true.
    return !(r != 0 && errno == ETIMEDOUT);
}

// A negative count wakes all waiters.
void WakeWord(std::atomic<uint32_t>* word, int32_t count) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, count < 0 ? INT_MAX : count,
              nullptr, nullptr, 0);
}

}  // namespace plat
