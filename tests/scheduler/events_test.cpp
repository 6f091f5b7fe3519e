// Agent documents and the event queues: changed agents replace their tasks, new-mail and
// document-update events release the tasks that wait for them, and messages that name
// nothing of the data directory, or are not whole, are set aside.
#include <gtest/gtest.h>

#include <cstring>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/program.h"
#include "common/records.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/task_queues.h"
#include "manager_fixture.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

void Post(uint32_t queue_slot, const std::string& bytes) {
    ASSERT_EQ(CoreQueuePut(Manager().block->queues[queue_slot], 0, bytes.data(),
                           static_cast<uint16_t>(bytes.size()), 0),
              0);
}

std::string AgentDoc(uint16_t kind, unsigned note_id, const TIMEDATE& since,
                     const std::string& path) {
    AgentDocMessage m;
    m.kind = kind;
    m.note_id = note_id;
    m.since = since;
    CopyField(m.path, path.c_str(), sizeof m.path);
    uint8_t bytes[kAgentDocSize];
    EncodeAgentDocMessage(m, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// The new-mail queue as the mail router makes it.
CoreHandle RouterQueue() {
    EXPECT_EQ(CoreQueueCreate(kNewMailEventQueue, 0, 0), 0);
    CoreHandle q = 0;
    EXPECT_EQ(CoreQueueOpen(kNewMailEventQueue, 0, &q), 0);
    return q;
}

void PostPath(CoreHandle queue, const std::string& path) {
    ASSERT_EQ(CoreQueuePut(queue, 0, path.data(), static_cast<uint16_t>(path.size()), 0), 0);
}

// A task that waits in the event queue for its database's next event.
SkdrAgentTask* Waiting(SkdrEventQueue* queue, const std::string& path, unsigned note_id,
                       const TIMEDATE& last_run) {
    const uint32_t trigger =
        queue->kind() == SkdrEventQueue::kNewMail ? CORE_TRIGGER_NEW_MAIL : CORE_TRIGGER_DOC_UPDATE;
    SkdrAgentTask* t = MakeTask(path, note_id, trigger, 0, Earliest());
    t->last_start = t->last_run = last_run;
    EXPECT_EQ(queue->AddTask(t), 0);
    EXPECT_EQ(t->list(), &queue->Find(path.c_str())->tasks);
    return t;
}

TEST(SkdrEvents, TwoSinceMessagesForOneDatabaseAreHandledOnceWithTheEarlierTime) {
    ManagerFixture f("fake:2026-03-02T09:30:00x1", "DEBUG_SKDR=e\n");
    const unsigned id = Agent("db1.vdb", "Changed");  // modified at 09:30
    // The core's own message for the new agent is not the subject here.
    DrainAgentDocQueue();
    Post(kQueueAgentDoc, AgentDoc(kAgentDocSince, 0, At("10:00"), "db1.vdb"));
    Post(kQueueAgentDoc, AgentDoc(kAgentDocSince, 0, At("09:00"), "db1.vdb"));
    Post(kQueueAgentDoc, AgentDoc(kAgentDocSince, 0, At("08:00"), "db2.vdb"));  // another db
    // The first message alone (10:00) would load nothing: it takes 09:00 from the second.
    uint8_t first[kAgentDocSize];
    uint16_t length = 0;
    ASSERT_EQ(
        CoreQueueGet(Manager().block->queues[kQueueAgentDoc], first, sizeof first, 0, 0, &length),
        0);
    HandleAgentDocRecord(first, length);
    ASSERT_EQ(Manager().scheduled->count(), 1u);
    EXPECT_EQ(Manager().scheduled->FirstTask()->note_id, id);
    EXPECT_EQ(CoreQueueCount(Manager().block->queues[kQueueAgentDoc]), 1u);  // db2's stays
    ProcessAgentDocQueue();
    EXPECT_EQ(LogWith(f.env(),
                      "Skdr: Agent loaded as a result of agent document update in "
                      "'db1.vdb'")
                  .size(),
              1u);
    EXPECT_EQ(LogWith(f.env(), "Error opening database 'db2.vdb' after receiving").size(), 1u);
    EXPECT_EQ(Manager().scheduled->count(), 1u);
}

TEST(SkdrEvents, AChangedAgentReplacesItsTaskWhereverItIs) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=v\n");
    const unsigned id = Agent("db1.vdb", "Moving", {"--action", "print old"});
    DrainAgentDocQueue();
    struct Case {
        const char* where;
        const char* logged;
    } cases[] = {{"scheduled", "    Skdr: Agent record found in Scheduled Task queue"},
                 {"new mail", "    Skdr: Agent record found in New Mail Event queue"},
                 {"update", "    Skdr: Agent record found in Doc Update Event queue"},
                 {"eligible",
                  "    Skdr: Agent record found in Eligible Task queue, marked for "
                  "deletion"}};
    for (const Case& c : cases) {
        ManagerState& m = Manager();
        m.scheduled->Clear();
        m.eligible->Clear();
        m.new_mail->ReleaseAll();
        m.doc_update->ReleaseAll();
        SkdrAgentTask* old = nullptr;
        if (std::strcmp(c.where, "scheduled") == 0) {
            old = MakeTask("db1.vdb", id, CORE_TRIGGER_SCHEDULED, 1, At("10:10"));
            m.scheduled->Append(old);
        } else if (std::strcmp(c.where, "eligible") == 0) {
            old = MakeTask("db1.vdb", id, CORE_TRIGGER_SCHEDULED, 1, At("10:00"));
            m.eligible->Append(old);
        } else {
            Waiting(std::strcmp(c.where, "new mail") == 0 ? m.new_mail : m.doc_update, "db1.vdb",
                    id, At("10:00"));
        }
        // The change the core reports when the agent's note is written.
        Agent("db1.vdb", "Moving", {"--id", std::to_string(id), "--action", "print new"});
        ProcessAgentDocQueue();
        EXPECT_EQ(LogWith(f.env(), c.logged).size(), 1u) << c.where;
        // The new task is loaded at once; a running one stays until its result, marked.
        ASSERT_EQ(m.scheduled->count(), 1u) << c.where;
        EXPECT_NE(m.scheduled->FirstTask(), old);
        EXPECT_EQ(m.new_mail->TaskCount() + m.doc_update->TaskCount(), 0u);
        if (old != nullptr && std::strcmp(c.where, "eligible") == 0) {
            ASSERT_EQ(m.eligible->count(), 1u);
            EXPECT_NE(old->flags & kTaskDeleted, 0u);
            // Its result drops it whatever the outcome.
            RunResult r;
            CopyField(r.path, "db1.vdb", sizeof r.path);
            r.note_id = id;
            r.outcome = kOutcomeRan;
            r.start = r.last_run = Now();
            ApplyRunResult(r);
            EXPECT_EQ(m.eligible->count(), 0u);
            EXPECT_EQ(m.scheduled->count(), 1u);
        }
    }
}

TEST(SkdrEvents, EventsReleaseTheTasksThatWait) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=e\n");
    ManagerState& m = Manager();
    const CoreHandle router = RouterQueue();
    SkdrAgentTask* mail = Waiting(m.new_mail, "db1.vdb", 1, At("10:00"));
    SkdrAgentTask* other = Waiting(m.new_mail, "db2.vdb", 2, At("10:00"));
    SkdrAgentTask* update = Waiting(m.doc_update, "db1.vdb", 3, At("10:00"));
    // Not in the data directory, not a whole path, or no entry: nothing happens.
    for (const std::string& p : {std::string("../db2.vdb"), std::string("/etc/db2.vdb"),
                                 std::string("db9.vdb"), std::string(300, 'd'), std::string()})
        PostPath(router, p);
    ProcessEventQueues();
    EXPECT_EQ(m.new_mail->TaskCount(), 2u);
    EXPECT_EQ(m.scheduled->count(), 0u);
    // One new-mail event, and five updates of one database in one interval.
    PostPath(router, "db1.vdb");
    for (int i = 0; i < 5; ++i)
        Post(kQueueDocUpdate, std::string("db1.vdb") + '\0');
    Post(kQueueDocUpdate, f.env().data() + "/db2.vdb");  // inside: made relative; no waiter
    ProcessEventQueues();
    EXPECT_EQ(LogWith(f.env(), "Skdr: Received new mail event from Router for 'db1.vdb'").size(),
              1u);
    EXPECT_EQ(CoreQueueCount(m.block->queues[kQueueDocUpdate]), 0u);
    ASSERT_EQ(m.scheduled->count(), 2u);
    EXPECT_EQ(mail->list(), m.scheduled);
    EXPECT_EQ(update->list(), m.scheduled);
    EXPECT_EQ(other->list(), &m.new_mail->Find("db2.vdb")->tasks);
    // Released by an event: the new-mail run is marked triggered, due after the delay.
    EXPECT_NE(mail->flags & kTaskNewMailPending, 0u);
    EXPECT_EQ(update->flags & kTaskNewMailPending, 0u);
    const TIMEDATE after_delay = At("10:06"), after_interval = At("10:30");
    EXPECT_LE(std::abs(CoreTimeDiffSeconds(&mail->next_run, &after_delay)), 1);
    EXPECT_LE(std::abs(CoreTimeDiffSeconds(&update->next_run, &after_interval)), 1);
    EXPECT_FALSE(IsEarliest(m.doc_update->Find("db1.vdb")->last_event));
    EXPECT_EQ(m.doc_update->Find("db2.vdb"), nullptr);  // an event makes no entry
    CoreQueueClose(router, 1);
}

