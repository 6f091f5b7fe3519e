// MAPI memory: a root block from MAPIAllocateBuffer owns the blocks allocated more on it, and
// MAPIFreeBuffer of the root frees them all. Live roots are counted for the hosts' reports.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "mapi/standin.h"
#include "objects.h"

namespace {

// The mark tells a root from a block chained to one, which decides whether a block may be extended
// or freed by itself.
constexpr uint32_t kRootMagic = 0x544F4F52u;  // "ROOT"
constexpr uint32_t kMoreMagic = 0x45524F4Du;  // "MORE"

// Lies directly before the bytes a caller sees. Its size is a multiple of 16, so those bytes keep
// the alignment of the allocation.
struct alignas(16) Header {
    uint32_t magic;
    uint32_t size;
    Header* next;  // the root's chain of more blocks
};
static_assert(sizeof(Header) % 16 == 0);

std::atomic<ULONG> g_roots{0};
// One lock for the chains of all roots; it guards next and nothing else.
std::mutex g_chains;

Header* HeaderOf(void* block) {
    return reinterpret_cast<Header*>(static_cast<char*>(block) - sizeof(Header));
}

void* NewBlock(ULONG cb, uint32_t magic) {
    // The memory comes zeroed, and a request for 0 bytes still gets one, so the returned pointer
    // lies inside the allocation.
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + (cb == 0 ? 1 : cb)));
    if (h == nullptr) return nullptr;
    h->magic = magic;
    h->size = cb;
    return reinterpret_cast<char*>(h) + sizeof(Header);
}

}  // namespace

namespace mapistub {

std::atomic<ULONG> g_objects{0};

ULONG LiveAllocations() {
    return g_roots.load();
}
ULONG LiveObjects() {
    return g_objects.load();
}

}  // namespace mapistub

extern "C" SCODE MAPIAllocateBuffer(ULONG cb, void** buffer) {
    if (buffer == nullptr) return MAPI_E_INVALID_PARAMETER;
    *buffer = nullptr;
    // With this limit the header can be added without overflow even in 32 bits.
    if (cb > 0x7FFFFFF0u) return MAPI_E_NOT_ENOUGH_MEMORY;
    void* block = NewBlock(cb, kRootMagic);
    if (block == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    ++g_roots;
    *buffer = block;
    return S_OK;
}

extern "C" SCODE MAPIAllocateMore(ULONG cb, void* object, void** buffer) {
    if (buffer == nullptr) return MAPI_E_INVALID_PARAMETER;
    *buffer = nullptr;
    // The header is read before its mark is known, so object must come from this allocator.
    if (object == nullptr || HeaderOf(object)->magic != kRootMagic) return MAPI_E_INVALID_PARAMETER;
    if (cb > 0x7FFFFFF0u) return MAPI_E_NOT_ENOUGH_MEMORY;
    void* block = NewBlock(cb, kMoreMagic);
    if (block == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    Header* root = HeaderOf(object);
    // Two threads may extend the same root at once. The new block goes to the head of the chain.
    std::lock_guard<std::mutex> lock(g_chains);
    HeaderOf(block)->next = root->next;
    root->next = HeaderOf(block);
    *buffer = block;
    return S_OK;
}

extern "C" ULONG MAPIFreeBuffer(void* buffer) {
    if (buffer == nullptr) return 0;
    Header* root = HeaderOf(buffer);
    // A chained block is left alone, as its root still points to it.
    if (root->magic != kRootMagic) return 0;
    Header* chain = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_chains);
        chain = root->next;
        // Detached under the lock, the chain can be freed outside it.
        root->next = nullptr;
    }
    while (chain != nullptr) {
        // Read before the block that holds it is freed.
        Header* next = chain->next;
        chain->magic = 0;
        std::free(chain);
        chain = next;
    }
    root->magic = 0;
    std::free(root);
    --g_roots;
    return 0;
}

extern "C" void FreeProws(SRowSet* rows) {
    if (rows == nullptr) return;
    // The rows go first, since their pointers lie in the block freed last.
    for (ULONG i = 0; i < rows->cRows; ++i)
        MAPIFreeBuffer(rows->aRow[i].lpProps);
    MAPIFreeBuffer(rows);
}

extern "C" void FreePadrlist(ADRLIST* list) {
    if (list == nullptr) return;
    // The same order as in FreeProws, for the same reason.
    for (ULONG i = 0; i < list->cEntries; ++i)
        MAPIFreeBuffer(list->aEntries[i].rgPropVals);
    MAPIFreeBuffer(list);
}
