/*
 * Wraps the core's pool calls in the Pool class. Create makes a pool and goes on through Attach,
 * which is where a Pool object is built, and the destructor gives the attachment back. The block
 * and list methods pass the attached descriptor along with a handle, so a failed allocation shows
 * as 0 instead of a status code. These wrappers take no lock of their own.
 */
#include "pool.h"

#include "vlcore/network.h"

namespace xpc {
namespace {

constexpr uint16_t kPoolType = 0x9401;
constexpr uint16_t kPoolId = 0x1430;
constexpr uint32_t kGrowth = 0x400000;
constexpr uint16_t kPoolFlags = 0xFF7E;

static_assert(sizeof(PoolList) == sizeof(CorePoolList), "list heads are the core's");

// The cast needs both head types to have one layout; the assertion above stops the build when
// their sizes differ.
CorePoolList* Head(PoolList* head) {
    return reinterpret_cast<CorePoolList*>(head);
}

}  // namespace

std::unique_ptr<Pool> Pool::Create(uint32_t size, uint32_t* handle) {
    *handle = 0;
    if (CorePoolCreate(kPoolType, kPoolId, size, kGrowth, kPoolFlags, handle) != 0) return nullptr;
    return Attach(*handle);
}

std::unique_ptr<Pool> Pool::Attach(uint32_t handle) {
    CorePool* pool = nullptr;
    if (CorePoolAttach(&pool, handle) != 0) return nullptr;
    return std::unique_ptr<Pool>(new Pool(pool));
}

Pool::~Pool() {
    CorePoolDetach(pool_);
}

uint32_t Pool::Alloc(uint32_t size) {
    uint32_t handle = 0;
    return CorePoolAlloc(pool_, size, &handle) == 0 ? handle : 0;
}

void Pool::Free(uint32_t handle) {
    // A zero handle is dropped here, so callers may free a field that was never filled.
    if (handle != 0) CorePoolFree(pool_, handle);
}

uint8_t* Pool::Ptr(uint32_t handle) const {
    return static_cast<uint8_t*>(CorePoolBlockPtr(pool_, handle));
}

uint8_t* Pool::Raw(uint32_t handle, uint32_t size) const {
    return static_cast<uint8_t*>(CorePoolRawPtr(pool_, handle, size));
}

uint32_t Pool::RawHandle(const void* address) const {
    return CorePoolRawHandle(pool_, address);
}

uint32_t Pool::Handle(const void* address) const {
    return CorePoolBlockHandle(pool_, address);
}

uint32_t Pool::Size(uint32_t handle) const {
    return CorePoolBlockSize(pool_, handle);
}

bool Pool::Check() const {
    return CorePoolDamaged(pool_) == 0;
}

uint32_t Pool::size() const {
    return CorePoolSize(pool_);
}

uint32_t Pool::in_use() const {
    return CorePoolInUse(pool_);
}

void Pool::ListInit(PoolList* head) {
    // Three zeros are the empty list, so no attached pool is needed to set one up.
    head->first = head->last = head->count = 0;
}

void Pool::ListAppend(PoolList* head, uint32_t block) {
    CorePoolListAppend(pool_, Head(head), block);
}

void Pool::ListRemove(PoolList* head, uint32_t block) {
    CorePoolListRemove(pool_, Head(head), block);
}

uint32_t Pool::ListNext(uint32_t block) const {
    return CorePoolListNext(pool_, block);
}

}  // namespace xpc
