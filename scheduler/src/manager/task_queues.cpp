/*
 * Carries tasks from waiting to running and back. DispatchEligibleTasks walks the scheduled queue,
 * which is sorted by next run, and QueueRunRequest sends each due task as a request to the input
 * queue and parks it in the eligible queue. ProcessRunResults reads the answers from the output
 * queue, and ApplyRunResult finds the parked task by path and note id, counts the outcome and lets
 * HandleRunStatus decide whether it stays. A task that stays goes through RequeueTask to the queue
 * of its trigger; the others are deleted. A task sits in one list at a time, and whoever takes it
 * out must requeue or delete it.
 */
#include "manager/task_queues.h"

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/manager_state.h"
#include "manager/statistics.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// Whether a task of this next run and order goes before other.
bool GoesBefore(const SkdrAgentTask* task, const SkdrAgentTask* other) {
    const int c = CoreTimeCompare(&task->next_run, &other->next_run);
    if (c != 0) return c < 0;
    // On equal times a task goes first only if it has the flag and the other lacks it; two equal
    // tasks are not before each other and keep their order of arrival.
    return (task->flags & kTaskRunsFirst) != 0 && (other->flags & kTaskRunsFirst) == 0;
}

bool LogRuns(uint32_t level) {
    return DebugOn(kDebugRuns) || Debug().log_level >= level;
}

void SignalExecutives() {
    ManagerState& m = Manager();
    if (m.events == nullptr) return;
    // Executive numbers start at 1, and events that were not created are skipped.
    for (int n = 1; n <= kMaxExecutives; ++n)
        if (EventCreated(m.events, n)) CoreEventSignal(EventOf(m.events, n));
}

}  // namespace

// The task may come from any list or from this queue itself, so it is unlinked first. It goes
// behind tasks of equal rank, and in front when the walk runs off the queue. With 10:00, 10:05 and
// 10:10 queued, one for 10:05 passes 10:10 and lands after the old 10:05.
void InsertByNextRun(SkdrScheduledQueue* queue, SkdrAgentTask* task) {
    if (task->list() != nullptr) task->list()->Remove(task);
    // Walking from the back finds the same place as from the front in the sorted queue, and
    // most tasks arrive with the latest next run.
    SkdrListNode* after = queue->last();
    while (after != nullptr && GoesBefore(task, static_cast<SkdrAgentTask*>(after)))
        after = after->previous();
    queue->InsertAfter(task, after);
}

CoreStatus QueueRunRequest(SkdrEligibleQueue* queue, SkdrAgentTask* task) {
    ManagerState& m = Manager();
    // Kept for the failure path, because ComputeNextRunTime counts from queued and must not count
    // from a request that was never sent.
    const TIMEDATE queued_before = task->queued;
    task->queued = Now();
    RunRequest request;
    request.type = kRequestRun;
    CopyField(request.path, task->path.get(), kPathField);
    request.note_id = task->note_id;
    request.flags = (task->flags & kTaskNewMailPending) != 0 ? kRequestFlagNewMail : 0;
    uint8_t record[kRunRequestSize];
    EncodeRunRequest(request, record);
    CoreStatus status =
        CoreQueuePut(m.block->queues[kQueueInput], kClassRun, record, kRunRequestSize, 0);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kMQPutError, status);
        task->queued = queued_before;
        // Whatever its trigger, the task goes to the scheduled queue with its next run unchanged,
        // so a later dispatch tries it again.
        InsertByNextRun(m.scheduled, task);
        return status;
    }
    // The task changes lists only after the request is in the queue, so each task sent from here
    // is one for which a result can arrive.
    if (task->list() != nullptr) task->list()->Remove(task);
    queue->Append(task);
    if (m.block->in_process == 0) SignalExecutives();
    return CORE_NOERROR;
}

// A task that is found is also taken out of the queue, so it belongs to the caller from then on.
SkdrAgentTask* FindEligible(const char* path, CoreNoteId note_id) {
    SkdrEligibleQueue* q = Manager().eligible;
    for (SkdrAgentTask* t = q->FirstTask(); t != nullptr; t = t->NextTask()) {
        if (TaskMatches(t, path, note_id)) {
            q->Remove(t);
            return t;
        }
    }
    return nullptr;
}

