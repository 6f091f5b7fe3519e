// The start-up report and the reports of the control parameters and access lists.
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "manager/task_queues.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// These numbers select the texts that CoreLogMessage writes, and the values passed after the
// status have to suit the text chosen.
constexpr uint32_t kDaytimePeriod = 13097;
constexpr uint32_t kNighttimePeriod = 13098;
constexpr uint32_t kCurrentParameters = 13122;
constexpr uint32_t kReloadAt = 13123;
constexpr uint32_t kInDaytime = 13154;
constexpr uint32_t kInNighttime = 13155;
constexpr uint32_t kConcurrency = 13171;
constexpr uint32_t kMaxMinutes = 13172;
constexpr uint32_t kMaxPercent = 13173;
constexpr uint32_t kPrivateAll = 13165;
constexpr uint32_t kPrivateSome = 13166;
constexpr uint32_t kRestrictedNone = 13167;
constexpr uint32_t kRestrictedSome = 13168;
constexpr uint32_t kUnrestrictedNone = 13169;
constexpr uint32_t kUnrestrictedSome = 13170;

// A time of day as text; midnight for the earliest or latest value, "**" when it has none.
void TimeText(const TIMEDATE& t, char out[81]) {
    // Both ends of an unbounded window become midnight, so the default day window is reported as
    // midnight to midnight.
    const TIMEDATE latest = Latest();
    TIMEDATE shown = IsEarliest(t) || CoreTimeCompare(&t, &latest) == 0 ? TimeOfDay(0) : t;
    uint16_t length = 0;
    if (CoreTimeToText(nullptr, nullptr, &shown, out, 80, &length) != 0) CoreStrCopy(out, "**");
}

// A moment as text (date and time), "**" when it has none.
void MomentText(const TIMEDATE& t, char out[81]) {
    uint16_t length = 0;
    if (CoreTimeToText(nullptr, nullptr, &t, out, 80, &length) != 0) CoreStrCopy(out, "**");
}

char TriggerLetter(const SkdrAgentTask* task) {
    switch (task->Kind()) {
        case kKindScheduled:
            return 'S';
        case kKindNewMail:
            return 'M';
        case kKindDocUpdate:
            return 'U';
        default:
            return '?';
    }
}

// Tasks waiting for an event are listed with the earliest time in place of next_run, which keeps
// the columns the same for all queues. The time is held in a local because the format takes it by
// address.
void ListLine(char queue, const SkdrAgentTask* task, bool with_next_run) {
    const TIMEDATE shown = with_next_run ? task->next_run : Earliest();
    CoreDebugPrint("%c %c %-18Z %-35s %-20p\n", queue, TriggerLetter(task), &shown,
                   task->name.get(), task->path.get());
}

// Walks two levels, the databases of the queue and then the tasks waiting on each. The cast relies
// on the entries of an event queue being SkdrEventDb nodes. An empty queue prints nothing.
void ListWaiting(const SkdrEventQueue* queue) {
    for (const SkdrListNode* n = queue->entries().first(); n != nullptr; n = n->next())
        for (const SkdrAgentTask* t = static_cast<const SkdrEventDb*>(n)->tasks.FirstTask();
             t != nullptr; t = t->NextTask())
            ListLine('V', t, false);
}

}  // namespace

// The first message is written at every start; the windows, parameters and access lists follow
// only when the period debug flag is on. It reads the block and the info block, so it has to come
// after InitManager.
void LogStartup() {
    CoreLogMessage(msg::kSkedrinStarted, 0);
    if (!DebugOn(kDebugPeriods)) return;
    const ManagerBlock& b = *Manager().block;
    char start[81], end[81];
    TimeText(b.day_window[0], start);
    TimeText(b.day_window[1], end);
    CoreLogMessage(kDaytimePeriod, 0, start, end);
    // The night window is reported only when neither end is the earliest value, whereas the day
    // window is reported regardless.
    if (!IsEarliest(b.night_window[0]) && !IsEarliest(b.night_window[1])) {
        TimeText(b.night_window[0], start);
        TimeText(b.night_window[1], end);
        CoreLogMessage(kNighttimePeriod, 0, start, end);
    }
    ReportControlParameters();
    ReportAccessLists();
}

void ReportControlParameters() {
    const ManagerBlock& b = *Manager().block;
    CoreLogMessage(kCurrentParameters, 0);
    char reload[81];
    TimeText(b.reload_time_of_day, reload);
    CoreLogMessage(kReloadAt, 0, reload);
    // Stops before the limits, because UpdatePeriod refreshes only concurrency on entering sleep
    // and the other two could still be those of the period before.
    if (b.period == kPeriodSleep) {
        CoreLogMessage(msg::kSleepMode, 0);
        return;
    }
    // With kPeriodUnset neither line is written, yet the limits below still are.
    if (b.period == kPeriodDaytime) CoreLogMessage(kInDaytime, 0);
    if (b.period == kPeriodNighttime) CoreLogMessage(kInNighttime, 0);
    CoreLogMessage(kConcurrency, 0, static_cast<int>(b.in_force.concurrency));
    CoreLogMessage(kMaxMinutes, 0, static_cast<int>(b.in_force.max_minutes));
    CoreLogMessage(kMaxPercent, 0, static_cast<int>(b.in_force.max_percent));
}

