// The task records' next runs and due test, the order of the Scheduled Task Queue, the limits
// of the dispatch and what each run result does with its task.
#include <gtest/gtest.h>

#include <cstring>

#include "common/ids.h"
#include "common/records.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/task_queues.h"
#include "manager_fixture.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

// Copies the eight bytes into an integer, so that times can be compared exactly and by order
// without reading the struct through a pointer of another type.
int64_t Ticks(const TIMEDATE& t) {
    int64_t v;
    std::memcpy(&v, t.bytes, 8);
    return v;
}

// The callers take the absolute value, so the order of the two times does not matter to them.
int SecondsBetween(const TIMEDATE& a, const TIMEDATE& b) {
    return CoreTimeDiffSeconds(&a, &b);
}

// The next run is the later of two times: now plus a delay of one minute, and the last run plus
// the minimum interval of 30 minutes. With the last run at 10:00, a clock of 10:05 gives 10:06
// against 10:30, so 10:30 wins. At 10:45 the interval is over and 10:46 wins. At 09:00 the
// interval wins again.
TEST(SkdrSchedule, ATriggeredAgentWaitsForItsDelayAndItsMinimumInterval) {
    struct Case {
        const char* now;
        const char* expected;
    } cases[] = {{"10:05", "10:30"}, {"10:45", "10:46"}, {"09:00", "10:30"}};
    for (const Case& c : cases) {
        ManagerFixture f(std::string("fake:2026-03-02T") + c.now + ":00x1",
                         "Skdr_NewMailAgentMinInterval=30\n");
        SkdrAgentTask* t = MakeTask("db1.vdb", 1, CORE_TRIGGER_NEW_MAIL, 0, Earliest());
        t->last_run = At("10:00");
        ASSERT_EQ(ComputeNextRunTime(t, 1), 0);
        // The fake clock moves on between the calls, so one second of difference is allowed.
        EXPECT_LE(std::abs(SecondsBetween(t->next_run, At(c.expected))), 1) << c.now;
        EXPECT_NE(t->flags & kTaskNewMailPending, 0u);  // an event released it
        // Computing again without an event has to take the pending flag away, not just leave it as
        // it was.
        ASSERT_EQ(ComputeNextRunTime(t, 0), 0);
        EXPECT_EQ(t->flags & kTaskNewMailPending, 0u);
        // This task was never put into a queue, so the test has to free it.
        delete t;
    }
}

// The results of ComputeNextRunTime are checked here: 0 for a next run that was set, 1 for a
// schedule that is over, 2 for one that cannot be understood.
TEST(SkdrSchedule, FirstAndLastDatesOfTriggeredAgents) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=s\n");
    SkdrAgentTask* t = MakeTask("db1.vdb", 1, CORE_TRIGGER_DOC_UPDATE, 0, Earliest());
    // Only the date counts: 15:00 is dropped and the agent may run from midnight on.
    t->schedule.first_date = At("2026-03-03 15:00");
    ASSERT_EQ(ComputeNextRunTime(t, 0), 0);
    EXPECT_EQ(Ticks(t->next_run), Ticks(At("2026-03-03 00:00")));  // the start of tomorrow
    EXPECT_EQ(t->flags & kTaskNewMailPending, 0u);                 // only new mail is pending
    // The first date is taken back so that the last date alone decides the next results.
    t->schedule.first_date = Earliest();
    t->schedule.last_date = At("2026-03-01 12:00");
    EXPECT_EQ(ComputeNextRunTime(t, 0), 1);
    EXPECT_TRUE(ScheduleExpired(t));
    EXPECT_EQ(
        LogWith(f.env(), "Skdr: Agent 'agent1' in 'db1.vdb' has completed its schedule").size(),
        1u);
    // 08:00 has already passed at 10:05, but the last day counts as a whole, so the schedule runs
    // until that day is over.
    t->schedule.last_date = At("2026-03-02 08:00");  // today: not expired yet
    EXPECT_EQ(ComputeNextRunTime(t, 0), 0);
    EXPECT_FALSE(ScheduleExpired(t));
    t->schedule.trigger = 7;
    EXPECT_EQ(ComputeNextRunTime(t, 0), 2);
    EXPECT_EQ(LogWith(f.env(), "has an invalid or incomprehensible schedule").size(), 1u);
    delete t;
}

TEST(SkdrSchedule, AScheduledAgentOfKindNoneNeverEntersTheQueue) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=slv\n");
    Agent("db1.vdb", "Never", {"--kind", "0"});
    Agent("db1.vdb", "Daily", {"--kind", "2", "--window", "12:00-12:00"});
    // Taken before the scan, so that the check at the end can show that the scan did log
    // something. Without it, a silent log would also pass the search for "Never".
    const size_t before = f.env().LogLines().size();
    ScanAllDatabases();
    ASSERT_EQ(Manager().scheduled->count(), 1u);
    EXPECT_STREQ(Manager().scheduled->FirstTask()->name.get(), "Daily");
    for (const std::string& l : f.env().LogLines())
        EXPECT_EQ(l.find("Never"), std::string::npos) << l;
    EXPECT_GT(f.env().LogLines().size(), before);
}

