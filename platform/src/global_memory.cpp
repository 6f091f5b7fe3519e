/*
 * Hands out zeroed heap blocks named by a handle, which is the address of a header placed just
 * before the data. GlobalAlloc builds the header, GlobalLock counts a lock and returns the data
 * address, and GlobalUnlock takes that count back.
 */
#include "platform/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {
namespace {

constexpr uint64_t kLiveMagic = 0x4B4C4247'6C6F624DULL;
constexpr uint64_t kDeadMagic = 0x44454144'626C6F63ULL;

struct alignas(16) GlobalHeader {
    uint64_t magic;
    uint64_t size;
    uint32_t locks;
    uint32_t flags;
};

GlobalHeader* FromHandle(GlobalHandle handle) {
    if (handle == 0 || handle % alignof(GlobalHeader) != 0) return nullptr;
    auto* header = reinterpret_cast<GlobalHeader*>(handle);
    return header->magic == kLiveMagic ? header : nullptr;
}

}  // namespace

GlobalHandle GlobalAlloc(uint32_t flags, size_t size) {
    if (size > (size_t{1} << 40)) return 0;
    // The size is rounded up to a multiple of the alignment: with the 32-byte header, 20 data
    // bytes give 67 / 16 * 16 = 64. The limit above keeps this sum from overflowing.
    void* raw =
        std::aligned_alloc(alignof(GlobalHeader), (sizeof(GlobalHeader) + size + 15) / 16 * 16);
    if (raw == nullptr) return 0;
    auto* header = new (raw) GlobalHeader{kLiveMagic, size, 0, flags};
    // Blocks are always cleared: what a host reads from one never depends on old heap bytes.
    std::memset(header + 1, 0, size);
    return reinterpret_cast<GlobalHandle>(header);
}

void* GlobalLock(GlobalHandle handle) {
    GlobalHeader* header = FromHandle(handle);
    if (header == nullptr) return nullptr;
    ++header->locks;
    return header + 1;
}

bool GlobalUnlock(GlobalHandle handle) {
    GlobalHeader* header = FromHandle(handle);
    if (header == nullptr || header->locks == 0) return false;
    --header->locks;
    // True means that locks remain; the last unlock returns false, just as a failed call does.
    return header->locks != 0;
}

size_t GlobalSize(GlobalHandle handle) {
    GlobalHeader* header = FromHandle(handle);
    return header == nullptr ? 0 : static_cast<size_t>(header->size);
}

GlobalHandle GlobalFree(GlobalHandle handle) {
    GlobalHeader* header = FromHandle(handle);
    // Getting the handle back means failure; success returns 0.
    if (header == nullptr) return handle;
    header->magic = kDeadMagic;
    std::free(header);
    return 0;
}

}  // namespace plat