TEST(SkdrEvents, AnEventsDelayCountsFromTheBoundaryOfTheIntervalThatTookIt) {
    // The interval step of 10:05 runs at 10:05:40 on a busy machine: the agent is due at 10:06,
    // the next boundary, and not an interval later.
    ManagerFixture f("fake:2026-03-02T10:05:40x1");
    ManagerState& m = Manager();
    m.interval.started = true;
    m.interval.fired = At("10:05");
    SkdrAgentTask* t = Waiting(m.new_mail, "db1.vdb", 1, At("09:00"));
    m.new_mail->OnEvent("db1.vdb");
    const TIMEDATE boundary = At("10:06");
    EXPECT_EQ(CoreTimeDiffSeconds(&t->next_run, &boundary), 0);
    // A boundary further back than an interval is not the one that took the event.
    m.interval.fired = At("10:03");
    ASSERT_EQ(ComputeNextRunTime(t, 1), 0);
    const TIMEDATE later = PlusMinutes(Now(), 1);
    EXPECT_LE(std::abs(CoreTimeDiffSeconds(&t->next_run, &later)), 1);
    // Nor for a task no event released (a load, an hour's wait).
    m.interval.fired = At("10:05");
    ASSERT_EQ(ComputeNextRunTime(t, 0), 0);
    EXPECT_LE(std::abs(CoreTimeDiffSeconds(&t->next_run, &later)), 1);
}

