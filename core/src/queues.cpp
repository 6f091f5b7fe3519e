// Message queues: a shared block per queue holding a bounded ring under a robust mutex.
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clock.h"
#include "object_table.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "platform/shared_sync.h"
#include "queue_ring.h"
#include "queues.h"
#include "registry.h"
#include "shared_names.h"
#include "text_util.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/timedate.h"

namespace vlcore {
namespace {

constexpr int32_t kLockWaitMs = 10000;

// One opened queue of this process. The header and the ring live in the mapping, so both pointers
// are good only while block is. The ring's size comes from the mapping and not from the header,
// which lets Consistent compare the two.
struct Queue {
    std::unique_ptr<plat::SharedBlock> block;
    std::string name;
    QueueHeader* header() const { return reinterpret_cast<QueueHeader*>(block->data()); }
    QueueRing ring() const {
        return QueueRing(header(), block->data() + kQueueHeader,
                         static_cast<uint32_t>(block->size() - kQueueHeader));
    }
};

ObjectTable<Queue>& Queues() {
    static ObjectTable<Queue> table(HandleKind::Queue);
    return table;
}

// Guards g_console, which may outlive its queue: CoreQueueClose leaves it alone, and ConsoleQueue
// and CoreQueueOpen test it before use.
std::mutex g_console_mutex;
CoreHandle g_console = 0;

// Holds a queue's mutex; a holder that died hands it over.
class QueueLock {
  public:
    // Keeps a reference to the Queue, so the caller's shared_ptr must outlive the lock. The caller
    // tests held() before it touches the ring.
    explicit QueueLock(const Queue& q) : q_(q) {
        plat::LockResult r = plat::LockSharedMutex(&q.header()->mutex, kLockWaitMs);
        held_ = r == plat::LockResult::Locked || r == plat::LockResult::Recovered;
        // What a dying holder left half-changed is not trusted.
        if (r == plat::LockResult::Recovered && !q.ring().Consistent()) q.ring().Reset();
    }
    ~QueueLock() {
        if (held_) plat::UnlockSharedMutex(&q_.header()->mutex);
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;
    bool held() const { return held_; }

  private:
    const Queue& q_;
    bool held_;
};

std::unique_ptr<plat::SharedBlock> OpenBlock(const std::string& key) {
    auto block = plat::SharedBlock::Open(key, kQueueHeader + 64);
    if (block == nullptr) return nullptr;
    auto* h = reinterpret_cast<QueueHeader*>(block->data());
    // Acquire pairs with the release store in CoreQueueCreate: once the magic is seen, capacity
    // and the mutex are set up too.
    if (h->magic.load(std::memory_order_acquire) != kQueueMagic ||
        h->capacity != block->size() - kQueueHeader)
        return nullptr;
    return block;
}

std::shared_ptr<Queue> QueueOf(CoreHandle handle) {
    return Queues().Get(handle);
}

}  // namespace

CoreHandle ConsoleQueue() {
    std::lock_guard<std::mutex> lock(g_console_mutex);
    if (g_console != 0 && QueueOf(g_console) == nullptr) g_console = 0;
    return g_console;
}

void WaitForPut(CoreHandle handle, int32_t real_ms) {
    auto q = QueueOf(handle);
    if (q == nullptr) {
        plat::SleepMilliseconds(real_ms);
        return;
    }
    // Read before count, so a put that lands after the count test has changed the word from seen
    // and the wait can tell.
    const uint32_t seen = q->header()->puts.load(std::memory_order_acquire);
    if (q->header()->count != 0) return;
    plat::WaitOnWord(&q->header()->puts, seen, real_ms);
}

// Remembers a handle per name, and after a failed open tries again only when 1000 ms have passed:
// a miss at 5000 is retried at 6000, not at 5999.
void PostIfQueueExists(const char* name, uint16_t put_class, const void* message, uint16_t length) {
    struct Known {
        CoreHandle handle = 0;
        int64_t checked = -1;
    };
    static std::mutex mutex;
    static std::map<std::string, Known> known;
    CoreHandle handle = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Known& k = known[name];
        if (k.handle != 0 && QueueOf(k.handle) == nullptr) k.handle = 0;
        const int64_t now = plat::MonotonicMilliseconds();
        if (k.handle == 0 && (k.checked < 0 || now - k.checked >= 1000)) {
            k.checked = now;
            if (CoreQueueOpen(name, 0, &k.handle) != 0) k.handle = 0;
        }
        handle = k.handle;
    }
    if (handle != 0) CoreQueuePut(handle, put_class, message, length, 0);
}

void TermQueues() {
    std::vector<CoreHandle> handles;
    // Handles are gathered first, so the table is not changed while it is walked. A call still at
    // work keeps its Queue through its own shared_ptr.
    Queues().ForEach([&](uint32_t h, const std::shared_ptr<Queue>&) { handles.push_back(h); });
    for (CoreHandle h : handles)
        Queues().Remove(h);
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_console = 0;
}

}  // namespace vlcore

using namespace vlcore;