bool PercentLimitReached() {
    const ManagerBlock& m = *Manager().block;
    if (m.in_process != 0) return false;
    const TIMEDATE now = Now();
    const int32_t seconds = CoreTimeDiffSeconds(&now, &m.hourly.start);
    // No time passed, or the clock was set back: no share can be worked out, and the division
    // below must not see 0.
    if (seconds <= 0) return false;
    // Hundredths of a second per second are percent: 90000 hundredths used in 1800 seconds are 50,
    // or 25 for each of two running executives. Reaching the limit exactly already stops the
    // dispatch.
    uint32_t share = m.hourly.used_time / static_cast<uint32_t>(seconds);
    if (m.running_executives > 1) share /= static_cast<uint32_t>(m.running_executives);
    return share >= static_cast<uint32_t>(m.in_force.max_percent < 0 ? 0 : m.in_force.max_percent);
}

void DispatchEligibleTasks() {
    ManagerState& m = Manager();
    if (PercentLimitReached()) {
        if (DebugOn(kDebugSchedule)) CoreLogMessage(msg::kPercentExceeded, 0);
        return;
    }
    SkdrAgentTask* next = nullptr;
    for (SkdrAgentTask* task = m.scheduled->FirstTask(); task != nullptr; task = next) {
        // Tasks beyond the limit stay in the scheduled queue, and a later call goes on with them
        // once results have emptied the eligible queue.
        if (static_cast<int32_t>(m.eligible->count()) >= m.block->eligible_limit) {
            if (DebugOn(kDebugQueues)) CoreLogMessage(msg::kSchedulingPaused, 0);
            return;
        }
        // Fetched now because the cases below may move the task to another place or delete it.
        next = task->NextTask();
        switch (CheckTaskDue(task)) {
            case 0:
                // A failed put ends the round, since the tasks that follow would go to the same
                // input queue.
                if (QueueRunRequest(m.eligible, task) != CORE_NOERROR) return;
                break;
            case 1:
                return;
            default:
                // Either the next run is not before the next reload, or the schedule gives no
                // further time.
                delete task;
                break;
        }
    }
}

// Takes results until the queue is empty, which is the normal end; other errors are logged and
// also end the loop. Records that do not decode or are not run results are dropped.
void ProcessRunResults() {
    const CoreHandle queue = Manager().block->queues[kQueueOutput];
    for (;;) {
        uint8_t record[kRunResultSize];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, record, sizeof record, 0, 0, &length);
        if (status != CORE_NOERROR) {
            if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kMQGetError, status);
            return;
        }
        RunResult result;
        if (DecodeRunResult(record, length, &result) && result.type == kRequestRun)
            ApplyRunResult(result);
    }
}

void ApplyRunResult(const RunResult& result) {
    SkdrAgentTask* task = FindEligible(result.path, result.note_id);
    // No parked task matches the result, so there is nothing to count or to requeue.
    if (task == nullptr) return;
    // The hour's figures count each outcome handled below even for a task marked deleted, whereas
    // the owner's figures leave such a task out.
    RunStatistics& hour = Manager().block->hourly;
    switch (result.outcome) {
        case kOutcomeRan:
            if (task->Kind() == kKindScheduled)
                ++hour.scheduled_runs;
            else if (task->Kind() == kKindNewMail || task->Kind() == kKindDocUpdate)
                ++hour.triggered_runs;
            hour.used_time += result.elapsed;
            break;
        case kOutcomeError:
        case kOutcomeNotLoaded:
            ++hour.unsuccessful_runs;
            break;
        case kOutcomeDenied:
            ++hour.access_denials;
            break;
        default:
            break;
    }
    // HandleRunStatus is called even for a marked task, so its run is still logged and billed
    // before the task goes.
    if (HandleRunStatus(task, result) == 0 || (task->flags & kTaskDeleted) != 0) {
        delete task;
        return;
    }
    RequeueTask(task);
}

// Takes over the task: it ends in the queue of its trigger or is deleted, so the caller must not
// use it afterwards.
void RequeueTask(SkdrAgentTask* task) {
    ManagerState& m = Manager();
    if ((task->flags & kTaskDeleted) != 0) {
        delete task;
        return;
    }
    switch (task->Kind()) {
        case kKindScheduled:
            // A run at or after the next reload is not kept in the queue.
            if (NextRunBeforeReload(task))
                InsertByNextRun(m.scheduled, task);
            else
                delete task;
            break;
        case kKindNewMail:
            // The task is still ours when the queue refuses it, so it is deleted here.
            if (m.new_mail->AddTask(task) != CORE_NOERROR) delete task;
            break;
        case kKindDocUpdate:
            if (m.doc_update->AddTask(task) != CORE_NOERROR) delete task;
            break;
        default:
            delete task;
            break;
    }
}

