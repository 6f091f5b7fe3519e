// The task record of one agent of one database, loaded from the agent's note, with its next
// run time by trigger (scheduled, new mail, document update), the dispatcher's due test, and
// the statistics of each agent owner.
#pragma once

#include <cstdint>

#include "common/lists.h"
#include "common/owned_text.h"
#include "vlcore/timedate.h"
#include "vlcore/types.h"

namespace skdr {

// Task flags.
constexpr uint32_t kTaskEnabled = 0x1;
constexpr uint32_t kTaskShared = 0x2;
constexpr uint32_t kTaskRunsFirst = 0x4;  // first among equal next run times
constexpr uint32_t kTaskDeleted = 0x8;    // to be deleted when its run result arrives
constexpr uint32_t kTaskNewMailPending = 0x10;

// The trigger as the scheduler counts it.
enum TriggerKind { kKindOther = 0, kKindScheduled = 1, kKindNewMail = 2, kKindDocUpdate = 3 };

class SkdrOwnerStats : public SkdrListNode {
  public:
    OwnedText owner;
    uint16_t scheduled_runs = 0;
    uint16_t triggered_runs = 0;
    uint32_t elapsed = 0;  // hundredths of a second
    uint16_t errors = 0;
    uint16_t access_denials = 0;
};

class SkdrAgentTask : public SkdrListNode {
  public:
    OwnedText path;
    CoreNoteId note_id = 0;
    TIMEDATE queued{};
    TIMEDATE last_start{};
    TIMEDATE last_run{};
    TIMEDATE next_run{};
    uint32_t flags = 0;
    OwnedText owner;
    SkdrOwnerStats* owner_stats = nullptr;  // not owned
    OwnedText name;
    ASSISTSCHEDULESTRUCT schedule{};

    TriggerKind Kind() const;
    SkdrAgentTask* NextTask() const { return static_cast<SkdrAgentTask*>(next()); }
};

// Fills a new task from the agent's note of the open database.
CoreStatus LoadTask(SkdrAgentTask* task, const char* path, CoreDb db, CoreNoteId note_id);
// 0 next run set, 1 schedule complete, 2 no valid schedule. triggered: an event released it.
int ComputeNextRunTime(SkdrAgentTask* task, int triggered);
// 0 run now, 1 not yet, 2 schedule complete for today, 3 schedule error.
int CheckTaskDue(SkdrAgentTask* task);
bool RunsOnThisServer(const SkdrAgentTask* task);
bool NextRunBeforeReload(const SkdrAgentTask* task);
bool ScheduleExpired(const SkdrAgentTask* task);
bool TaskMatches(const SkdrAgentTask* task, const char* path, CoreNoteId note_id);
void LogNextRun(const SkdrAgentTask* task);
// The owner's record from the Manager's owner list, made when missing; null without memory.
SkdrOwnerStats* GetOwnerStats(const char* owner);

}  // namespace skdr
