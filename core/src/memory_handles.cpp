// Core memory handles: movable blocks of at most 64 KB less one, each tagged with a type
// word, locked for their address.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "memory_blocks.h"
#include "net_pool.h"
#include "object_table.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// One block as the table keeps it. The storage belongs to the block, so it goes away with it or
// when a resize puts new storage in its place.
struct Block {
    uint16_t type = 0;
    std::unique_ptr<uint8_t[]> bytes;
    // The size that was asked for; 0 for an empty block, although its storage has one byte.
    uint32_t size = 0;
    uint32_t locks = 0;
};

// Built on the first call, so it also works for code that runs before this file's own globals are
// set up.
ObjectTable<Block>& Blocks() {
    static ObjectTable<Block> table(HandleKind::Memory);
    return table;
}

// Where each live block's bytes lie, for bounding reads at an address.
std::mutex g_ranges_mutex;
// Keyed by start address and kept in order, which lets BytesToBlockEnd find the nearest start
// below an address. Callers hold g_ranges_mutex.
std::map<uintptr_t, uint32_t>& Ranges() {
    static std::map<uintptr_t, uint32_t> ranges;
    return ranges;
}

void AddRange(const uint8_t* start, uint32_t size) {
    std::lock_guard<std::mutex> lock(g_ranges_mutex);
    Ranges()[reinterpret_cast<uintptr_t>(start)] = size;
}

// Call it while the bytes are still allocated. Once they are freed, another thread's new block may
// get the same address, and its entry would be erased instead.
void RemoveRange(const uint8_t* start) {
    std::lock_guard<std::mutex> lock(g_ranges_mutex);
    Ranges().erase(reinterpret_cast<uintptr_t>(start));
}

// Storage of at least one byte, so that an empty block still has an address.
std::unique_ptr<uint8_t[]> Storage(uint32_t size) {
    // The trailing parentheses zero the bytes, and nothrow turns a failed allocation into null,
    // which the callers report as a status.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
}

}  // namespace

CoreHandle NewBlock(uint16_t type, const void* bytes, size_t size) {
    CoreHandle handle = 0;
    // Tested before the cast below: a size of 0x100000005 would otherwise be cut down to 5.
    if (size > CORE_HANDLE_MAX_SIZE) return 0;
    if (CoreHandleAlloc(type, static_cast<uint32_t>(size), &handle) != 0) return 0;
    // With no bytes there is no lock either, and bytes may be null; the unlock that follows then
    // finds a count of 0 and leaves it.
    if (size != 0) std::memcpy(CoreHandleLock(handle), bytes, size);
    CoreHandleUnlock(handle);
    return handle;
}

CoreHandle NewBlock(uint16_t type, const std::string& bytes) {
    return NewBlock(type, bytes.data(), bytes.size());
}

bool BlockBytes(CoreHandle handle, std::string* bytes) {
    auto block = Blocks().Get(handle);
    if (block == nullptr) return false;
    // Copied by length, so zero bytes inside the block are kept.
    bytes->assign(reinterpret_cast<const char*>(block->bytes.get()), block->size);
    return true;
}

// For a block of 16 bytes at 1000, address 1004 gives 12 and 1016 gives -1. An empty block gives 0
// at its own start.
int64_t BytesToBlockEnd(const void* address) {
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::lock_guard<std::mutex> lock(g_ranges_mutex);
    auto& ranges = Ranges();
    // This is the first block that starts after the address, so the one before it is the only one
    // that can hold it.
    auto it = ranges.upper_bound(a);
    if (it == ranges.begin()) return -1;
    --it;
    // The end lies outside the block. The second half lets an empty block match its start, which
    // is also its end.
    if (a >= it->first + it->second && !(it->second == 0 && a == it->first)) return -1;
    return static_cast<int64_t>(it->first + it->second - a);
}

}  // namespace vlcore

using vlcore::Blocks;