// A list counts as set when its text is not empty; only that fact is reported, not the entries.
// The three answers are copied out first so that the shared lock is not held while logging.
void ReportAccessLists() {
    ManagerState& m = Manager();
    bool private_list, restricted, unrestricted;
    {
        SharedLock lock(InfoLock(m.info), false);
        private_list = InfoListText(m.info, kPrivateList)[0] != '\0';
        restricted = InfoListText(m.info, kRestrictedList)[0] != '\0';
        unrestricted = InfoListText(m.info, kUnrestrictedList)[0] != '\0';
    }
    CoreLogMessage(private_list ? kPrivateSome : kPrivateAll, 0);
    CoreLogMessage(restricted ? kRestrictedSome : kRestrictedNone, 0);
    CoreLogMessage(unrestricted ? kUnrestrictedSome : kUnrestrictedNone, 0);
}

// Reads the queues without testing for null, so it may be called only after CreateTaskQueues has
// succeeded.
void ReportStatus() {
    ManagerState& m = Manager();
    const ManagerBlock& b = *m.block;
    char when[81];
    MomentText(Now(), when);
    CoreLogMessage(msg::kStatusReportAt, 0, when);
    MomentText(b.start_time, when);
    CoreLogMessage(msg::kRunningSince, 0, when);
    CoreLogMessage(msg::kExecutivesRunning, 0, static_cast<int>(b.running_executives));
    // An eligible limit of zero is how a pause is recorded, the same test that keeps
    // StatusUnlessPaused quiet.
    if (b.eligible_limit == 0) CoreLogMessage(msg::kSchedulingIsPaused, 0);
    CoreLogMessage(msg::kScheduledCount, 0, static_cast<int>(m.scheduled->count()));
    CoreLogMessage(msg::kEligibleCount, 0, static_cast<int>(m.eligible->count()));
    CoreLogMessage(msg::kNewMailDatabases, 0, static_cast<int>(m.new_mail->DatabaseCount()));
    CoreLogMessage(msg::kNewMailTasks, 0, static_cast<int>(m.new_mail->TaskCount()));
    CoreLogMessage(msg::kDocUpdateDatabases, 0, static_cast<int>(m.doc_update->DatabaseCount()));
    CoreLogMessage(msg::kDocUpdateTasks, 0, static_cast<int>(m.doc_update->TaskCount()));
    ReportControlParameters();
    uint32_t runs[kMaxExecutives] = {};
    uint32_t used[kMaxExecutives] = {};
    // The count is clamped to the size of the arrays, since it bounds the loops that index them; a
    // negative count reports no Executives.
    const int running = b.running_executives < 0                ? 0
                        : b.running_executives > kMaxExecutives ? kMaxExecutives
                                                                : b.running_executives;
    {
        // Both figures of each slot are copied under one shared lock, so the logging below works
        // from the copies after it is released. Slots count from 1 and the arrays from 0: with 3
        // running, slots 1 to 3 fill elements 0 to 2.
        SharedLock lock(InfoLock(m.info), false);
        for (int n = 1; n <= running; ++n) {
            runs[n - 1] = SlotRuns(m.info, n);
            used[n - 1] = SlotUsedTime(m.info, n);
        }
    }
    for (int n = 1; n <= running; ++n) {
        CoreLogMessage(msg::kExecutiveRuns, 0, n, static_cast<int>(runs[n - 1]));
        // Whole-number division drops the rest: a used time of 12345 is reported as 123.
        CoreLogMessage(msg::kExecutiveElapsed, 0, n, static_cast<int>(used[n - 1] / 100));
    }
}

// Eligible tasks come first, then scheduled ones, both with their next run. Tasks waiting in the
// two event queues share the letter V, and the trigger letter tells new mail (M) from document
// updates (U).
void ListSchedule() {
    ManagerState& m = Manager();
    for (const SkdrAgentTask* t = m.eligible->FirstTask(); t != nullptr; t = t->NextTask())
        ListLine('E', t, true);
    for (const SkdrAgentTask* t = m.scheduled->FirstTask(); t != nullptr; t = t->NextTask())
        ListLine('S', t, true);
    ListWaiting(m.new_mail);
    ListWaiting(m.doc_update);
}

}  // namespace skdr
