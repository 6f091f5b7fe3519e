// Synchronisation objects that live inside memory shared between processes: a robust mutex
// and waits on a 32-bit word.
//
// A process that dies while it holds such a mutex does not wedge the others: the next locker
// takes it over and is told so. The word waits work across processes when the word lies in a
// shared mapping, whatever address each process maps it at.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace plat {

enum class LockResult {
    Locked,     // taken
    Recovered,  // taken over from a holder that died; what it guarded may be half-changed
    TimedOut,
    Failed,
};

// Makes m a process-shared robust mutex (recursive when asked). False on failure.
bool InitSharedMutex(pthread_mutex_t* m, bool recursive);
// Takes the mutex, waiting at most timeout_ms milliseconds (negative: without limit).
LockResult LockSharedMutex(pthread_mutex_t* m, int32_t timeout_ms);
// True when the calling thread now holds it once less.
bool UnlockSharedMutex(pthread_mutex_t* m);

// Waits while *word still holds expected, at most timeout_ms milliseconds (negative: without
// limit); it may return early. False when the time ran out.
bool WaitOnWord(std::atomic<uint32_t>* word, uint32_t expected, int32_t timeout_ms);
// Wakes up to count waiters of the word (all when count is negative).
void WakeWord(std::atomic<uint32_t>* word, int32_t count);

}  // namespace plat