// The queue sorts by next run, then puts tasks that run first ahead of the others, then keeps the
// order of insertion. Task 6 leads with 10:00; of the four at 10:10, the flagged 2 and 5 come
// before 1 and 4. Task 3 is flagged too, but its 10:20 keeps it last.
TEST(SkdrSchedule, TasksThatRunFirstGoBeforeOthersOfTheSameTime) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    const TIMEDATE ten = At("10:10"), later = At("10:20");
    struct Made {
        unsigned id;
        // A reference may be bound to the temporary from At("10:00") here, because initialising
        // the aggregate with braces extends its life to that of the array.
        const TIMEDATE& next;
        uint32_t flags;
    } made[] = {{1, ten, 0}, {2, ten, kTaskRunsFirst}, {3, later, kTaskRunsFirst},
                {4, ten, 0}, {5, ten, kTaskRunsFirst}, {6, At("10:00"), 0}};
    for (const Made& m : made)
        InsertByNextRun(Manager().scheduled,
                        MakeTask("db1.vdb", m.id, CORE_TRIGGER_SCHEDULED, 1, m.next, m.flags));
    std::vector<unsigned> order;
    for (SkdrAgentTask* t = Manager().scheduled->FirstTask(); t != nullptr; t = t->NextTask())
        order.push_back(t->note_id);
    EXPECT_EQ(order, (std::vector<unsigned>{6, 2, 5, 1, 4, 3}));
}

// The share is the used time as a whole percentage of the elapsed time multiplied by the running
// Executives, and the limit is reached when the share equals it. 1200 of 2 x 3600 seconds is
// 16.67, cut to 16: below 17, but enough for 16. With one Executive it is 33.
TEST(SkdrSchedule, TheShareOfTheHourLimitsDispatch) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    struct Case {
        uint32_t used_seconds;
        int32_t hour_seconds;
        int32_t running;
        int32_t max_percent;
        bool reached;
    } cases[] = {
        {1200, 3600, 2, 17, false},                             // share 16
        {1200, 3600, 2, 16, true},  {1200, 3600, 1, 33, true},  // 33 with one Executive
        {1200, 3600, 1, 34, false}, {0, 10, 1, 0, true},  // percent 0: as soon as time has passed
        {0, -5, 1, 0, false},                             // no time of the hour yet
    };
    for (const Case& c : cases) {
        ManagerBlock& b = f.block();
        // The block keeps the used time in hundredths of a second.
        b.hourly.used_time = c.used_seconds * 100;
        b.hourly.start = PlusSeconds(Now(), -c.hour_seconds);
        b.running_executives = c.running;
        b.in_force.max_percent = c.max_percent;
        EXPECT_EQ(PercentLimitReached(), c.reached)
            << c.used_seconds << " of " << c.hour_seconds << " max " << c.max_percent;
    }
    f.block().in_process = 1;  // in-process: no limit
    EXPECT_FALSE(PercentLimitReached());
}

TEST(SkdrSchedule, DispatchStopsAtTheEligibleLimitAndWhilePaused) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=v\n");
    // All 105 tasks are due at 10:00, five minutes before the clock, so only the limit can hold
    // any of them back.
    for (unsigned i = 1; i <= 105; ++i)
        InsertByNextRun(Manager().scheduled,
                        MakeTask("db1.vdb", i, CORE_TRIGGER_SCHEDULED, 2, At("10:00")));
    f.block().eligible_limit = 0;  // paused
    DispatchEligibleTasks();
    EXPECT_EQ(Manager().eligible->count(), 0u);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent scheduling is paused").size(), 1u);
    f.block().eligible_limit = kEligibleLimit;
    // Each task that moves to the eligible queue also puts one request into the input queue, so
    // both counts stop at 100 and five tasks stay scheduled.
    DispatchEligibleTasks();
    EXPECT_EQ(Manager().eligible->count(), 100u);
    EXPECT_EQ(Manager().scheduled->count(), 5u);
    EXPECT_EQ(CoreQueueCount(f.block().queues[kQueueInput]), 100u);
    // The request names the task: type 1, path and note id.
    uint8_t record[kRunRequestSize];
    uint16_t length = 0;
    ASSERT_EQ(CoreQueueGet(f.block().queues[kQueueInput], record, sizeof record, 0, 0, &length), 0);
    RunRequest r;
    ASSERT_TRUE(DecodeRunRequest(record, length, &r));
    EXPECT_EQ(r.type, kRequestRun);
    EXPECT_STREQ(r.path, "db1.vdb");
    // Tasks with the same next run are dispatched in the order of insertion, so the first request
    // belongs to the first task made.
    EXPECT_EQ(r.note_id, 1u);
    EXPECT_EQ(r.flags, 0);
}