TEST(SkdrEvents, ATaskWhoseEventCameWhileItRanIsScheduledAtOnce) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    ManagerState& m = Manager();
    Waiting(m.new_mail, "db1.vdb", 1, At("09:00"));
    SkdrAgentTask* running = MakeTask("db1.vdb", 2, CORE_TRIGGER_NEW_MAIL, 0, At("10:00"));
    m.eligible->Append(running);
    m.new_mail->OnEvent("db1.vdb");  // at 10:05, while agent 2 runs since 10:04
    RunResult r;
    CopyField(r.path, "db1.vdb", sizeof r.path);
    r.note_id = 2;
    r.outcome = kOutcomeRan;
    r.start = At("10:04");
    r.last_run = At("10:04");
    ApplyRunResult(r);
    EXPECT_EQ(running->list(), m.scheduled);
    EXPECT_EQ(m.scheduled->count(), 2u);
    // One that started after the event waits for the next.
    SkdrAgentTask* later = MakeTask("db1.vdb", 3, CORE_TRIGGER_NEW_MAIL, 0, At("10:00"));
    m.eligible->Append(later);
    r.note_id = 3;
    r.start = r.last_run = PlusMinutes(Now(), 1);
    ApplyRunResult(r);
    EXPECT_EQ(later->list(), &m.new_mail->Find("db1.vdb")->tasks);
}

