// Shared blocks of the namespace, numbered or named, and blocks of the process (numbers from
// 0x8000 on).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "clock.h"
#include "environment.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "platform/shared_sync.h"
#include "registry.h"
#include "shared_names.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

constexpr uint32_t kMagic = 0x4B4C4253;  // "SBLK"
constexpr uint32_t kCreating = 0;
constexpr uint32_t kReady = 1;
// The caller's bytes begin this far into the block. Processes sharing a block must agree on it,
// since each adds it to its own mapping.
constexpr size_t kHeader = 64;
constexpr uint16_t kFirstProcessBlock = 0x8000;
constexpr int32_t kReadyWaitMs = 15000;

// The core's header in front of the caller's bytes.
struct Header {
    uint32_t magic;
    std::atomic<uint32_t> state;
    // Counts the caller's bytes only, without the header.
    uint32_t size;
    uint32_t number;
    uint32_t creator;
};
static_assert(sizeof(Header) <= kHeader);

// One block as this process holds it. Either block or local owns the memory and user points into
// it, so the address is good only while the entry is in the map.
struct Attached {
    std::unique_ptr<plat::SharedBlock> block;  // null for a block of the process
    std::unique_ptr<uint8_t[]> local;
    uint8_t* user = nullptr;
    uint32_t size = 0;
};

std::mutex g_mutex;
std::map<std::string, Attached>& AttachedBlocks() {
    static std::map<std::string, Attached> blocks;
    return blocks;
}
// Blocks this thread made and has not yet ended with CoreSharedCreateDone.
thread_local std::vector<Header*> t_pending;

Header* HeaderOf(plat::SharedBlock* block) {
    return reinterpret_cast<Header*>(block->data());
}

std::string KeyFor(const char* name, uint16_t number) {
    // A name takes precedence and the number is then ignored, even one from 0x8000 on. An empty
    // key marks a name that cannot be used, which the exported functions refuse.
    if (name != nullptr) return NamedBlockName(name);
    if (number >= kFirstProcessBlock) return "process." + std::to_string(number);
    return NumberedBlockName(number);
}

bool ProcessBlock(const char* name, uint16_t number) {
    return name == nullptr && number >= kFirstProcessBlock;
}

// Waits for a block another process is still making; false when it never got ready.
bool WaitReady(Header* h) {
    const int64_t deadline = plat::MonotonicMilliseconds() + kReadyWaitMs;
    // The acquire pairs with the release in CoreSharedCreateDone: whoever sees kReady also sees
    // what the maker wrote before it.
    while (h->state.load(std::memory_order_acquire) != kReady) {
        int64_t left = deadline - plat::MonotonicMilliseconds();
        if (left <= 0) return false;
        // Each sleep is at most 100 ms, so a missed wake delays the waiter only briefly and the
        // overall deadline is kept.
        plat::WaitOnWord(&h->state, kCreating, static_cast<int32_t>(std::min<int64_t>(left, 100)));
    }
    return true;
}

enum class AttachResult { Attached, Created, Missing, Failed, TooSmall, NotReady };

// Attaches (create: or makes) the shared block under the registry's lock.
AttachResult AttachShared(const std::string& key, uint16_t number, uint32_t size, bool create,
                          Attached* out) {
    // Set after one full wait. If the block is still unfinished and not abandoned on the next
    // look, the result is NotReady instead of another 15 seconds.
    bool waited = false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::unique_ptr<plat::SharedBlock> block;
        {
            // Opening, testing for abandonment, removing and taking presence happen under one
            // lock, so that Detach in another process cannot remove the block between its opening
            // and our counting as a user. The scope ends before WaitReady, so the lock is not held
            // during the wait.
            RegistryLock lock;
            if (!lock.held()) return AttachResult::Failed;
            if (create) {
                block = plat::SharedBlock::Create(key, kHeader + size);
                if (block != nullptr) {
                    block->KeepName();
                    Header* h = HeaderOf(block.get());
                    h->magic = kMagic;
                    h->size = size;
                    h->number = number;
                    h->creator = static_cast<uint32_t>(::getpid());
                    h->state.store(kCreating, std::memory_order_release);
                    if (!block->HoldPresence()) {
                        plat::SharedBlock::Remove(key);
                        return AttachResult::Failed;
                    }
                    out->user = block->data() + kHeader;
                    out->size = size;
                    // Noted for this thread, whose CoreSharedCreateDone must follow once the
                    // contents are filled in; until then other processes wait in WaitReady.
                    t_pending.push_back(h);
                    out->block = std::move(block);
                    return AttachResult::Created;
                }
            }
            block = plat::SharedBlock::Open(key, kHeader);
            if (block == nullptr) {
                if (!create) return AttachResult::Missing;
                continue;  // went away between the two calls: make it
            }
            Header* h = HeaderOf(block.get());
            // The recorded size is checked against the real one, so a damaged header cannot make
            // the caller's part reach past the mapping.
            const bool readable = h->magic == kMagic && h->size <= block->size() - kHeader;
            // A block whose users are all gone, or one that never became whole, is stale.
            if (!readable || plat::SharedBlock::Abandoned(key)) {
                block.reset();
                plat::SharedBlock::Remove(key);
                if (!create) return AttachResult::Missing;
                continue;
            }
            if (h->state.load(std::memory_order_acquire) != kReady && waited)
                return AttachResult::NotReady;  // its maker lives on without finishing it
            // From here this process counts as a user, also while it waits for the maker.
            if (!block->HoldPresence()) return AttachResult::Failed;
        }
        Header* h = HeaderOf(block.get());
        if (h->state.load(std::memory_order_acquire) != kReady && !WaitReady(h)) {
            waited = true;
            continue;  // look again: a maker that died leaves the block to be made anew
        }
        // A larger block is accepted and its real size recorded. CoreSharedFind asks for 0 and so
        // takes any size.
        if (h->size < size) return AttachResult::TooSmall;
        out->user = block->data() + kHeader;
        out->size = h->size;
        out->block = std::move(block);
        return AttachResult::Attached;
    }
    return AttachResult::Failed;
}