// Makes the queue but gives no handle; the caller opens it with CoreQueueOpen. The registry lock
// spans all attempts, so creators take turns in testing, removing and making the name.
VLCORE_API CoreStatus CoreQueueCreate(const char* name, uint16_t maximum, uint16_t flags) {
    (void)flags;
    const std::string key = QueueObjectName(name);
    if (key.empty()) return CORE_ERR_BAD_ARGUMENT;
    RegistryLock lock;
    if (!lock.held()) return CORE_ERR_NAMESPACE;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto block = plat::SharedBlock::Create(key, kQueueHeader + CORE_QUEUE_BYTES);
        if (block != nullptr) {
            block->KeepName();
            auto* h = reinterpret_cast<QueueHeader*>(block->data());
            if (!plat::InitSharedMutex(&h->mutex, false)) {
                plat::SharedBlock::Remove(key);
                return CORE_ERR_LOCK;
            }
            h->version = 1;
            h->capacity = CORE_QUEUE_BYTES;
            h->max_messages = maximum == 0 ? CORE_QUEUE_MAX_MESSAGES : maximum;
            h->creator = static_cast<uint32_t>(::getpid());
            CopyCut(h->name, sizeof h->name, name);
            // Stored last: OpenBlock takes the block for a queue from here on, so the other fields
            // must be set by now.
            h->magic.store(kQueueMagic, std::memory_order_release);
            return CORE_NOERROR;
        }
        if (OpenBlock(key) != nullptr) return CORE_ERR_QUEUE_EXISTS;
        // An object that never became a queue, left by a maker that died, is made anew.
        if (!plat::SharedBlock::Abandoned(key)) return CORE_ERR_QUEUE_EXISTS;
        plat::SharedBlock::Remove(key);
    }
    return CORE_ERR_NAMESPACE;
}