namespace {

// The trigger-dependent step after a run that counted: 1 keep, 0 drop.
int AfterRun(SkdrAgentTask* task, bool count_for_owner) {
    const bool deleted = (task->flags & kTaskDeleted) != 0;
    const bool report = DebugOn(kDebugSchedule) || Debug().log_level >= 2;
    if (task->Kind() == kKindScheduled) {
        if (count_for_owner && !deleted) ++task->owner_stats->scheduled_runs;
        switch (ComputeNextRunTime(task, 0)) {
            case 0:
                if (DebugOn(kDebugSchedule)) LogNextRun(task);
                return 1;
            case 1:
                if (report)
                    CoreLogMessage(msg::kAgentExpired, 0, task->name.get(), task->path.get());
                return 0;
            default:
                return 0;
        }
    }
    if (count_for_owner && !deleted) ++task->owner_stats->triggered_runs;
    // Event tasks get no next run here; only the last date is checked.
    if (ScheduleExpired(task)) {
        if (report) CoreLogMessage(msg::kAgentExpired, 0, task->name.get(), task->path.get());
        return 0;
    }
    return 1;
}

}  // namespace

// Returns 1 to keep the task and 0 to drop it; the deleting is left to the caller. For a task
// marked deleted the owner record may be gone, so each use of owner_stats is guarded by the flag.
int HandleRunStatus(SkdrAgentTask* task, const RunResult& result) {
    const bool deleted = (task->flags & kTaskDeleted) != 0;
    switch (result.outcome) {
        case kOutcomeRan:
            if (!deleted) task->owner_stats->elapsed += result.elapsed;
            task->last_start = result.start;
            // For event agents the minimum interval in ComputeNextRunTime counts from this time.
            task->last_run = result.last_run;
            if (result.status != 0) {
                if (LogRuns(1))
                    CoreLogMessage(msg::kNotAllDocuments, result.status, task->name.get(),
                                   task->path.get());
            } else if (LogRuns(2)) {
                CoreLogMessage(msg::kAgentRanSuccessfully, 0, task->name.get(), task->path.get(),
                               static_cast<int>(result.elapsed));
            }
            // A run with a status other than 0 is billed too, and the record carries a flag for
            // it.
            if (Manager().block->billing != 0) WriteBillingRecord(task, result);
            return AfterRun(task, true);
        case kOutcomeError:
            CoreLogMessage(msg::kErrorExecutingAgent, result.status, task->name.get(),
                           task->path.get());
            if (!deleted) ++task->owner_stats->errors;
            // An agent that failed is not tried again from this record, as the caller deletes it.
            return 0;
        case kOutcomeNotLoaded:
            CoreLogMessage(msg::kCannotLoadAgentDoc, result.status, task->name.get(),
                           task->path.get());
            return 0;
        case kOutcomeDenied:
            CoreLogMessage(msg::kNoExecutionAccess, 0, task->name.get(), task->path.get());
            if (!deleted) ++task->owner_stats->access_denials;
            // The refused attempt counts as a run in time, so an event agent waits its minimum
            // interval before the next try.
            task->last_run = Now();
            task->last_start = task->last_run;
            return AfterRun(task, false);
        default:
            return 0;
    }
}

// Waiting tasks are let go at once, but those in the eligible queue have requests out. They are
// only marked, and ApplyRunResult deletes each one when its result arrives.
void ReleaseAllTasks() {
    ManagerState& m = Manager();
    if (m.scheduled != nullptr) m.scheduled->Clear();
    if (m.new_mail != nullptr) m.new_mail->ReleaseAll();
    if (m.doc_update != nullptr) m.doc_update->ReleaseAll();
    if (m.eligible != nullptr)
        for (SkdrAgentTask* t = m.eligible->FirstTask(); t != nullptr; t = t->NextTask())
            t->flags |= kTaskDeleted;
}

}  // namespace skdr
