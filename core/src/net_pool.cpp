// Shared pools: one growable named block per pool, mapped by every process of the namespace
// over its whole reserve, so blocks never move and a handle (offset + 1) names the same block
// everywhere. Blocks are carved from the top and recycled through free lists per rounded
// size; a robust mutex inside the pool guards the carving, the lists and the growth.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "net_pool.h"
#include "platform/growable_block.h"
#include "platform/shared_sync.h"
#include "shared_names.h"
#include "vlcore/network.h"
#include "vlcore/status.h"

struct CorePool {
    std::unique_ptr<plat::GrowableBlock> block;
    uint32_t handle = 0;
    std::string name;  // as attached (the namespace may change later)
};

namespace vlcore {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'P', 'O', 'O', 'L', '0', '2'};
constexpr uint32_t kLive = 0x4C495645u;  // "LIVE"
constexpr uint32_t kDead = 0x44454144u;  // "DEAD"
constexpr uint32_t kClasses = 32;
constexpr uint32_t kMinSize = 0x10000;

uint32_t Round8(uint32_t n) {
    return (n + 7u) & ~7u;
}

struct BlockHead {
    uint32_t size;
    uint32_t tag;
};

struct Header {
    char magic[8];
    uint32_t size;    // bytes that exist now
    uint32_t top;     // first byte never handed out
    uint32_t in_use;  // bytes of live blocks
    uint32_t growth;  // bytes added when the pool runs out
    uint32_t users;   // processes attached
    uint32_t root;    // the owner's root block (0: none)
    uint16_t type, id, flags, reserved;
    uint32_t other;  // free blocks of sizes that have no class, chained through their first word
    uint32_t reserved2;
    pthread_mutex_t mutex;
    struct {
        uint32_t size;  // rounded block size of the class (0: class unused)
        uint32_t head;  // first free block (offset of its data), chained through its first word
    } free[kClasses];
};

uint32_t DataStart() {
    return Round8(sizeof(Header)) + sizeof(BlockHead);
}

Header* HeaderOf(const CorePool* d) {
    return reinterpret_cast<Header*>(d->block->data());
}

// Named like the core's other objects of the namespace (VLCORE_NS as it is now), so that
// cleaning a namespace takes its pools too.
std::string PoolName(uint32_t pool) {
    const char* ns = std::getenv("VLCORE_NS");
    char name[32];
    std::snprintf(name, sizeof name, "pool.%08x", pool);
    return NamespacePrefix(ns != nullptr && *ns != '\0' ? ns : "default") + name;
}

class Guard {
  public:
    explicit Guard(Header* h) : h_(h) { plat::LockSharedMutex(&h_->mutex, -1); }
    ~Guard() { plat::UnlockSharedMutex(&h_->mutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    Header* h_;
};

// The block's address when the handle names a live block (no lock: blocks never move, and a
// head is written before its handle is handed out).
uint8_t* Live(const CorePool* d, uint32_t handle) {
    if (d == nullptr) return nullptr;
    const Header* h = HeaderOf(d);
    const uint32_t top = h->top;
    if (handle < DataStart() + 1 || handle > top || ((handle - 1) & 7u) != 0) return nullptr;
    uint8_t* base = d->block->data();
    const uint32_t data = handle - 1;
    BlockHead bh;
    std::memcpy(&bh, base + data - sizeof bh, sizeof bh);
    if (bh.tag != kLive || uint64_t{data} + bh.size > top) return nullptr;
    return base + data;
}

// The 12 bytes of links at the start of a listed block.
struct Link {
    uint32_t self;
    uint32_t next;
    uint32_t prev;
};

void* Links(CorePool* d, uint32_t handle) {
    return CorePoolRawPtr(d, handle, sizeof(Link));
}

}  // namespace

uint32_t& PoolRoot(CorePool* d) {
    return HeaderOf(d)->root;
}

void LockPool(CorePool* d) {
    plat::LockSharedMutex(&HeaderOf(d)->mutex, -1);
}

void UnlockPool(CorePool* d) {
    plat::UnlockSharedMutex(&HeaderOf(d)->mutex);
}

}  // namespace vlcore