// The handle is cleared first and set only after the block is filled in and its range recorded, so
// a failure leaves 0.
VLCORE_API CoreStatus CoreHandleAlloc(uint16_t type, uint32_t size, CoreHandle* handle) {
    if (handle == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *handle = 0;
    if (size > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    auto block = std::make_shared<vlcore::Block>();
    block->bytes = vlcore::Storage(size);
    if (block->bytes == nullptr) return CORE_ERR_NO_MEMORY;
    block->type = type;
    block->size = size;
    vlcore::AddRange(block->bytes.get(), size);
    *handle = Blocks().Add(block);
    return CORE_NOERROR;
}

// The handle stays the same but the bytes move, even when the block shrinks, so an address from an
// earlier lock no longer holds.
VLCORE_API CoreStatus CoreHandleRealloc(CoreHandle handle, uint32_t size) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleRealloc(handle, size);
    auto block = Blocks().Get(handle);
    if (block == nullptr) return CORE_ERR_BAD_HANDLE;
    if (size > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    // Obtained before the old storage is touched: when this fails, the block keeps its bytes and
    // size.
    auto bytes = vlcore::Storage(size);
    if (bytes == nullptr) return CORE_ERR_NO_MEMORY;
    // Going from 10 bytes to 4 copies 4; going from 4 to 10 also copies 4, and the other 6 are
    // zero from Storage.
    std::memcpy(bytes.get(), block->bytes.get(), std::min(size, block->size));
    // The old range goes first, because the assignment below frees the old bytes.
    vlcore::RemoveRange(block->bytes.get());
    block->bytes = std::move(bytes);
    block->size = size;
    vlcore::AddRange(block->bytes.get(), size);
    return CORE_NOERROR;
}

VLCORE_API void* CoreHandleLock(CoreHandle handle) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleLock(handle);
    auto block = Blocks().Get(handle);
    if (block == nullptr) return nullptr;
    ++block->locks;
    return block->bytes.get();
}

VLCORE_API CoreStatus CoreHandleUnlock(CoreHandle handle) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleUnlock(handle);
    auto block = Blocks().Get(handle);
    if (block == nullptr) return CORE_ERR_BAD_HANDLE;
    // The count stops at 0, so an unlock too many still returns success and cannot wrap it.
    if (block->locks > 0) --block->locks;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreHandleFree(CoreHandle handle) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleFree(handle);
    auto block = Blocks().Remove(handle);
    if (block == nullptr) return CORE_ERR_BAD_HANDLE;
    // The local pointer still holds the block here, so its bytes are freed only after their range
    // is gone.
    vlcore::RemoveRange(block->bytes.get());
    return CORE_NOERROR;
}

VLCORE_API uint32_t CoreHandleSize(CoreHandle handle) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleSize(handle);
    auto block = Blocks().Get(handle);
    // An empty block and a bad handle both give 0.
    return block == nullptr ? 0 : block->size;
}

VLCORE_API uint16_t CoreHandleType(CoreHandle handle) {
    if (vlcore::IsSharedHandle(handle)) return vlcore::SharedHandleType(handle);
    auto block = Blocks().Get(handle);
    return block == nullptr ? 0 : block->type;
}

// Plain blocks carry their size in front, so that CoreRealloc can zero what it adds.
namespace {
// A multiple of 16 keeps the alignment that calloc gave; the size takes only the first four bytes.
constexpr size_t kHeader = 16;
}

VLCORE_API void* CoreAlloc(uint32_t size) {
    auto* raw = static_cast<uint8_t*>(std::calloc(1, kHeader + size));
    if (raw == nullptr) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
}

VLCORE_API CoreStatus CoreAllocStatus(uint32_t size, void** block) {
    if (block == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *block = CoreAlloc(size);
    return *block == nullptr ? CORE_ERR_NO_MEMORY : CORE_NOERROR;
}

// A null block makes this a plain allocation. Otherwise the block must come from CoreAlloc or
// CoreRealloc, since the size is read from in front of it.
VLCORE_API void* CoreRealloc(void* block, uint32_t size) {
    if (block == nullptr) return CoreAlloc(size);
    auto* raw = static_cast<uint8_t*>(block) - kHeader;
    uint32_t old = 0;
    std::memcpy(&old, raw, sizeof old);
    auto* grown = static_cast<uint8_t*>(std::realloc(raw, kHeader + size));
    // The old block is still valid here, with its old size in front.
    if (grown == nullptr) return nullptr;
    // realloc leaves added bytes undefined. Growing from 10 to 25 clears 15 bytes from offset 10.
    if (size > old) std::memset(grown + kHeader + old, 0, size - old);
    std::memcpy(grown, &size, sizeof size);
    return grown + kHeader;
}

VLCORE_API void CoreFree(void* block) {
    if (block != nullptr) std::free(static_cast<uint8_t*>(block) - kHeader);
}
