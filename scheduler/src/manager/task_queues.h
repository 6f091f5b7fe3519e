// The Manager's two task queues (the Scheduled Task Queue, ordered by next run, and the
// Eligible Queue of tasks whose run requests went to the Executives), the dispatch of due
// tasks and the handling of the Executives' run results.
#pragma once

#include "common/lists.h"
#include "common/records.h"
#include "manager/task.h"

namespace skdr {

class SkdrTaskList : public SkdrList {
  public:
    SkdrAgentTask* FirstTask() const { return static_cast<SkdrAgentTask*>(first()); }
};
class SkdrScheduledQueue : public SkdrTaskList {};
class SkdrEligibleQueue : public SkdrTaskList {};

// Puts the task (taken out of any list) at its place in next-run order: after every task due
// before it, and among equal times after those that run first or when it does not run first.
void InsertByNextRun(SkdrScheduledQueue* queue, SkdrAgentTask* task);
// Sends the task's run request and moves it into the Eligible Queue. A request that cannot be
// put is logged and the task goes back to the Scheduled Task Queue as it was; its status is
// returned.
CoreStatus QueueRunRequest(SkdrEligibleQueue* queue, SkdrAgentTask* task);
// The first matching task of the Eligible Queue, taken out of it; null when none.
SkdrAgentTask* FindEligible(const char* path, CoreNoteId note_id);
bool PercentLimitReached();
void DispatchEligibleTasks();
void ProcessRunResults();
void ApplyRunResult(const RunResult& result);
// 1 keep the task, 0 drop it.
int HandleRunStatus(SkdrAgentTask* task, const RunResult& result);
// After a run, or a run that will not report: the task goes back where its trigger keeps it
// (the Scheduled Task Queue or its event queue), or is deleted.
void RequeueTask(SkdrAgentTask* task);
void ReleaseAllTasks();

}  // namespace skdr
