// Run memory. Each block carries a header with its list links and the tag bytes 'm' 'i';
// a block is only freed when it is on the live list, so a stray pointer is ignored rather
// than handed to the heap.
#include "pvx/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "memory_internal.h"

namespace pvx {
namespace {

struct MemBlockHeader {
    MemBlockHeader* prev;
    MemBlockHeader* next;
    char tag_m;
    char tag_i;
    uint8_t zero[6];
};
// A block starts directly behind its header, so a header size that is a multiple of 8 keeps the
// block on an 8-byte boundary whenever the heap's own address is on one.
static_assert(sizeof(MemBlockHeader) % 8 == 0);

constexpr size_t kMaxBlock = size_t{1} << 31;

struct RunMemory {
    MemBlockHeader* first = nullptr;
    MemBlockHeader* last = nullptr;
    // Holds the same headers as the linked list; both must change together.
    std::unordered_set<const MemBlockHeader*> live;
};

RunMemory& Memory() {
    static RunMemory memory;
    return memory;
}

detail::MemAllocGate g_gate = nullptr;

MemBlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<MemBlockHeader*>(static_cast<char*>(block) - sizeof(MemBlockHeader));
}

}  // namespace

namespace detail {
MemAllocGate SetMemAllocGate(MemAllocGate gate) {
    MemAllocGate old = g_gate;
    g_gate = gate;
    return old;
}
size_t MemBlockCount() {
    return Memory().live.size();
}
}  // namespace detail

void* MemAlloc(size_t size) {
    // The cap also keeps the sum of header, size and two spare bytes below from wrapping round.
    if (size > kMaxBlock) return nullptr;
    if (g_gate != nullptr && !g_gate(size)) return nullptr;
    // The block comes back zeroed, with two zero bytes beyond the requested size. A size of zero
    // still yields a block of its own.
    auto* header = static_cast<MemBlockHeader*>(std::calloc(1, sizeof(MemBlockHeader) + size + 2));
    if (header == nullptr) return nullptr;
    RunMemory& memory = Memory();
    try {
        // Registered before it is linked, so a failure here has only the allocation to undo.
        memory.live.insert(header);
    } catch (const std::bad_alloc&) {  // the live set could not grow: no block
        std::free(header);
        return nullptr;
    }
    header->tag_m = 'm';
    header->tag_i = 'i';
    header->prev = memory.last;
    if (memory.last != nullptr)
        memory.last->next = header;
    else
        memory.first = header;
    memory.last = header;
    // The caller gets the address just past the header; HeaderOf steps back by the same amount.
    return header + 1;
}

void MemFree(void* block) {
    if (block == nullptr) return;
    RunMemory& memory = Memory();
    MemBlockHeader* header = HeaderOf(block);
    // The lookup compares addresses only, so the header's memory is not read until the block is
    // known to be live. That is why a repeated free returns here.
    auto it = memory.live.find(header);
    if (it == memory.live.end()) return;
    if (header->tag_m != 'm' || header->tag_i != 'i') return;
    memory.live.erase(it);
    if (header->prev != nullptr)
        header->prev->next = header->next;
    else
        memory.first = header->next;
    if (header->next != nullptr)
        header->next->prev = header->prev;
    else
        memory.last = header->prev;
    std::free(header);
}

// Frees along the list rather than through MemFree, then resets list and set together. Pointers to
// run blocks are invalid afterwards.
void MemFreeAll() {
    RunMemory& memory = Memory();
    MemBlockHeader* block = memory.first;
    while (block != nullptr) {
        // The link lies inside the block, so it must be read before the block is freed.
        MemBlockHeader* next = block->next;
        std::free(block);
        block = next;
    }
    memory.first = memory.last = nullptr;
    memory.live.clear();
}

// The copy is a run block, released by MemFree or MemFreeAll. Null comes back both for null text
// and for a failed allocation.
char* MemStrDup(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace pvx
