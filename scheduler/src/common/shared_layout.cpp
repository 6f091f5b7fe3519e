/*
 * Reads and writes the shared blocks through byte offsets and little-endian helpers, so processes
 * agree on the layout without sharing a struct. Executives are numbered from 1, hence the n - 1 in
 * the slot arithmetic. Nothing here takes a lock or checks n; callers do both, with SharedLock and
 * ValidExecutive.
 */
#include "common/shared_layout.h"

#include <cstring>

#include "common/bytes.h"

namespace skdr {
namespace {

// Executive 2 has its slot at 1885 + 12 = 1897, with its state at +0, runs at +4 and used time at
// +8.
const uint8_t* Slot(const uint8_t* block, int n) {
    return block + info::kSlots + info::kSlotSize * static_cast<size_t>(n - 1);
}
uint8_t* Slot(uint8_t* block, int n) {
    return block + info::kSlots + info::kSlotSize * static_cast<size_t>(n - 1);
}

}  // namespace

int32_t SlotState(const uint8_t* block, int n) {
    return static_cast<int32_t>(Get32(Slot(block, n)));
}

void SetSlotState(uint8_t* block, int n, int32_t state) {
    Put32(Slot(block, n), static_cast<uint32_t>(state));
}

uint32_t SlotRuns(const uint8_t* block, int n) {
    return Get32(Slot(block, n) + 4);
}

uint32_t SlotUsedTime(const uint8_t* block, int n) {
    return Get32(Slot(block, n) + 8);
}

// Two separate read-add-write steps: without the write lock, a concurrent update could be lost or
// a reader could see the new run count with the old time. Both counters wrap at 32 bits.
void AddSlotRun(uint8_t* block, int n, uint32_t elapsed) {
    uint8_t* s = Slot(block, n);
    Put32(s + 4, Get32(s + 4) + 1);
    Put32(s + 8, Get32(s + 8) + elapsed);
}

uint32_t InfoMaxMinutes(const uint8_t* block) {
    return Get32(block + info::kMaxMinutes);
}

void SetInfoMaxMinutes(uint8_t* block, uint32_t minutes) {
    Put32(block + info::kMaxMinutes, minutes);
}

void InfoServerName(const uint8_t* block, char out[257]) {
    CopyField(out, block + info::kServerName, 257);
}

void SetInfoServerName(uint8_t* block, const char* name) {
    CopyField(reinterpret_cast<char*>(block + info::kServerName), name, 257);
}

// Points into the block itself, at 257 bytes per list; the sixth list starts at 343 + 5 * 257 =
// 1628 and ends at 1885, where the slots begin.
char* InfoListText(uint8_t* block, AccessList list) {
    return reinterpret_cast<char*>(block + info::kLists + info::kListText * list);
}

// Each 66-byte entry starts with the 4-byte created flag, which leaves 62 bytes for the event.
void* EventOf(uint8_t* table, int n) {
    return table + events::kSlotSize * static_cast<size_t>(n - 1) + 4;
}

bool EventCreated(const uint8_t* table, int n) {
    return Get32(table + events::kSlotSize * static_cast<size_t>(n - 1)) != 0;
}

void SetEventCreated(uint8_t* table, int n, bool created) {
    Put32(table + events::kSlotSize * static_cast<size_t>(n - 1), created ? 1 : 0);
}

char* ClaimSlot(uint8_t* table, int n) {
    return reinterpret_cast<char*>(table + claims::kSlots +
                                   claims::kSlotSize * static_cast<size_t>(n - 1));
}

// The view points into the shared block and copies nothing, so use it or copy it before the lock
// is released.
std::string_view AccessListBytes(const uint8_t* block, AccessList list) {
    uint32_t length = Get32(block + 4 * list);
    // A length beyond the area would let the view run into the next list or past the block, so it
    // counts as an empty list.
    if (length > lists::kAreaSize) return {};
    return {reinterpret_cast<const char*>(block + lists::kAreas + lists::kAreaSize * list), length};
}

bool SetAccessListBytes(uint8_t* block, AccessList list, std::string_view bytes) {
    const bool fits = bytes.size() <= lists::kAreaSize;
    // An oversized list is dropped whole, not cut, since a cut text list would no longer match its
    // own contents; the stored length becomes 0.
    if (!fits) bytes = {};
    std::memcpy(block + lists::kAreas + lists::kAreaSize * list, bytes.data(), bytes.size());
    Put32(block + 4 * list, static_cast<uint32_t>(bytes.size()));
    return fits;
}

}  // namespace skdr