using namespace vlcore;

CoreStatus CorePoolCreate(uint16_t type, uint16_t id, uint32_t size, uint32_t growth,
                          uint16_t flags, uint32_t* pool) {
    if (pool == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *pool = 0;
    const uint32_t handle = uint32_t{type} << 16 | id;
    const std::string name = PoolName(handle);
    if (plat::GrowableBlock::Exists(name)) {
        if (!plat::GrowableBlock::Abandoned(name)) return CORE_ERR_ALREADY_EXISTS;
        plat::GrowableBlock::Remove(name);
    }
    size = size < kMinSize ? kMinSize : (size > CORE_POOL_LIMIT ? CORE_POOL_LIMIT : Round8(size));
    auto block = plat::GrowableBlock::Create(name, size, CORE_POOL_LIMIT);
    if (block == nullptr) return CORE_ERR_NO_MEMORY;
    auto* h = reinterpret_cast<Header*>(block->data());
    if (!plat::InitSharedMutex(&h->mutex, true)) {
        block.reset();
        plat::GrowableBlock::Remove(name);
        return CORE_ERR_LOCK;
    }
    h->size = size;
    h->top = Round8(sizeof(Header));
    h->growth = growth == 0 ? 0 : Round8(growth);
    h->type = type;
    h->id = id;
    h->flags = flags;
    std::memcpy(h->magic, kMagic, sizeof kMagic);
    *pool = handle;
    return CORE_NOERROR;
}

CoreStatus CorePoolAttach(CorePool** descriptor, uint32_t pool) {
    if (descriptor == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *descriptor = nullptr;
    const std::string name = PoolName(pool);
    auto block = plat::GrowableBlock::Open(name, CORE_POOL_LIMIT);
    if (block == nullptr) return CORE_ERR_NO_SUCH_BLOCK;
    auto* h = reinterpret_cast<Header*>(block->data());
    // The creator may not have finished: the magic is written last.
    if (block->CurrentSize() < sizeof(Header) ||
        std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 || h->size > CORE_POOL_LIMIT ||
        h->top > h->size || h->size > block->CurrentSize())
        return CORE_ERR_BLOCK_NOT_READY;
    if (!block->HoldPresence()) return CORE_ERR_LOCK;
    auto* d = new (std::nothrow) CorePool;
    if (d == nullptr) return CORE_ERR_NO_MEMORY;
    d->block = std::move(block);
    d->handle = pool;
    d->name = name;
    {
        Guard g(h);
        ++h->users;
    }
    *descriptor = d;
    return CORE_NOERROR;
}

CoreStatus CorePoolDetach(CorePool* descriptor) {
    if (descriptor == nullptr) return CORE_ERR_BAD_ARGUMENT;
    Header* h = HeaderOf(descriptor);
    bool last = false;
    {
        Guard g(h);
        if (h->users > 0) --h->users;
        last = h->users == 0;
    }
    if (last) plat::GrowableBlock::Remove(descriptor->name);
    delete descriptor;
    return CORE_NOERROR;
}

CoreStatus CorePoolRemove(uint32_t pool) {
    plat::GrowableBlock::Remove(PoolName(pool));
    return CORE_NOERROR;
}

CoreStatus CorePoolAlloc(CorePool* d, uint32_t size, uint32_t* handle) {
    if (handle == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *handle = 0;
    if (d == nullptr) return CORE_ERR_BAD_ARGUMENT;
    Header* h = HeaderOf(d);
    if (size == 0 || size > CORE_POOL_LIMIT / 2) return CORE_ERR_NO_MEMORY;
    const uint32_t rounded = Round8(size);
    uint8_t* base = d->block->data();
    Guard g(h);
    uint32_t data = 0;
    uint32_t keep = size;  // the size the block's head records (a reused block keeps its own)
    for (auto& c : h->free) {
        if (c.size == rounded && c.head != 0) {
            data = c.head;
            std::memcpy(&c.head, base + data, sizeof c.head);
            break;
        }
    }
    // Then a free block of a size without a class, not much larger than asked, so that
    // blocks of many sizes are reused too and the pool does not grow without end.
    uint32_t* link = &h->other;
    for (int looked = 0; data == 0 && *link != 0 && looked < 64; ++looked) {
        const uint32_t at = *link;
        BlockHead bh;
        std::memcpy(&bh, base + at - sizeof bh, sizeof bh);
        const uint32_t have = Round8(bh.size);
        if (have >= rounded && have <= rounded + rounded / 2 + 64) {
            std::memcpy(link, base + at, sizeof *link);
            data = at;
            keep = bh.size > size ? bh.size : size;  // its room stays the same
        } else {
            link = reinterpret_cast<uint32_t*>(base + at);
        }
    }
    if (data == 0) {
        const uint64_t need = uint64_t{h->top} + sizeof(BlockHead) + rounded;
        if (need > h->size) {
            // Grow by whole steps until the block fits, never past the limit.
            if (h->growth == 0) return CORE_ERR_NO_MEMORY;
            uint64_t grown = h->size;
            while (grown < need)
                grown += h->growth;
            if (grown > CORE_POOL_LIMIT) grown = CORE_POOL_LIMIT;
            if (need > grown || !d->block->Grow(grown)) return CORE_ERR_NO_MEMORY;
            h->size = static_cast<uint32_t>(grown);
        }
        data = h->top + sizeof(BlockHead);
        h->top = static_cast<uint32_t>(need);
    }
    BlockHead bh{keep, kLive};
    std::memset(base + data, 0, Round8(keep));
    std::memcpy(base + data - sizeof bh, &bh, sizeof bh);
    h->in_use += Round8(keep);
    *handle = data + 1;
    return CORE_NOERROR;
}

CoreStatus CorePoolFree(CorePool* d, uint32_t handle) {
    if (d == nullptr) return CORE_ERR_BAD_ARGUMENT;
    Header* h = HeaderOf(d);
    Guard g(h);
    uint8_t* p = Live(d, handle);
    if (p == nullptr) return CORE_ERR_BAD_HANDLE;
    BlockHead bh;
    std::memcpy(&bh, p - sizeof bh, sizeof bh);
    const uint32_t rounded = Round8(bh.size);
    bh.tag = kDead;
    std::memcpy(p - sizeof bh, &bh, sizeof bh);
    h->in_use -= rounded;
    const uint32_t data = handle - 1;
    for (auto& c : h->free) {
        if (c.size == rounded || c.size == 0) {
            c.size = rounded;
            std::memcpy(p, &c.head, sizeof c.head);
            c.head = data;
            return CORE_NOERROR;
        }
    }
    // Every class is taken by other sizes: the block waits on the list of the others.
    std::memcpy(p, &h->other, sizeof h->other);
    h->other = data;
    return CORE_NOERROR;
}

void* CorePoolBlockPtr(CorePool* d, uint32_t handle) {
    return Live(d, handle);
}

uint32_t CorePoolBlockHandle(CorePool* d, const void* address) {
    if (d == nullptr) return 0;
    const auto* p = static_cast<const uint8_t*>(address);
    const uint8_t* base = d->block->data();
    if (p < base || p >= base + HeaderOf(d)->top) return 0;
    const auto handle = static_cast<uint32_t>(p - base) + 1;
    return Live(d, handle) != nullptr ? handle : 0;
}

uint32_t CorePoolBlockSize(CorePool* d, uint32_t handle) {
    uint8_t* p = Live(d, handle);
    if (p == nullptr) return 0;
    BlockHead bh;
    std::memcpy(&bh, p - sizeof bh, sizeof bh);
    return bh.size;
}

void* CorePoolRawPtr(CorePool* d, uint32_t handle, uint32_t count) {
    if (d == nullptr) return nullptr;
    const Header* h = HeaderOf(d);
    if (handle <= Round8(sizeof(Header)) || uint64_t{handle} - 1 + count > h->top) return nullptr;
    return d->block->data() + handle - 1;
}

uint32_t CorePoolRawHandle(CorePool* d, const void* address) {
    if (d == nullptr) return 0;
    const auto* p = static_cast<const uint8_t*>(address);
    const uint8_t* base = d->block->data();
    if (p < base + Round8(sizeof(Header)) || p >= base + HeaderOf(d)->top) return 0;
    return static_cast<uint32_t>(p - base) + 1;
}

uint32_t CorePoolSize(CorePool* d) {
    return d != nullptr ? HeaderOf(d)->size : 0;
}

uint32_t CorePoolInUse(CorePool* d) {
    return d != nullptr ? HeaderOf(d)->in_use : 0;
}

int CorePoolDamaged(CorePool* d) {
    if (d == nullptr) return 1;
    Header* h = HeaderOf(d);
    Guard g(h);
    const uint8_t* base = d->block->data();
    uint64_t at = Round8(sizeof(Header));
    uint64_t live = 0;
    while (at < h->top) {
        BlockHead bh;
        std::memcpy(&bh, base + at, sizeof bh);
        if ((bh.tag != kLive && bh.tag != kDead) || bh.size == 0 ||
            at + sizeof bh + Round8(bh.size) > h->top)
            return 1;
        if (bh.tag == kLive) live += Round8(bh.size);
        at += sizeof bh + Round8(bh.size);
    }
    return at == h->top && live == h->in_use ? 0 : 1;
}

// Heads and links may lie at any address inside packed blocks: they are read and written
// byte-wise.
namespace {

uint32_t Word(const void* at, int i) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(at) + 4 * i, 4);
    return v;
}

void SetWord(void* at, int i, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(at) + 4 * i, &v, 4);
}

// Heads: 0 first, 1 last, 2 count. Links: 0 self, 1 next, 2 previous.
constexpr int kFirst = 0, kLast = 1, kCount = 2, kSelf = 0, kNext = 1, kPrev = 2;

}  // namespace