// A failed put must neither lose the task nor use up a place under the eligible limit. If each
// failure kept a place, dispatching would stop before the 150 passes are over.
TEST(SkdrSchedule, ARequestThatCannotBePutGoesBackToTheSchedule) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    const TIMEDATE due = At("10:00");
    InsertByNextRun(Manager().scheduled, MakeTask("db1.vdb", 1, CORE_TRIGGER_SCHEDULED, 2, due));
    InsertByNextRun(Manager().scheduled, MakeTask("db1.vdb", 2, CORE_TRIGGER_SCHEDULED, 2, due));
    const uint32_t queue = f.block().queues[kQueueInput];
    for (int interval = 0; interval < 150; ++interval) {  // more failures than the limit
        // A handle that names no queue makes the put fail.
        f.block().queues[kQueueInput] = 0x0FFFFFFF;
        DispatchEligibleTasks();
    }
    // Two tasks are due on each pass, but 150 passes log 150 errors and not 300: the first failure
    // ends the pass.
    EXPECT_EQ(LogWith(f.env(), "Skdr: Unexpected error from MQPut").size(), 150u);
    EXPECT_EQ(Manager().eligible->count(), 0u);
    ASSERT_EQ(Manager().scheduled->count(), 2u);
    // The task returns with its old time and ahead of task 2, although an ordinary insertion would
    // place it behind a task of the same time.
    EXPECT_EQ(Ticks(Manager().scheduled->FirstTask()->next_run), Ticks(due));
    EXPECT_EQ(Manager().scheduled->FirstTask()->note_id, 1u);
    f.block().queues[kQueueInput] = queue;
    DispatchEligibleTasks();
    EXPECT_EQ(Manager().eligible->count(), 2u);
}

// Path and note id are copied from the task so that the result can be matched to it. The path has
// to fit the field of the result together with its NUL.
RunResult ResultFor(const SkdrAgentTask* t, uint16_t outcome) {
    RunResult r;
    std::strcpy(r.path, t->path.get());
    r.note_id = t->note_id;
    r.outcome = outcome;
    r.start = Now();
    r.last_run = r.start;
    r.elapsed = 150;
    return r;
}

