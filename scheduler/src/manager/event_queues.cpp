/*
 * Holds tasks back, grouped by database, until an event for their database lets them go. AddTask
 * parks a task or, if an event has come since its last start, schedules it at once; OnEvent and
 * MoveOldTasks send parked tasks back to the Scheduled Task Queue. The entry's last event time
 * links them: OnEvent sets it even when no task is waiting, and AddTask reads it later.
 */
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
    // Taken out of its old list only once the entry exists, so after an error the task is still
    // where the caller had it.
    if (task->list() != nullptr) task->list()->Remove(task);
    // An event at the very time of the start counts as later: start 10:00 and event 10:00 schedule
    // the task again, start 10:01 lets it wait.
    if (Before(entry->last_event, task->last_start)) {
        // OnEvent takes tasks from the front, so shared ones are handed over first.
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

namespace {

// Takes the task out and schedules it anew, or deletes it when it has no next run.
void Reschedule(SkdrAgentTask* task, int triggered) {
    if (task->list() != nullptr) task->list()->Remove(task);
    if (ComputeNextRunTime(task, triggered) == 0)
        InsertByNextRun(Manager().scheduled, task);
    else
        delete task;
}

}  // namespace

void SkdrEventQueue::OnEvent(const char* path) {
    SkdrEventDb* entry = Find(path);
    if (entry == nullptr) return;
    entry->last_event = Now();
    // Reschedule takes the task out of this list in either case, which is what ends the loop.
    while (SkdrAgentTask* task = entry->tasks.FirstTask())
        Reschedule(task, 1);
}

bool SkdrEventQueue::RemoveTask(const char* path, CoreNoteId note_id) {
    SkdrEventDb* entry = Find(path);
    if (entry == nullptr) return false;
    for (SkdrAgentTask* t = entry->tasks.FirstTask(); t != nullptr; t = t->NextTask()) {
        if (t->note_id != note_id) continue;
        delete t;
        return true;
    }
    return false;
}

void SkdrEventQueue::MoveOldTasks(int32_t minutes) {
    const TIMEDATE limit = PlusMinutes(Now(), -minutes);
    for (SkdrListNode* n = entries_.first(); n != nullptr; n = n->next()) {
        auto* entry = static_cast<SkdrEventDb*>(n);
        SkdrAgentTask* next = nullptr;
        for (SkdrAgentTask* t = entry->tasks.FirstTask(); t != nullptr; t = next) {
            // Read beforehand, because Reschedule moves or deletes the task.
            next = t->NextTask();
            // With 30 minutes at 10:00 the limit is 09:30: a last run at 09:30 goes back, one at
            // 09:31 stays.
            if (!Before(limit, t->last_run)) Reschedule(t, 0);
        }
    }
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