TEST(SkdrEvents, NewMailTasksWaitingAnHourGoBackToTheSchedule) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    ManagerState& m = Manager();
    SkdrAgentTask* old = Waiting(m.new_mail, "db1.vdb", 1, At("09:04"));
    SkdrAgentTask* exact = Waiting(m.new_mail, "db1.vdb", 2, At("09:05"));
    SkdrAgentTask* recent = Waiting(m.new_mail, "db1.vdb", 3, At("09:55"));
    SkdrAgentTask* update = Waiting(m.doc_update, "db1.vdb", 4, At("08:00"));
    MoveOldNewMailTasks(60);
    EXPECT_EQ(old->list(), m.scheduled);
    EXPECT_EQ(exact->list(), m.scheduled);
    EXPECT_EQ(recent->list(), &m.new_mail->Find("db1.vdb")->tasks);
    EXPECT_EQ(update->list(), &m.doc_update->Find("db1.vdb")->tasks);
    EXPECT_EQ(old->flags & kTaskNewMailPending, 0u);  // not released by an event
}

TEST(SkdrEvents, MessagesThatAreNotWholeOrNameNothingHereAreSetAside) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=ev\n");
    const unsigned id = Agent("db1.vdb", "Kept");
    DrainAgentDocQueue();
    std::string short_record = AgentDoc(kAgentDocOneNote, id, Earliest(), "db1.vdb");
    short_record.pop_back();
    Post(kQueueAgentDoc, short_record);
    Post(kQueueAgentDoc, AgentDoc(kAgentDocOneNote, id, Earliest(), "db1.vdb") + "x");
    Post(kQueueAgentDoc, AgentDoc(7, id, Earliest(), "db1.vdb"));
    Post(kQueueAgentDoc, AgentDoc(kAgentDocOneNote, id, Earliest(), "../db1.vdb"));
    Post(kQueueAgentDoc, AgentDoc(kAgentDocOneNote, id, Earliest(), "/tmp/db1.vdb"));
    Post(kQueueAgentDoc, AgentDoc(kAgentDocOneNote, 9999, Earliest(), "db1.vdb"));
    ProcessAgentDocQueue();
    EXPECT_EQ(Manager().scheduled->count(), 0u);
    EXPECT_EQ(LogWith(f.env(), "is ignored because it is outside of Vorlin data directory").size(),
              2u);
    EXPECT_EQ(LogWith(f.env(), "Note ID '9999', after receiving agent document update").size(), 1u);
    // A whole message inside the data directory loads the agent.
    Post(kQueueAgentDoc, AgentDoc(kAgentDocOneNote, id, Earliest(), f.env().data() + "/db1.vdb"));
    ProcessAgentDocQueue();
    ASSERT_EQ(Manager().scheduled->count(), 1u);
    EXPECT_STREQ(Manager().scheduled->FirstTask()->path.get(), "db1.vdb");
}

TEST(SkdrEvents, WithOneDatabaseOthersAreIgnored) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "DEBUG_SKDR=e\n");
    skdr::Program().single_db = true;
    CoreStrCopy(skdr::Program().single_db_path, "db1.vdb");
    Agent("db2.vdb", "Elsewhere");
    ProcessAgentDocQueue();
    EXPECT_EQ(Manager().scheduled->count(), 0u);
    EXPECT_EQ(LogWith(f.env(),
                      "Skdr: Received notification of an agent document update in "
                      "'db2.vdb'; only using agents from 'db1.vdb'")
                  .size(),
              1u);
}

}  // namespace