// A scheduled task survives a run or a denial and returns to the schedule; an error or a failed
// load drops it. New mail tasks go back to their own queue. An unknown outcome, 9 here, drops the
// task, and so does the deleted flag whatever the outcome.
TEST(SkdrSchedule, EachRunOutcomeKeepsOrDropsItsTask) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "Log_Skedrin=2\n");
    struct Case {
        uint16_t outcome;
        uint32_t trigger;
        uint32_t flags;
        int scheduled, new_mail;  // where the task is afterwards
        const char* log;
    } cases[] = {
        {kOutcomeRan, CORE_TRIGGER_SCHEDULED, 0, 1, 0, "ran successfully; elapsed time was '150'"},
        {kOutcomeError, CORE_TRIGGER_SCHEDULED, 0, 0, 0, "Skdr: Error executing agent"},
        {kOutcomeNotLoaded, CORE_TRIGGER_SCHEDULED, 0, 0, 0, "Skdr: Unable to load agent document"},
        {kOutcomeDenied, CORE_TRIGGER_SCHEDULED, 0, 1, 0, "does not have proper execution access"},
        {kOutcomeDenied, CORE_TRIGGER_NEW_MAIL, 0, 0, 1, "does not have proper execution access"},
        {kOutcomeRan, CORE_TRIGGER_NEW_MAIL, 0, 0, 1, "ran successfully"},
        {9, CORE_TRIGGER_SCHEDULED, 0, 0, 0, nullptr},
        {kOutcomeRan, CORE_TRIGGER_SCHEDULED, kTaskDeleted, 0, 0, nullptr},
        {kOutcomeError, CORE_TRIGGER_SCHEDULED, kTaskDeleted, 0, 0, nullptr},
        {kOutcomeNotLoaded, CORE_TRIGGER_SCHEDULED, kTaskDeleted, 0, 0, nullptr},
        {kOutcomeDenied, CORE_TRIGGER_SCHEDULED, kTaskDeleted, 0, 0, nullptr},
        {kOutcomeDenied, CORE_TRIGGER_NEW_MAIL, kTaskDeleted, 0, 0, nullptr},
    };
    unsigned id = 0;
    for (const Case& c : cases) {
        ++id;
        // Both queues are emptied so that the counts below concern this case only.
        Manager().scheduled->Clear();
        Manager().new_mail->ReleaseAll();
        SkdrAgentTask* t =
            MakeTask("db1.vdb", id, c.trigger, c.trigger == 1 ? 1 : 0, At("10:00"), c.flags);
        t->queued = Now();
        // The task is placed where a dispatch would have left it, since the result is applied to
        // an eligible task.
        Manager().eligible->Append(t);
        // Some cases share a text, such as the two denials, so the check is for one more line than
        // before and not for a fixed number.
        const size_t logged = c.log != nullptr ? LogWith(f.env(), c.log).size() : 0;
        ApplyRunResult(ResultFor(t, c.outcome));
        EXPECT_EQ(Manager().eligible->count(), 0u) << id;
        EXPECT_EQ(static_cast<int>(Manager().scheduled->count()), c.scheduled) << id;
        EXPECT_EQ(static_cast<int>(Manager().new_mail->TaskCount()), c.new_mail) << id;
        if (c.log != nullptr) {
            EXPECT_EQ(LogWith(f.env(), c.log).size(), logged + 1) << id;
        }
        if (c.scheduled == 1) {  // at its next slot after the dispatch
            SkdrAgentTask* s = Manager().scheduled->FirstTask();
            // The task was due at 10:00 and the clock shows 10:05, so it must have been given a
            // new time and not its old one.
            EXPECT_LT(Ticks(Now()), Ticks(s->next_run)) << id;
        }
    }
    const RunStatistics& hour = f.block().hourly;
    // The hour also counts tasks marked deleted: two scheduled runs, one of them deleted, four
    // failures and four denials. Outcome 9 adds to none of these. The used time comes from the
    // three successful runs alone, 3 x 150 = 450.
    EXPECT_EQ(hour.scheduled_runs, 2u);
    EXPECT_EQ(hour.triggered_runs, 1u);
    EXPECT_EQ(hour.unsuccessful_runs, 4u);
    EXPECT_EQ(hour.access_denials, 4u);
    EXPECT_EQ(hour.used_time, 450u);
    // The owner's record counts what was not marked deleted.
    SkdrOwnerStats* owner = GetOwnerStats("CN=Ann Lee/O=Acme");
    // Without the deleted tasks, one scheduled and one triggered run remain, which gives 2 x 150 =
    // 300 elapsed. Only one of the two remaining failures is counted as an error.
    EXPECT_EQ(owner->scheduled_runs, 1u);
    EXPECT_EQ(owner->triggered_runs, 1u);
    EXPECT_EQ(owner->errors, 1u);
    EXPECT_EQ(owner->access_denials, 2u);
    EXPECT_EQ(owner->elapsed, 300u);
}

// A result is accepted only at its exact length. The three wrong records hold the same path, so
// their length alone can be the reason to drop them.
TEST(SkdrSchedule, ResultsOfTheWrongLengthAreDropped) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "Log_Skedrin=2\n");
    std::string path(300, 'p');  // longer than the field
    // The path fills the field to its last character, leaving room only for the NUL.
    path.resize(256);
    SkdrAgentTask* t = MakeTask(path, 7, CORE_TRIGGER_SCHEDULED, 1, At("10:00"));
    t->queued = Now();
    Manager().eligible->Append(t);
    const CoreHandle out = f.block().queues[kQueueOutput];
    uint8_t record[kRunResultSize];
    EncodeRunResult(ResultFor(t, kOutcomeRan), record);
    // This overwrites the NUL as well. The path read back must still be cut to 256 characters, or
    // it would not match the task.
    std::memset(record + 4, 'p', 257);  // no NUL in the field: cut at 256
    ASSERT_EQ(CoreQueuePut(out, 0, record, 100, 0), 0);
    ASSERT_EQ(CoreQueuePut(out, 0, record, kRunResultSize - 1, 0), 0);
    uint8_t longer[kRunResultSize + 1] = {};
    std::memcpy(longer, record, kRunResultSize);
    ASSERT_EQ(CoreQueuePut(out, 0, longer, sizeof longer, 0), 0);
    EXPECT_EQ(Manager().eligible->count(), 1u);
    ProcessRunResults();
    EXPECT_EQ(Manager().eligible->count(), 1u);  // none of them counted
    // The same bytes at the right length are matched, which moves the task back to the schedule.
    ASSERT_EQ(CoreQueuePut(out, 0, record, kRunResultSize, 0), 0);
    ProcessRunResults();
    EXPECT_EQ(Manager().eligible->count(), 0u);
    EXPECT_EQ(Manager().scheduled->count(), 1u);
    // An empty queue shows that the dropped records were taken out too and will not be read again.
    EXPECT_EQ(CoreQueueCount(out), 0u);
}

}  // namespace
