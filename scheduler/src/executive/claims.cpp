// Which database each Executive works on, in the database access table.
#include <cstring>

#include "common/bytes.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "executive/executive.h"
#include "vlcore/memory.h"

namespace skdr {

// The search and the write share one exclusive lock, so two Executives cannot both find a path
// free and take it.
int ClaimDatabase(const char* path) {
    ExecutiveState& e = Executive();
    SharedLock lock(ClaimsLock(e.claims), true);
    for (int n = 1; n <= kMaxExecutives; ++n) {
        // Skipping the own slot lets a repeated claim succeed, and a claim for another path
        // replaces the one held before.
        if (n == e.number || ClaimSlot(e.claims, n)[0] == '\0') continue;
        if (CoreStrEqual(ClaimSlot(e.claims, n), path, claims::kSlotSize, 1) != 0) return 0;
    }
    CopyField(ClaimSlot(e.claims, e.number), path, claims::kSlotSize);
    return 1;
}

bool HoldsDatabase() {
    ExecutiveState& e = Executive();
    SharedLock lock(ClaimsLock(e.claims), false);
    return ClaimSlot(e.claims, e.number)[0] != '\0';
}

// The empty slot is ruled out first, so an empty path never counts as held.
bool HeldDatabaseIs(const char* path) {
    ExecutiveState& e = Executive();
    SharedLock lock(ClaimsLock(e.claims), false);
    const char* held = ClaimSlot(e.claims, e.number);
    return held[0] != '\0' && CoreStrEqual(held, path, claims::kSlotSize, 1) != 0;
}

void ReleaseDatabase() {
    ExecutiveState& e = Executive();
    SharedLock lock(ClaimsLock(e.claims), true);
    // A zero first byte is what marks a slot as free to the other functions.
    std::memset(ClaimSlot(e.claims, e.number), 0, claims::kSlotSize);
}

}  // namespace skdr
