// The shared blocks of the executive protocol, as offsets into their bytes: the shared
// information block (13070) with its lock, the event table (13068), the database access table
// (13072) with its lock, and the block of whole access lists (13074) that the Manager writes
// under the shared information block's lock. Callers hold the block's lock around the slot
// accessors that say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vlcore/shared.h"

namespace skdr {

namespace info {
constexpr uint32_t kSize = 2005;
constexpr size_t kLock = 0;
constexpr size_t kMaxMinutes = 82;
constexpr size_t kServerName = 86;
constexpr size_t kLists = 343;  // six 257-byte texts, for reports
constexpr size_t kListText = 257;
constexpr size_t kSlots = 1885;  // per Executive: state, runs, used time
constexpr size_t kSlotSize = 12;
}  // namespace info

namespace events {
constexpr uint32_t kSize = 660;
constexpr size_t kSlotSize = 66;
}  // namespace events

namespace claims {
constexpr uint32_t kSize = 2652;
constexpr size_t kLock = 0;
constexpr size_t kSlots = 82;
constexpr size_t kSlotSize = 257;
}  // namespace claims

// The block of whole access lists: six u32 lengths, then six areas of kAreaSize bytes, each
// an unprefixed text list of that length.
namespace lists {
constexpr size_t kAreaSize = 65536;
constexpr size_t kAreas = 24;
constexpr uint32_t kSize = kAreas + 6 * kAreaSize;
}  // namespace lists

// The access lists of the server record, in its order (items 11 to 16).
enum AccessList {
    kCreateAccess = 0,
    kPrivateList,
    kRestrictedList,
    kUnrestrictedList,
    kAllowAccess,
    kDenyAccess,
    kAccessListCount
};

// Executive slot states.
constexpr int32_t kSlotFree = 0;
constexpr int32_t kSlotStarting = 1;
constexpr int32_t kSlotRunning = 2;
constexpr int32_t kSlotStopping = 3;

inline bool ValidExecutive(int n) {
    return n >= 1 && n <= 10;
}

// Shared information block.
inline void* InfoLock(uint8_t* block) {
    return block + info::kLock;
}
int32_t SlotState(const uint8_t* block, int n);
void SetSlotState(uint8_t* block, int n, int32_t state);
uint32_t SlotRuns(const uint8_t* block, int n);
uint32_t SlotUsedTime(const uint8_t* block, int n);
void AddSlotRun(uint8_t* block, int n, uint32_t elapsed);
uint32_t InfoMaxMinutes(const uint8_t* block);
void SetInfoMaxMinutes(uint8_t* block, uint32_t minutes);
// The server name, NUL-terminated in 257 bytes.
void InfoServerName(const uint8_t* block, char out[257]);
void SetInfoServerName(uint8_t* block, const char* name);
char* InfoListText(uint8_t* block, AccessList list);

// Event table.
void* EventOf(uint8_t* table, int n);
bool EventCreated(const uint8_t* table, int n);
void SetEventCreated(uint8_t* table, int n, bool created);

// Database access table.
inline void* ClaimsLock(uint8_t* table) {
    return table + claims::kLock;
}
char* ClaimSlot(uint8_t* table, int n);

// Whole access lists.
// The list's bytes (an unprefixed text list, bounded by its area); empty when none.
std::string_view AccessListBytes(const uint8_t* block, AccessList list);
// Stores the list (false when it does not fit its area: then it is stored empty).
bool SetAccessListBytes(uint8_t* block, AccessList list, std::string_view bytes);

// The shared lock of a block, held for the scope.
class SharedLock {
  public:
    SharedLock(void* lock, bool write) : lock_(lock), write_(write) {
        if (write_)
            CoreSharedLock(lock_);
        else
            CoreSharedReadLock(lock_);
    }
    ~SharedLock() {
        if (write_)
            CoreSharedUnlock(lock_);
        else
            CoreSharedReadUnlock(lock_);
    }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

  private:
    void* lock_;
    bool write_;
};

}  // namespace skdr