VLCORE_API CoreStatus CoreQueueOpen(const char* name, uint16_t flags, CoreHandle* queue) {
    (void)flags;
    if (queue == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *queue = 0;
    const std::string key = QueueObjectName(name);
    if (key.empty()) return CORE_ERR_BAD_ARGUMENT;
    auto q = std::make_shared<Queue>();
    q->block = OpenBlock(key);
    if (q->block == nullptr) return CORE_ERR_NO_SUCH_QUEUE;
    q->block->HoldPresence();
    q->name = name;
    *queue = Queues().Add(q);
    // The first open MQ$ queue stays the console; a later one takes over only if that handle is no
    // longer valid.
    if (std::strncmp(name, "MQ$", 3) == 0) {
        std::lock_guard<std::mutex> lock(g_console_mutex);
        if (g_console == 0 || QueueOf(g_console) == nullptr) g_console = *queue;
    }
    return CORE_NOERROR;
}

// The handle is gone whatever remove says; only the value 1 also removes the shared name, under
// the registry lock that CoreQueueCreate takes too.
VLCORE_API CoreStatus CoreQueueClose(CoreHandle queue, uint16_t remove) {
    auto q = Queues().Remove(queue);
    if (q == nullptr) return CORE_ERR_BAD_HANDLE;
    if (remove == 1) {
        RegistryLock lock;
        plat::SharedBlock::Remove(QueueObjectName(q->name.c_str()));
    }
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreQueuePut(CoreHandle queue, uint16_t put_class, const void* message,
                                   uint16_t length, uint16_t flags) {
    (void)flags;
    auto q = QueueOf(queue);
    if (q == nullptr) return CORE_ERR_BAD_HANDLE;
    if (message == nullptr && length != 0) return CORE_ERR_BAD_ARGUMENT;
    {
        QueueLock lock(*q);
        if (!lock.held()) return CORE_ERR_LOCK;
        QueueRing ring = q->ring();
        if (!ring.Consistent()) {
            ring.Reset();
            return CORE_ERR_QUEUE_DAMAGED;
        }
        // With a ring of 100 bytes and 90 used, a message of 6 fits, since 90 + 4 + 6 is 100, and
        // one of 7 does not.
        if (!ring.HasRoom(length)) return CORE_ERR_QUEUE_FULL;
        ring.Put(put_class, message, length);
        q->header()->puts.fetch_add(1, std::memory_order_release);
    }
    // Done after the lock is released, so a woken getter does not run into the mutex held here.
    plat::WakeWord(&q->header()->puts, -1);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreQueueGet(CoreHandle queue, void* buffer, uint16_t size, uint16_t flags,
                                   uint32_t timeout_ms, uint16_t* length) {
    (void)flags;
    auto q = QueueOf(queue);
    if (q == nullptr) return CORE_ERR_BAD_HANDLE;
    if (length != nullptr) *length = 0;
    const int64_t deadline = plat::MonotonicMilliseconds() + RealMilliseconds(timeout_ms);
    for (;;) {
        // Read before the queue is looked at, for the same reason as in WaitForPut: a put between
        // the unlock and the wait shows as a changed word.
        const uint32_t seen = q->header()->puts.load(std::memory_order_acquire);
        {
            QueueLock lock(*q);
            if (!lock.held()) return CORE_ERR_LOCK;
            QueueRing ring = q->ring();
            if (q->header()->count != 0) {
                QueueMessage m;
                if (!ring.Take(&m)) {
                    ring.Reset();
                    return CORE_ERR_QUEUE_DAMAGED;
                }
                // A short buffer cuts the message, yet length tells its full size: 25 bytes into a
                // buffer of 10 copies 10 and reports 25. The message is already off the ring, so
                // the rest cannot be fetched.
                size_t n = std::min<size_t>(m.bytes.size(), size);
                if (n != 0 && buffer != nullptr) std::memcpy(buffer, m.bytes.data(), n);
                if (length != nullptr) *length = static_cast<uint16_t>(m.bytes.size());
                return CORE_NOERROR;
            }
        }
        int64_t left = deadline - plat::MonotonicMilliseconds();
        // A timeout of 0 looks once and does not wait. Longer waits go in slices of at most 1000
        // ms, with the queue looked at after each.
        if (timeout_ms == 0 || left <= 0) return CORE_ERR_QUEUE_EMPTY;
        plat::WaitOnWord(&q->header()->puts, seen,
                         static_cast<int32_t>(std::min<int64_t>(left, 1000)));
    }
}

// Offers the messages to routine, oldest first, until one is taken. For A, B, C, D answered with
// remove, keep, take, the caller gets C, the ring keeps B and D, and D is not shown to routine.
// The queue's mutex is held throughout, so a slow routine makes other users wait.
VLCORE_API CoreStatus CoreQueueScan(CoreHandle queue, void* buffer, uint16_t size, uint16_t flags,
                                    CoreQueueScanRoutine routine, void* context, uint16_t* length) {
    (void)flags;
    auto q = QueueOf(queue);
    if (q == nullptr || routine == nullptr) return CORE_ERR_BAD_HANDLE;
    if (length != nullptr) *length = 0;
    QueueLock lock(*q);
    if (!lock.held()) return CORE_ERR_LOCK;
    QueueRing ring = q->ring();
    std::vector<QueueMessage> messages;
    if (!ring.ReadAll(&messages)) {
        ring.Reset();
        return CORE_ERR_QUEUE_DAMAGED;
    }
    std::vector<QueueMessage> kept;
    kept.reserve(messages.size());
    bool taken = false;
    bool changed = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        QueueMessage& m = messages[i];
        if (taken) {
            kept.push_back(std::move(m));
            continue;
        }
        // The callback sees a private copy, never the shared ring.
        std::string copy = m.bytes;
        CoreStatus answer =
            routine(copy.data(), static_cast<uint16_t>(copy.size()), m.put_class, context);
        if (answer == CORE_SCAN_TAKE) {
            size_t n = std::min<size_t>(m.bytes.size(), size);
            if (n != 0 && buffer != nullptr) std::memcpy(buffer, m.bytes.data(), n);
            if (length != nullptr) *length = static_cast<uint16_t>(m.bytes.size());
            taken = true;
            changed = true;
        } else if (answer == CORE_SCAN_REMOVE) {
            changed = true;
        } else {
            kept.push_back(std::move(m));
        }
    }
    // What is kept is part of what was there, so it fits without a HasRoom test. Removals are
    // written back even when nothing was taken and the answer is CORE_ERR_QUEUE_EMPTY.
    if (changed) ring.Rewrite(kept);
    return taken ? CORE_NOERROR : CORE_ERR_QUEUE_EMPTY;
}

VLCORE_API int CoreQueueQuitPending(CoreHandle queue) {
    auto q = QueueOf(queue);
    return q != nullptr && q->header()->quit != 0;
}

VLCORE_API CoreStatus CoreQueueSetQuit(CoreHandle queue) {
    auto q = QueueOf(queue);
    if (q == nullptr) return CORE_ERR_BAD_HANDLE;
    q->header()->quit = 1;
    q->header()->puts.fetch_add(1, std::memory_order_release);
    plat::WakeWord(&q->header()->puts, -1);
    return CORE_NOERROR;
}

// Keeps the queue's mutex while held runs and through the sleep; other calls on the queue that
// wait longer than kLockWaitMs give up.
VLCORE_API CoreStatus CoreQueueHold(CoreHandle queue, uint32_t milliseconds,
                                    void (*held)(void* context), void* context) {
    auto q = QueueOf(queue);
    if (q == nullptr) return CORE_ERR_BAD_HANDLE;
    QueueLock lock(*q);
    if (!lock.held()) return CORE_ERR_LOCK;
    if (held != nullptr) held(context);
    CoreSleep(milliseconds);
    return CORE_NOERROR;
}

// 0 also stands for a bad handle or a lock not gained, so it does not prove the queue empty.
VLCORE_API uint32_t CoreQueueCount(CoreHandle queue) {
    auto q = QueueOf(queue);
    if (q == nullptr) return 0;
    QueueLock lock(*q);
    return lock.held() ? q->header()->count : 0;
}
