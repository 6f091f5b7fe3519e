/*
 * Fills a task record from an agent's note, works out when the task is to run next and decides
 * whether it may start now. LoadTask takes the schedule, flags, last run and owner from the note
 * but leaves next_run alone, so ComputeNextRunTime has to be called before the task is sorted into
 * a queue or tested. CheckTaskDue then compares next_run with the clock and may itself compute a
 * new time and move the task. Weekend days, delays and the next reload come from the Manager's
 * block, and the owner records from its owner list, which the tasks of one owner share.
 */
#include "manager/task.h"

#include <memory>

#include "common/debug.h"
#include "common/ids.h"
#include "common/time_util.h"
#include "executive/agent_classes.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "vlcore/directory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint32_t kAgentPrivate = 0x10;

void LogScheduleEnd(const SkdrAgentTask* task, uint32_t id) {
    if (DebugOn(kDebugSchedule)) CoreLogMessage(id, 0, task->name.get(), task->path.get());
}

// Dates are compared without their time of day, so that the first and the last day of a schedule
// count in full.
TIMEDATE DatePart(const TIMEDATE& t) {
    TIMEDATE d{};
    CoreTimeDatePart(&t, 0, &d);
    return d;
}

// The moment an event's delay counts from. Events are taken in the interval step, which may
// come a while after its boundary on a busy machine: counted from the boundary, the agent is
// due at the boundary one delay later instead of an interval after it.
TIMEDATE EventBase(int triggered) {
    const TIMEDATE now = Now();
    const StepTimer& step = Manager().interval;
    // The boundary is used only if it lies in the past by no more than one step. With steps of 60
    // seconds and a boundary at 10:00:00, an event taken at 10:00:20 counts from 10:00:00; if the
    // boundary was two minutes ago, it counts from now.
    if (triggered == 1 && step.started && !IsEarliest(step.fired) && Before(step.fired, now) &&
        !Before(step.fired, PlusSeconds(now, -step.seconds)))
        return step.fired;
    return now;
}

struct AgentDeleter {
    void operator()(SkdrAgent* a) const { delete a; }
};

}  // namespace

TriggerKind SkdrAgentTask::Kind() const {
    switch (schedule.trigger) {
        case CORE_TRIGGER_SCHEDULED:
            return kKindScheduled;
        case CORE_TRIGGER_NEW_MAIL:
            return kKindNewMail;
        case CORE_TRIGGER_DOC_UPDATE:
            return kKindDocUpdate;
        // RequeueTask deletes tasks of this kind, as no queue takes them.
        default:
            return kKindOther;
    }
}

// On an error the task may be partly filled; it is not deleted here and stays with the caller.
CoreStatus LoadTask(SkdrAgentTask* task, const char* path, CoreDb db, CoreNoteId note_id) {
    if (!task->path.Set(path)) return CORE_ERR_NO_MEMORY;
    task->note_id = note_id;
    const int in_process = Manager().block != nullptr ? Manager().block->in_process : 0;
    std::unique_ptr<SkdrAgent, AgentDeleter> agent(new SkdrAgent(in_process));
    if (agent == nullptr) return CORE_ERR_NO_MEMORY;
    CoreStatus status = agent->Load(db, note_id);
    if (status == CORE_NOERROR) status = agent->GetSchedule(&task->schedule);
    int enabled = 0;
    if (status == CORE_NOERROR) status = agent->GetEnabledFlag(&enabled);
    if (status != CORE_NOERROR) return status;
    if (enabled != 0) task->flags |= kTaskEnabled;
    if ((agent->FlagWord() & kAgentPrivate) == 0) task->flags |= kTaskShared;
    char name[130] = "";
    char owner[257] = "";
    status = agent->GetName(name);
    if (status == CORE_NOERROR) status = agent->GetOwnerUserName(owner);
    if (status == CORE_NOERROR) status = agent->GetLastRunTime(&task->last_run);
    if (status != CORE_NOERROR) return status;
    // Marks scheduled tasks that are not of the interval kind, so that GoesBefore puts them ahead
    // of interval tasks with the same next run.
    if (task->schedule.trigger == CORE_TRIGGER_SCHEDULED &&
        task->schedule.kind != CORE_SCHEDULE_INTERVAL)
        task->flags |= kTaskRunsFirst;
    // Agents without an owner get a common substitute name, so they are counted together in one
    // owner record. This must come before the name is stored and looked up.
    if (owner[0] == '\0') CoreLoadString(nullptr, msg::kUnspecifiedOwner, owner, sizeof owner);
    if (!task->name.Set(name) || !task->owner.Set(owner)) return CORE_ERR_NO_MEMORY;
    // Done last, so that an agent that fails to load leaves no new record in the owner list.
    task->owner_stats = GetOwnerStats(task->owner.get());
    return task->owner_stats != nullptr ? CORE_NOERROR : CORE_ERR_NO_MEMORY;
}

// A new mail agent is accepted whatever server its schedule names; for the others the name must be
// this server's.
bool RunsOnThisServer(const SkdrAgentTask* task) {
    if (task->schedule.trigger == CORE_TRIGGER_NEW_MAIL) return true;
    const char* server = Manager().block->server_name;
    if (CoreNamesEqual(task->schedule.server, server) != 0) return true;
    if (DebugOn(kDebugLoading | kDebugQueues))
        CoreDebugPrint(
            "SkdrDbg: Agent '%s' in database '%s' is intended to run on '%s', not '%s'\n",
            task->name.get(), task->path.get(), task->schedule.server, server);
    return false;
}

