/* Machine-wide objects: shared blocks with the locks, semaphores and events made inside
 * them, and message queues.
 *
 * All of them live in the namespace of VLCORE_NS, are created exclusively and for the
 * current user only (0600). A block whose processes are all gone is made anew by the next
 * CoreSharedCreate; a lock whose holder died is taken over. Shared memory never holds an
 * address. */
#ifndef VLCORE_SHARED_H
#define VLCORE_SHARED_H

#include "vlcore/types.h"

/* Shared blocks. With a null name the block is named by its number; numbers from 0x8000 on
 * name blocks of the calling process only. With a name (at most 30 characters) the number is
 * the block's type word. Returns CORE_SHARED_CREATED when this call made the block (zero-
 * filled; others that attach wait until the creator calls CoreSharedCreateDone), 0 when it
 * attached an existing one, else an error. */
VLCORE_API CoreStatus CoreSharedCreate(const char* name, uint16_t number, uint32_t size,
                                       void** address);
/* Ends the creations of the calling thread: the blocks become visible to others. */
VLCORE_API void CoreSharedCreateDone(void);
/* The address of a block this process created or attached, else of an existing one it
 * attaches now; null when there is none. */
VLCORE_API void* CoreSharedFind(const char* name, uint16_t number);
/* Detaches the block; the last process to go removes it. */
VLCORE_API CoreStatus CoreSharedFree(const char* name, uint16_t number);

/* Locks made in place (CORE_LOCK_SIZE bytes at address, inside a shared block). A read lock
 * is taken like a write lock here; both nest in a thread. */
#define CORE_LOCK_SIZE 82
VLCORE_API CoreStatus CoreSharedLockCreate(uint16_t number, void* address);
VLCORE_API CoreStatus CoreSharedLock(void* address);
VLCORE_API CoreStatus CoreSharedUnlock(void* address);
VLCORE_API CoreStatus CoreSharedReadLock(void* address);
VLCORE_API CoreStatus CoreSharedReadUnlock(void* address);

/* Semaphores made in place (CORE_SEM_SIZE bytes): one holder at a time; a holder that died
 * is replaced after a second of waiting. */
#define CORE_SEM_SIZE 48
VLCORE_API CoreStatus CoreSemCreate(uint16_t type, void* address);
VLCORE_API CoreStatus CoreSemAcquire(void* address);
VLCORE_API CoreStatus CoreSemRelease(void* address);

/* Events made in place (CORE_EVENT_SIZE bytes). A signal wakes the waiters; a wait that sees
 * the signal clears it. */
#define CORE_EVENT_SIZE 62
VLCORE_API CoreStatus CoreEventCreate(uint16_t number, void* address, uint16_t flags);
VLCORE_API CoreStatus CoreEventSignal(void* address);
/* 0 when signalled, CORE_ERR_WAIT_TIMEOUT when the time (core clock) ran out, and
 * CORE_ERR_WAIT_ENDED when the event was closed. */
VLCORE_API CoreStatus CoreEventWait(void* address, uint32_t timeout_ms);
VLCORE_API CoreStatus CoreEventClose(void* address);

/* Message queues, named (at most 30 characters); each message carries its put class. A queue
 * stays until removed (CoreQueueClose with 1, or vlshm clean). */
#define CORE_QUEUE_MAX_MESSAGES 4096 /* when created with 0 */
#define CORE_QUEUE_BYTES (256u * 1024u)
/* CORE_ERR_QUEUE_EXISTS when it exists. maximum: most messages it holds (0: the default). */
VLCORE_API CoreStatus CoreQueueCreate(const char* name, uint16_t maximum, uint16_t flags);
VLCORE_API CoreStatus CoreQueueOpen(const char* name, uint16_t flags, CoreHandle* queue);
/* remove 1 also takes the queue's name away. */
VLCORE_API CoreStatus CoreQueueClose(CoreHandle queue, uint16_t remove);
/* CORE_ERR_QUEUE_FULL when the queue has no room. */
VLCORE_API CoreStatus CoreQueuePut(CoreHandle queue, uint16_t put_class, const void* message,
                                   uint16_t length, uint16_t flags);
/* Takes the oldest message: at most size bytes into buffer, and the message's own length
 * (which may exceed size) into length. CORE_ERR_QUEUE_EMPTY when there is none. A nonzero
 * timeout_ms waits that long (core clock) for a message. */
VLCORE_API CoreStatus CoreQueueGet(CoreHandle queue, void* buffer, uint16_t size, uint16_t flags,
                                   uint32_t timeout_ms, uint16_t* length);
/* The callback sees each message in order (a private copy) and answers CORE_SCAN_TAKE (take
 * it into buffer and stop), CORE_SCAN_REMOVE (remove it, go on) or 0 (leave it). Returns 0
 * when a message was taken, CORE_ERR_QUEUE_EMPTY when none was. The queue is locked while the
 * callback runs: it may not use the same queue. */
typedef CoreStatus (*CoreQueueScanRoutine)(const void* message, uint16_t length, uint16_t put_class,
                                           void* context);
VLCORE_API CoreStatus CoreQueueScan(CoreHandle queue, void* buffer, uint16_t size, uint16_t flags,
                                    CoreQueueScanRoutine routine, void* context, uint16_t* length);
/* Nonzero when the queue's task has been asked to quit. */
VLCORE_API int CoreQueueQuitPending(CoreHandle queue);
/* Asks the queue's task to quit. */
VLCORE_API CoreStatus CoreQueueSetQuit(CoreHandle queue);
/* The number of messages waiting. */
VLCORE_API uint32_t CoreQueueCount(CoreHandle queue);
/* Takes the queue's lock, calls held (when given) and keeps the lock for that long (core
 * clock), then gives it back: for a tool that plays a holder (which may be killed while it
 * holds it). */
VLCORE_API CoreStatus CoreQueueHold(CoreHandle queue, uint32_t milliseconds,
                                    void (*held)(void* context), void* context);

/* The objects of a namespace (the process's when ns is null or empty), for tools: kind is
 * "registry", "block" (name: its number), "named" or "queue"; size the bytes of the block or
 * queue; in_use whether a live process holds it. */
typedef void (*CoreObjectRoutine)(void* context, const char* kind, const char* name, uint32_t size,
                                  int in_use);
VLCORE_API CoreStatus CoreNamespaceObjects(const char* ns, CoreObjectRoutine routine,
                                           void* context);
/* Removes every object of the namespace; the count removed into removed. */
VLCORE_API CoreStatus CoreNamespaceClean(const char* ns, uint32_t* removed);
/* Copies at most size bytes of an object's contents (a block's own bytes) into buffer; its
 * whole size into length. */
VLCORE_API CoreStatus CoreNamespaceDump(const char* ns, const char* kind, const char* name,
                                        void* buffer, uint32_t size, uint32_t* length);

#endif