// The last user of a block removes it.
void Detach(const std::string& key, Attached& attached) {
    // Memory of a process block belongs to the map entry and is freed when the caller erases it.
    if (attached.block == nullptr) return;
    RegistryLock lock;
    // Our own use must end before the question is asked, or the block would still count as used
    // and never be removed. The registry lock keeps another process from attaching in between.
    attached.block.reset();
    if (plat::SharedBlock::Abandoned(key)) plat::SharedBlock::Remove(key);
}

}  // namespace

// Addresses handed out earlier, those of process blocks included, are invalid after this.
void TermSharedBlocks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [key, attached] : AttachedBlocks())
        Detach(key, attached);
    AttachedBlocks().clear();
    t_pending.clear();
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreSharedCreate(const char* name, uint16_t number, uint32_t size,
                                       void** address) {
    if (address == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *address = nullptr;
    if (size == 0 || size > (64u << 20)) return CORE_ERR_BAD_ARGUMENT;
    const std::string key = KeyFor(name, number);
    if (key.empty()) return CORE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& blocks = AttachedBlocks();
    auto it = blocks.find(key);
    if (it != blocks.end()) {
        // An attached block is never enlarged, because its address is already in use.
        if (it->second.size < size) return CORE_ERR_BLOCK_TOO_SMALL;
        *address = it->second.user;
        // Repeated calls share one map entry and are not counted, so a single CoreSharedFree ends
        // them all.
        return CORE_NOERROR;
    }
    Attached attached;
    if (ProcessBlock(name, number)) {
        // The trailing parentheses zero the bytes. The block is complete at once and is not put in
        // t_pending, so it needs no CoreSharedCreateDone.
        attached.local.reset(new (std::nothrow) uint8_t[size]());
        if (attached.local == nullptr) return CORE_ERR_NO_MEMORY;
        attached.user = attached.local.get();
        attached.size = size;
        *address = attached.user;
        blocks.emplace(key, std::move(attached));
        return CORE_SHARED_CREATED;
    }
    switch (AttachShared(key, number, size, true, &attached)) {
        case AttachResult::Created:
            *address = attached.user;
            blocks.emplace(key, std::move(attached));
            return CORE_SHARED_CREATED;
        case AttachResult::Attached:
            *address = attached.user;
            blocks.emplace(key, std::move(attached));
            return CORE_NOERROR;
        case AttachResult::TooSmall:
            return CORE_ERR_BLOCK_TOO_SMALL;
        case AttachResult::NotReady:
            return CORE_ERR_BLOCK_NOT_READY;
        default:
            return CORE_ERR_NAMESPACE;
    }
}

// Must run on the thread that made the blocks, as the list is per thread, and it finishes all of
// them at once. It does not take g_mutex, so it can go ahead while another thread waits inside
// CoreSharedCreate.
VLCORE_API void CoreSharedCreateDone(void) {
    for (Header* h : t_pending) {
        // Stored before the wake, so a woken waiter finds kReady and does not go back to sleep.
        h->state.store(kReady, std::memory_order_release);
        plat::WakeWord(&h->state, -1);
    }
    t_pending.clear();
}

VLCORE_API void* CoreSharedFind(const char* name, uint16_t number) {
    const std::string key = KeyFor(name, number);
    if (key.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& blocks = AttachedBlocks();
    auto it = blocks.find(key);
    if (it != blocks.end()) return it->second.user;
    // A process block exists only in this map, so a miss above is final.
    if (ProcessBlock(name, number)) return nullptr;
    Attached attached;
    if (AttachShared(key, number, 0, false, &attached) != AttachResult::Attached) return nullptr;
    void* user = attached.user;
    // Finding a block attaches it: the process counts as a user until CoreSharedFree or
    // TermSharedBlocks.
    blocks.emplace(key, std::move(attached));
    return user;
}

VLCORE_API CoreStatus CoreSharedFree(const char* name, uint16_t number) {
    const std::string key = KeyFor(name, number);
    if (key.empty()) return CORE_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& blocks = AttachedBlocks();
    auto it = blocks.find(key);
    if (it == blocks.end()) return CORE_ERR_NO_SUCH_BLOCK;
    Header* h = it->second.block != nullptr ? HeaderOf(it->second.block.get()) : nullptr;
    // Must come before Detach, which gives up the mapping; a header left in the list would have
    // CoreSharedCreateDone write to memory that is gone. For a process block h is null and matches
    // nothing.
    for (auto p = t_pending.begin(); p != t_pending.end();) {
        p = (*p == h) ? t_pending.erase(p) : p + 1;
    }
    Detach(key, it->second);
    blocks.erase(it);
    return CORE_NOERROR;
}