// Sets next_run only when it returns 0; otherwise the old value stays and the task should not be
// queued by it.
int ComputeNextRunTime(SkdrAgentTask* task, int triggered) {
    // Cleared first so that the flag speaks of the latest release alone; it is set again at the
    // end if a new mail event caused this one.
    task->flags &= ~kTaskNewMailPending;
    const ASSISTSCHEDULESTRUCT& s = task->schedule;
    const ManagerBlock& m = *Manager().block;
    int result;
    if (s.trigger == CORE_TRIGGER_SCHEDULED) {
        if (s.kind == CORE_SCHEDULE_NONE) return 2;
        // Once a task has been queued, its next run counts from that moment and not from the end
        // of the run, so a long run does not push the schedule back. Before that, the last run
        // from the note is the base.
        const TIMEDATE base = IsEarliest(task->queued) ? task->last_run : task->queued;
        CoreStatus status = CoreNextScheduleTime(&s, &base, m.weekend_days, &task->next_run);
        if (status == CORE_NOERROR) return 0;
        if (status == 1) {
            LogScheduleEnd(task, msg::kScheduleComplete);
            return 1;
        }
        LogScheduleEnd(task, msg::kScheduleInvalid);
        return 2;
    }
    if (s.trigger == CORE_TRIGGER_NEW_MAIL || s.trigger == CORE_TRIGGER_DOC_UPDATE) {
        const TIMEDATE now = EventBase(triggered);
        const TIMEDATE today = DatePart(now);
        if (!IsEarliest(s.first_date) && Before(today, DatePart(s.first_date))) {
            // The schedule has not begun: the event is held until the start of the first day.
            task->next_run = DatePart(s.first_date);
            result = 0;
        } else if (!IsEarliest(s.last_date) && Before(DatePart(s.last_date), today)) {
            // Only a day after the last date ends the schedule; on the last date itself events
            // still count.
            LogScheduleEnd(task, msg::kScheduleComplete);
            return 1;
        } else {
            const bool mail = s.trigger == CORE_TRIGGER_NEW_MAIL;
            const TIMEDATE after_event =
                PlusMinutes(now, mail ? m.new_mail_delay : m.doc_update_delay);
            const TIMEDATE after_last = PlusMinutes(
                task->last_run, mail ? m.new_mail_min_interval : m.doc_update_min_interval);
            // The later of the two wins. With an event at 10:00, a delay of 1 and a minimum
            // interval of 30, a last run at 9:50 gives 10:20, while one at 9:00 gives 10:01.
            task->next_run = Before(after_event, after_last) ? after_last : after_event;
            result = 0;
        }
    } else {
        LogScheduleEnd(task, msg::kScheduleInvalid);
        return 2;
    }
    if (s.trigger == CORE_TRIGGER_NEW_MAIL && triggered == 1) task->flags |= kTaskNewMailPending;
    return result;
}

int CheckTaskDue(SkdrAgentTask* task) {
    const TIMEDATE now = Now();
    // The comparison is strict, so a task whose next run is exactly now still waits.
    if (!Before(task->next_run, now)) return 1;
    const ASSISTSCHEDULESTRUCT& s = task->schedule;
    // Only interval schedules are tested against a window; another task that is due runs now,
    // however late.
    if (s.trigger != CORE_TRIGGER_SCHEDULED || s.kind != CORE_SCHEDULE_INTERVAL) return 0;
    const TIMEDATE window[2] = {TimeOfDay(s.window_start), TimeOfDay(s.window_end)};
    if (CoreTimeInInterval(&now, window) == 0) return 0;
    if (ComputeNextRunTime(task, 0) != 0) return 3;
    // This takes the task out of its old place, so a caller walking the queue must have fetched
    // the next task beforehand. On 2 and 3 the caller is expected to delete the task.
    InsertByNextRun(Manager().scheduled, task);
    return NextRunBeforeReload(task) ? 1 : 2;
}

bool NextRunBeforeReload(const SkdrAgentTask* task) {
    return Before(task->next_run, Manager().block->next_reload);
}

// A schedule without a last date does not expire, and the last day itself is still valid.
bool ScheduleExpired(const SkdrAgentTask* task) {
    const TIMEDATE& last = task->schedule.last_date;
    return !IsEarliest(last) && Before(DatePart(last), DatePart(Now()));
}

bool TaskMatches(const SkdrAgentTask* task, const char* path, CoreNoteId note_id) {
    return task->note_id == note_id && CoreStrEqual(task->path.get(), path, CORE_WHOLE, 1) != 0;
}

void LogNextRun(const SkdrAgentTask* task) {
    char text[81];
    uint16_t length = 0;
    CoreStatus status = CoreTimeToText(nullptr, nullptr, &task->next_run, text, 80, &length);
    if (status == CORE_NOERROR)
        CoreLogMessage(msg::kNextRunAt, 0, task->name.get(), text);
    else
        CoreLogDbMessage(msg::kNextRunNoText, status, task->name.get());
}

// The list owns the record, and the tasks of one owner get the same pointer, so their runs add up
// in it.
SkdrOwnerStats* GetOwnerStats(const char* owner) {
    SkdrList* owners = Manager().owners;
    if (owners == nullptr) return nullptr;
    for (SkdrListNode* n = owners->first(); n != nullptr; n = n->next()) {
        auto* s = static_cast<SkdrOwnerStats*>(n);
        if (CoreStrEqual(s->owner.get(), owner, CORE_WHOLE, 1) != 0) return s;
    }
    auto* s = new SkdrOwnerStats;
    if (s == nullptr) return nullptr;
    // The name is set before the record joins the list, so a failure leaves no nameless record
    // behind.
    if (!s->owner.Set(owner)) {
        delete s;
        return nullptr;
    }
    owners->Append(s);
    return s;
}

}  // namespace skdr
