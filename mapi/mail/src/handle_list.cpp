// Growable lists of fixed-size entries in up to ten core memory blocks.
#include <cstring>
#include <string>

#include "records.h"

namespace {
constexpr uint16_t kListBlockType = 0x4000;
}

// Allocates the first block at once: growth 50 with entries of 4 bytes takes 200 bytes. The
// multiplication is done in 32 bits, where even 65535 times 65535 fits.
extern "C" MailResult HandleListCreate(HandleList* list, uint16_t growth, uint16_t entry_size) {
    if (list == nullptr || growth == 0 || entry_size == 0) return MAIL_BAD_ARGUMENT;
    std::memset(list, 0, sizeof *list);
    list->entry_size = entry_size;
    list->growth = growth;
    CoreHandle block = 0;
    CoreStatus status = CoreHandleAlloc(kListBlockType, uint32_t{growth} * entry_size, &block);
    if (status != CORE_NOERROR) {
        // A zero entry size makes HandleListAdd and HandleListRemove refuse the list.
        std::memset(list, 0, sizeof *list);
        return MAIL_CORE(status, MAIL_NO_MEMORY);
    }
    list->block[0] = block;
    list->blocks = 1;
    list->capacity[0] = growth;
    return MAIL_OK;
}

namespace {
// Appends at the end of the used part: with 3 entries of 4 bytes in use, the new one goes to
// offset 12. The caller must have made sure there is room.
void StoreEntry(HandleList* list, int i, const void* entry) {
    auto* base = static_cast<uint8_t*>(CoreHandleLock(list->block[i]));
    std::memcpy(base + size_t{list->used[i]} * list->entry_size, entry, list->entry_size);
    CoreHandleUnlock(list->block[i]);
    list->used[i]++;
    list->total++;
}
}  // namespace

// Copies the entry into the first block with a free slot, growing a full block before moving on to
// the next. Slots freed by a removal are filled again, so the order across the list need not be
// the order of adding.
extern "C" MailResult HandleListAdd(HandleList* list, const void* entry) {
    if (list == nullptr || entry == nullptr || list->entry_size == 0) return MAIL_BAD_ARGUMENT;
    for (int i = 0; i < MAIL_LIST_BLOCKS; ++i) {
        if (list->block[i] != 0 && list->used[i] < list->capacity[i]) {
            StoreEntry(list, i, entry);
            return MAIL_OK;
        }
        // An unused block has capacity 0, so its first size is one growth step. With growth 50, a
        // full block of 50 entries is enlarged to 100.
        const uint32_t entries = uint32_t{list->capacity[i]} + list->growth;
        const uint32_t bytes = entries * list->entry_size;
        // Stands when the new size is over a limit and no allocation is tried, so the loop goes on
        // to the next block. Testing the entry count first also rules out a wrapped byte count,
        // since up to 65535 entries the product fits in 32 bits.
        CoreStatus status = CORE_ERR_CANNOT_GROW;
        if (entries <= 0xFFFF && bytes <= CORE_HANDLE_MAX_SIZE) {
            if (list->block[i] != 0) {
                status = CoreHandleRealloc(list->block[i], bytes);
            } else {
                CoreHandle block = 0;
                status = CoreHandleAlloc(kListBlockType, bytes, &block);
                if (status == CORE_NOERROR) {
                    list->block[i] = block;
                    list->blocks++;
                }
            }
        }
        if (status == CORE_NOERROR) {
            list->capacity[i] = static_cast<uint16_t>(entries);
            StoreEntry(list, i, entry);
            return MAIL_OK;
        }
        // Other errors end the search, because they do not mean that this block is full.
        if (CORE_STATUS_CODE(status) != CORE_ERR_CANNOT_GROW)
            return MAIL_CORE(status, MAIL_NO_MEMORY);
    }
    return MAIL_NO_MEMORY;
}

// Removes the first entry whose bytes are equal and returns 1, or 0 if there is none. A block that
// becomes empty is kept for later additions.
extern "C" int HandleListRemove(HandleList* list, const void* entry) {
    if (list == nullptr || entry == nullptr || list->entry_size == 0) return 0;
    for (int i = 0; i < MAIL_LIST_BLOCKS; ++i) {
        if (list->block[i] == 0 || list->used[i] == 0) continue;
        auto* base = static_cast<uint8_t*>(CoreHandleLock(list->block[i]));
        if (base == nullptr) continue;
        for (uint16_t k = 0; k < list->used[i]; ++k) {
            uint8_t* at = base + size_t{k} * list->entry_size;
            if (CoreMemCompare(at, entry, list->entry_size) != 0) continue;
            // Closes the gap and keeps the order within the block. With 5 entries in use and a
            // match at index 1, the last 3 move down; for the last entry nothing moves.
            std::memmove(at, at + list->entry_size,
                         size_t{static_cast<uint16_t>(list->used[i] - k - 1)} * list->entry_size);
            list->used[i]--;
            list->total--;
            CoreHandleUnlock(list->block[i]);
            return 1;
        }
        CoreHandleUnlock(list->block[i]);
    }
    return 0;
}

// Passes each copied entry to the routine, if there is one, then frees the block. A routine gets a
// pointer into the copy, which is gone once the block is done.
extern "C" void HandleListDestroy(HandleList* list, HandleListRoutine routine) {
    if (list == nullptr) return;
    for (int i = 0; i < MAIL_LIST_BLOCKS; ++i) {
        if (list->block[i] == 0) continue;
        if (routine != nullptr && list->used[i] > 0) {
            // Copy the entries first: a routine may remove its own entry from the list.
            const uint16_t used = list->used[i];
            std::string copy(size_t{used} * list->entry_size, '\0');
            auto* base = static_cast<uint8_t*>(CoreHandleLock(list->block[i]));
            if (base != nullptr) {
                std::memcpy(copy.data(), base, copy.size());
                // Unlocked before the routine runs, since the routine may lock the same block
                // through HandleListRemove.
                CoreHandleUnlock(list->block[i]);
                for (uint16_t k = 0; k < used; ++k)
                    routine(copy.data() + size_t{k} * list->entry_size);
            }
        }
        CoreHandleFree(list->block[i]);
    }
    // Leaves the list in a state that refuses additions until HandleListCreate is called again.
    std::memset(list, 0, sizeof *list);
}
