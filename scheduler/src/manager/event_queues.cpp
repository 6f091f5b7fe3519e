#include "manager/event_queues.h"

#include "common/time_util.h"
#include "manager/manager_state.h"
#include "vlcore/status.h"

namespace skdr {

SkdrEventDb* SkdrEventQueue::Find(const char* path) const {
    for (SkdrListNode* n = entries_.first(); n != nullptr; n = n->next()) {
        auto* e = static_cast<SkdrEventDb*>(n);
        if (CoreStrEqual(e->path.get(), path, CORE_WHOLE, 1) != 0) return e;
    }
    return nullptr;
}

CoreStatus SkdrEventQueue::AddTask(SkdrAgentTask* task) {
    SkdrEventDb* entry = Find(task->path.get());
    if (entry == nullptr) {
        entry = new SkdrEventDb;
        if (entry == nullptr) return CORE_ERR_NO_MEMORY;
        if (!entry->path.Set(task->path.get())) {
            delete entry;
            return CORE_ERR_NO_MEMORY;
        }
        entries_.Append(entry);
    }
    if (task->list() != nullptr) task->list()->Remove(task);
    if (Before(entry->last_event, task->last_start)) {
        if ((task->flags & kTaskShared) != 0)
            entry->tasks.PutFront(task);
        else
            entry->tasks.Append(task);
        return CORE_NOERROR;
    }
    if (ComputeNextRunTime(task, 1) == 0)
        InsertByNextRun(Manager().scheduled, task);
    else
        delete task;
    return CORE_NOERROR;
}

void SkdrEventQueue::ReleaseAll() {
    entries_.Clear();
}

uint32_t SkdrEventQueue::TaskCount() const {
    uint32_t count = 0;
    for (SkdrListNode* n = entries_.first(); n != nullptr; n = n->next())
        count += static_cast<SkdrEventDb*>(n)->tasks.count();
    return count;
}

}  // namespace skdr