void CorePoolListInit(CorePool*, CorePoolList* head) {
    if (head == nullptr) return;
    for (int i = 0; i < 3; ++i)
        SetWord(head, i, 0);
}

void CorePoolListAppend(CorePool* d, CorePoolList* head, uint32_t block) {
    void* l = Links(d, block);
    if (l == nullptr || head == nullptr) return;
    Guard g(HeaderOf(d));
    SetWord(l, kSelf, block);
    SetWord(l, kNext, 0);
    SetWord(l, kPrev, Word(head, kLast));
    if (void* last = Links(d, Word(head, kLast)); last != nullptr) {
        SetWord(last, kNext, block);
    } else {
        SetWord(head, kFirst, block);
    }
    SetWord(head, kLast, block);
    SetWord(head, kCount, Word(head, kCount) + 1);
}

void CorePoolListRemove(CorePool* d, CorePoolList* head, uint32_t block) {
    void* l = Links(d, block);
    if (l == nullptr || head == nullptr) return;
    Guard g(HeaderOf(d));
    const uint32_t next = Word(l, kNext), prev = Word(l, kPrev);
    if (void* p = Links(d, prev); p != nullptr) {
        SetWord(p, kNext, next);
    } else if (Word(head, kFirst) == block) {
        SetWord(head, kFirst, next);
    }
    if (void* n = Links(d, next); n != nullptr) {
        SetWord(n, kPrev, prev);
    } else if (Word(head, kLast) == block) {
        SetWord(head, kLast, prev);
    }
    if (Word(head, kCount) > 0) SetWord(head, kCount, Word(head, kCount) - 1);
    SetWord(l, kNext, 0);
    SetWord(l, kPrev, 0);
}

uint32_t CorePoolListNext(CorePool* d, uint32_t block) {
    void* l = Links(d, block);
    return l != nullptr ? Word(l, kNext) : 0;
}
