#include "pool.h"

#include <cstring>

#include "platform/shared_block.h"

namespace xpc {
namespace {

constexpr char kMagic[8] = {'X', 'P', 'C', 'P', 'O', 'O', 'L', '1'};
constexpr uint32_t kLive = 0x4C495645u;  // "LIVE"
constexpr uint32_t kDead = 0x44454144u;  // "DEAD"
constexpr uint32_t kClasses = 32;

uint32_t Round8(uint32_t n) {
    return (n + 7u) & ~7u;
}

// Every block is preceded by its size and a tag.
struct BlockHead {
    uint32_t size;
    uint32_t tag;
};

}  // namespace

struct Pool::Header {
    char magic[8];
    uint32_t size;    // bytes of the whole pool
    uint32_t top;     // first byte never handed out
    uint32_t in_use;  // bytes of live blocks
    uint32_t reserved;
    struct {
        uint32_t size;  // rounded block size of the class (0: class unused)
        uint32_t head;  // first free block (offset of its data), chained through its first word
    } free[kClasses];
};

Pool::Pool(std::unique_ptr<plat::SharedBlock> block) : block_(std::move(block)) {}
Pool::~Pool() = default;

Pool::Header* Pool::header() const {
    return reinterpret_cast<Header*>(block_->data());
}

std::unique_ptr<Pool> Pool::Create(const std::string& name, uint32_t size) {
    size = Round8(size);
    if (size < Round8(sizeof(Header)) + 4096) return nullptr;
    auto block = plat::SharedBlock::Create(name, size);
    if (block == nullptr) return nullptr;
    auto* h = reinterpret_cast<Header*>(block->data());
    h->size = size;
    h->top = Round8(sizeof(Header));
    std::memcpy(h->magic, kMagic, sizeof kMagic);
    return std::unique_ptr<Pool>(new Pool(std::move(block)));
}

std::unique_ptr<Pool> Pool::Attach(const std::string& name) {
    auto block = plat::SharedBlock::Open(name, sizeof(Header));
    if (block == nullptr) return nullptr;
    auto* h = reinterpret_cast<Header*>(block->data());
    if (std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 || h->size > block->size() ||
        h->top > h->size)
        return nullptr;
    return std::unique_ptr<Pool>(new Pool(std::move(block)));
}

bool Pool::Check() const {
    const Header* h = header();
    const uint8_t* base = block_->data();
    uint64_t at = Round8(sizeof(Header));
    uint64_t live = 0;
    while (at < h->top) {
        BlockHead bh;
        std::memcpy(&bh, base + at, sizeof bh);
        if ((bh.tag != kLive && bh.tag != kDead) || bh.size == 0 ||
            at + sizeof bh + Round8(bh.size) > h->top)
            return false;
        if (bh.tag == kLive) live += Round8(bh.size);
        at += sizeof bh + Round8(bh.size);
    }
    return at == h->top && live == h->in_use;
}

void Pool::KeepName() {
    block_->KeepName();
}

uint32_t Pool::size() const {
    return header()->size;
}

uint32_t Pool::in_use() const {
    return header()->in_use;
}

uint32_t Pool::Alloc(uint32_t size) {
    Header* h = header();
    if (size == 0 || size > h->size) return 0;
    const uint32_t rounded = Round8(size);
    uint8_t* base = block_->data();
    uint32_t data = 0;
    for (auto& c : h->free) {
        if (c.size == rounded && c.head != 0) {
            data = c.head;
            std::memcpy(&c.head, base + data, sizeof c.head);
            break;
        }
    }
    if (data == 0) {
        const uint64_t need = uint64_t{h->top} + sizeof(BlockHead) + rounded;
        if (need > h->size) return 0;
        data = h->top + sizeof(BlockHead);
        h->top = static_cast<uint32_t>(need);
    }
    BlockHead bh{size, kLive};
    std::memcpy(base + data - sizeof bh, &bh, sizeof bh);
    std::memset(base + data, 0, rounded);
    h->in_use += rounded;
    return data + 1;
}

uint8_t* Pool::Ptr(uint32_t handle) const {
    const Header* h = header();
    if (handle < Round8(sizeof(Header)) + sizeof(BlockHead) + 1 || handle > h->top ||
        ((handle - 1) & 7u) != 0)
        return nullptr;
    uint8_t* base = block_->data();
    const uint32_t data = handle - 1;
    BlockHead bh;
    std::memcpy(&bh, base + data - sizeof bh, sizeof bh);
    if (bh.tag != kLive || uint64_t{data} + bh.size > h->top) return nullptr;
    return base + data;
}

uint32_t Pool::Size(uint32_t handle) const {
    uint8_t* p = Ptr(handle);
    if (p == nullptr) return 0;
    BlockHead bh;
    std::memcpy(&bh, p - sizeof bh, sizeof bh);
    return bh.size;
}

uint32_t Pool::Handle(const void* address) const {
    const auto* p = static_cast<const uint8_t*>(address);
    const uint8_t* base = block_->data();
    if (p < base || p >= base + header()->top) return 0;
    const auto handle = static_cast<uint32_t>(p - base) + 1;
    return Ptr(handle) != nullptr ? handle : 0;
}

void Pool::Free(uint32_t handle) {
    uint8_t* p = Ptr(handle);
    if (p == nullptr) return;
    Header* h = header();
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
            return;
        }
    }
    // Every class is taken by other sizes: the block stays dead and is not reused.
}

uint8_t* Pool::Raw(uint32_t handle, uint32_t size) const {
    const Header* h = header();
    if (handle <= Round8(sizeof(Header)) || uint64_t{handle} - 1 + size > h->top) return nullptr;
    return block_->data() + handle - 1;
}

uint32_t Pool::RawHandle(const void* address) const {
    const auto* p = static_cast<const uint8_t*>(address);
    const uint8_t* base = block_->data();
    if (p < base + Round8(sizeof(Header)) || p >= base + header()->top) return 0;
    return static_cast<uint32_t>(p - base) + 1;
}

PoolLinks* Pool::Links(uint32_t handle) const {
    return reinterpret_cast<PoolLinks*>(Raw(handle, sizeof(PoolLinks)));
}

void Pool::ListInit(PoolList* head) {
    head->first = head->last = head->count = 0;
}

void Pool::ListAppend(PoolList* head, uint32_t block) {
    PoolLinks* l = Links(block);
    if (l == nullptr) return;
    l->self = block;
    l->next = 0;
    l->prev = head->last;
    if (PoolLinks* last = Links(head->last); last != nullptr) {
        last->next = block;
    } else {
        head->first = block;
    }
    head->last = block;
    ++head->count;
}

void Pool::ListRemove(PoolList* head, uint32_t block) {
    PoolLinks* l = Links(block);
    if (l == nullptr) return;
    if (PoolLinks* prev = Links(l->prev); prev != nullptr) {
        prev->next = l->next;
    } else if (head->first == block) {
        head->first = l->next;
    }
    if (PoolLinks* next = Links(l->next); next != nullptr) {
        next->prev = l->prev;
    } else if (head->last == block) {
        head->last = l->prev;
    }
    if (head->count > 0) --head->count;
    l->next = l->prev = 0;
}

uint32_t Pool::ListNext(uint32_t block) const {
    PoolLinks* l = Links(block);
    return l != nullptr ? l->next : 0;
}

}  // namespace xpc
