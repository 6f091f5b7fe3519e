// ID tables: sets of note ids.
#include <memory>
#include <set>

#include "object_table.h"
#include "vlcore/database.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// The set drops duplicates and keeps the ids in order. The cursor has a meaning only while started
// is true.
struct IdTable {
    std::set<CoreNoteId> ids;
    std::set<CoreNoteId>::const_iterator cursor;
    bool started = false;
};

ObjectTable<IdTable>& Tables() {
    static ObjectTable<IdTable> table(HandleKind::IdTable);
    return table;
}

}  // namespace

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreIdTableCreate(uint16_t id_size, CoreHandle* table) {
    if (table == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *table = 0;
    if (id_size != 4) return CORE_ERR_BAD_ARGUMENT;
    *table = Tables().Add(std::make_shared<IdTable>());
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreIdTableInsert(CoreHandle table, CoreNoteId id, int* inserted) {
    auto t = Tables().Get(table);
    if (t == nullptr) return CORE_ERR_BAD_HANDLE;
    bool fresh = t->ids.insert(id).second;
    // An insert ends the walk in progress: the next CoreIdTableNext starts again at the smallest
    // id, even when first is 0.
    t->started = false;
    if (inserted != nullptr) *inserted = fresh ? 1 : 0;
    return CORE_NOERROR;
}

// Walks the ids in ascending order: after inserting 5, 2 and 9 it gives 2, 5, 9 and then returns
// 0. The position lives in the table, so two walks of one table disturb each other.
VLCORE_API int CoreIdTableNext(CoreHandle table, int first, CoreNoteId* id) {
    auto t = Tables().Get(table);
    if (t == nullptr || id == nullptr) return 0;
    if (first != 0 || !t->started) {
        t->cursor = t->ids.begin();
        t->started = true;
    } else if (t->cursor != t->ids.end()) {
        ++t->cursor;
    }
    if (t->cursor == t->ids.end()) return 0;
    *id = *t->cursor;
    return 1;
}

VLCORE_API uint32_t CoreIdTableCount(CoreHandle table) {
    auto t = Tables().Get(table);
    return t == nullptr ? 0 : static_cast<uint32_t>(t->ids.size());
}

VLCORE_API CoreStatus CoreIdTableFree(CoreHandle table) {
    return Tables().Remove(table) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}
