// The Executives: the owner's access decision, and real Executive processes taking run
// requests by database, running agents, answering with results and stopping when told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/bytes.h"
#include "common/ids.h"
#include "common/records.h"
#include "common/shared_layout.h"
#include "executive/agent_classes.h"
#include "executive/agent_run.h"
#include "executive/executive.h"
#include "manager/task_queues.h"
#include "manager_fixture.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

// Two ways of testing meet here. The access decision is asked for in the test's own process:
// Executive() is filled with data blocks, SetLists writes the access lists as encoded by TextList,
// and Decide loads an agent and returns CheckAgentAccess's answer. Run requests go to real
// Executive processes: PutRequest queues a record, Signal wakes an Executive, and Results collects
// what comes back on the output queue. Tests that fill Executive() assign a fresh ExecutiveState
// before they end, so that no pointer to a test's blocks stays behind.
constexpr const char kAnn[] = "CN=Ann Lee/O=Acme";

// Encodes a count word, one length word per entry, then the texts without separators. {"Bob"}
// becomes 2 + 2 + 3 = 7 bytes, and an empty list is the count word 0 alone.
std::string TextList(const std::vector<std::string>& entries) {
    std::string v(2, '\0');
    Put16(v.data(), static_cast<uint16_t>(entries.size()));
    for (const std::string& e : entries) {
        char b[2];
        Put16(b, static_cast<uint16_t>(e.size()));
        v.append(b, 2);
    }
    // A second pass, because all the length words must stand before the first text.
    for (const std::string& e : entries)
        v += e;
    return v;
}

// The six lists in the server record's order: CreateAccess, PrivateList, RestrictedList,
// UnrestrictedList, AllowAccess, DenyAccess.
using Lists = std::vector<std::vector<std::string>>;

// Writes every list on each call, an empty one where `l` is shorter, so no case inherits lists
// from the case before it. {{}, {"Bob"}} sets PrivateList and empties the others.
void SetLists(uint8_t* block, const Lists& l) {
    for (int i = 0; i < kAccessListCount; ++i)
        SetAccessListBytes(
            block, static_cast<AccessList>(i),
            TextList(static_cast<size_t>(i) < l.size() ? l[i] : Lists::value_type{}));
}

// `db` must be db1.vdb, since that path is what the access check is given. A failed load is
// reported but does not stop the check, as a function with a result cannot use ASSERT.
int Decide(CoreDb db, unsigned id, int* create) {
    SkdrAgent agent(0);
    EXPECT_EQ(agent.Load(db, id), 0);
    return CheckAgentAccess(&agent, "db1.vdb", create);
}

TEST(SkdrAccess, TheOwnersListsDecideOnAServer) {
    ManagerFixture f("fake:2026-03-02T10:05:00x60");
    Executive().number = 1;
    // These are pointers to the manager's blocks, so what SetLists later writes there is seen by
    // the access check without setting them again.
    Executive().info = Manager().info;
    Executive().lists = Manager().lists;
    const unsigned shared = Agent("db1.vdb", "Shared");
    const unsigned script = Agent("db1.vdb", "Script", {"--script"});
    const unsigned mine = Agent("db1.vdb", "Mine", {"--private"});
    const unsigned my_script = Agent("db1.vdb", "MyScript", {"--private", "--script"});
    std::vector<std::string> sixty;
    for (int i = 0; i < 59; ++i)
        sixty.push_back("Someone Else " + std::to_string(i) + "/Acme");
    // The owner comes last, after 59 names that take 1170 bytes, so a check that read just the
    // first 256 bytes would miss her and allow the agent.
    sixty.push_back("Ann Lee/Acme");
    struct Case {
        const char* what;
        unsigned agent;
        Lists lists;
        int decision;
        int create;
    } cases[] = {
        {"shared, no lists", shared, {}, kAccessAllowed, 0},
        {"script without script lists", script, {}, kAccessDenied, 1},
        {"script, restricted", script, {{}, {}, {"Ann Lee"}}, kAccessRestricted, 1},
        {"script, both lists", script, {{}, {}, {kAnn}, {"ann lee/acme"}}, kAccessUnrestricted, 1},
        {"script, another unrestricted", script, {{}, {}, {}, {"Bob"}}, kAccessDenied, 1},
        {"script, may not create", script, {{"Bob"}, {}, {kAnn}}, kAccessRestricted, 0},
        {"script, everyone may create", script, {{"*"}, {}, {kAnn}}, kAccessRestricted, 1},
        {"private, denied", mine, {{}, {}, {}, {}, {}, {kAnn}}, kAccessDenied, 0},
        {"private, another's list", mine, {{}, {"Bob"}}, kAccessDenied, 0},
        {"private, own list", mine, {{}, {"Bob", "Ann Lee"}}, kAccessAllowed, 0},
        {"private, allow others", mine, {{}, {}, {}, {}, {"Bob"}}, kAccessDenied, 0},
        {"private, allowed", mine, {{}, {}, {}, {}, {"*/Acme"}}, kAccessAllowed, 0},
        {"private script", my_script, {{}, {kAnn}, {}, {kAnn}}, kAccessUnrestricted, 1},
        // Past the 256 bytes of the old text: the whole list holds the owner.
        {"shared, sixty denied", shared, {{}, {}, {}, {}, {}, sixty}, kAccessDenied, 0},
        {"shared script, denied", script, {{}, {}, {kAnn}, {}, {}, {kAnn}}, kAccessDenied, 0},
    };
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("db1.vdb", &db), 0);
    for (const Case& c : cases) {
        SetLists(Manager().lists, c.lists);
        // -1 is no expected value, so a decision that leaves `create` unwritten fails the
        // comparison.
        int create = -1;
        EXPECT_EQ(Decide(db, c.agent, &create), c.decision) << c.what;
        EXPECT_EQ(create, c.create) << c.what;
    }
    CoreDbClose(db);
    Executive() = ExecutiveState{};
}

TEST(SkdrAccess, AWorkstationRunsItsOwnersAgentsAndThoseForEveryone) {
    CoreEnv env("", "");  // no server name: a workstation
    ASSERT_EQ(CorePlatformValue(0, 0x901), 0u);
    const unsigned ann = Agent("db1.vdb", "Ann's");
    const unsigned bob = Agent("db1.vdb", "Bob's", {"--owner", "CN=Bob Brown/O=Acme"});
    const unsigned all = Agent("db1.vdb", "All", {"--owner", "CN=Bob Brown/O=Acme", "--everyone"});
    std::vector<uint8_t> info(info::kSize);
    // On a workstation the name in the info block is a person's, and the agent's owner is measured
    // against it: Ann's agent runs, Bob's does not unless it is for everyone.
    SetInfoServerName(info.data(), "Ann Lee/Acme");
    Executive().number = 1;
    Executive().info = info.data();
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("db1.vdb", &db), 0);
    int create = -1;
    EXPECT_EQ(Decide(db, ann, &create), kAccessAllowed);
    EXPECT_EQ(create, 1);
    EXPECT_EQ(Decide(db, bob, &create), kAccessDenied);
    EXPECT_EQ(create, 0);
    EXPECT_EQ(Decide(db, all, &create), kAccessAllowed);
    CoreDbClose(db);
    // Must come before `info` goes out of scope, because Executive().info points into that vector.
    Executive() = ExecutiveState{};
}

// Waits for results on the output queue (real seconds at most).
std::vector<RunResult> Results(CoreHandle queue, size_t count, int seconds) {
    std::vector<RunResult> results;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Ends as soon as `count` results are there, or with fewer at the deadline, so callers check
    // the size before they index.
    while (results.size() < count && std::chrono::steady_clock::now() < end) {
        uint8_t record[kRunResultSize];
        uint16_t length = 0;
        if (CoreQueueGet(queue, record, sizeof record, 0, 0, &length) == 0) {
            RunResult r;
            // A record that does not decode fails the test but is still counted, which keeps the
            // loop from waiting out its time.
            EXPECT_TRUE(DecodeRunResult(record, length, &r));
            results.push_back(r);
        } else {
            // Any status other than 0 is taken as "nothing yet", and the queue is asked again
            // after 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return results;
}

// Runs go under kClassRun and stops under kClassControl. The ASSERT leaves this helper alone, so
// after a failed put the calling test goes on.
void PutRequest(CoreHandle queue, uint16_t put_class, const RunRequest& r) {
    uint8_t record[kRunRequestSize];
    EncodeRunRequest(r, record);
    ASSERT_EQ(CoreQueuePut(queue, put_class, record, kRunRequestSize, 0), 0);
}

// The path is passed on as given, without a check, which lets a test send one outside the data
// directory to an Executive.
RunRequest RunOf(const char* path, unsigned note_id) {
    RunRequest r;
    r.type = kRequestRun;
    std::strcpy(r.path, path);
    r.note_id = note_id;
    return r;
}

// Call it after the request is queued, so that the Executive which wakes finds it.
void Signal(int n) {
    CoreEventSignal(EventOf(Manager().events, n));
}

TEST(SkdrExecutives, RequestsGoByDatabaseAndStopsToTheirExecutive) {
    ManagerFixture f("fake:2026-03-02T10:05:00x60", "Log_Skedrin=1\n",
                     {"RestrictedList=Ann Lee/Acme"});
    // The test does the manager's part here: the events are created and marked as created in the
    // shared block before the Executives start.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(CoreEventCreate(13068, EventOf(Manager().events, n), 0), 0);
        SetEventCreated(Manager().events, n, true);
    }
    const unsigned first = Agent("db1.vdb", "First", {"--action", "print one"});
    const unsigned second = Agent("db1.vdb", "Second", {"--action", "touch"});
    // The same action as the agent "Second", but as a script whose owner is in RestrictedList; the
    // two differ in whether they may create.
    const unsigned script = Agent("db1.vdb", "Script", {"--script", "--action", "touch"});
    const unsigned foreground = Agent("db1.vdb", "Foreground", {"--flags", "Q"});
    // The id is read from the sixth character of the tool's answer. The note exists but is a
    // document, which tests a case other than that of an unknown id.
    const unsigned document = std::stoul(Vldb({"note", "db1.vdb", "Form=Memo"}).substr(5));
    const CoreHandle in = f.block().queues[kQueueInput];
    const CoreHandle out = f.block().queues[kQueueOutput];
    // Both requests of one database are queued before either Executive looks.
    PutRequest(in, kClassRun, RunOf("db1.vdb", first));
    PutRequest(in, kClassRun, RunOf("db1.vdb", second));
    ASSERT_EQ(CoreQueuePut(in, kClassRun, "short", 5, 0), 0);  // no request: removed
    Program one({"-e", "1"});
    Program two({"-e", "2"});
    std::vector<RunResult> results = Results(out, 2, 30);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].note_id, first);
    EXPECT_EQ(results[1].note_id, second);
    // The outcome says that the agent was run and the status how its action ended, so a failed
    // touch still counts as kOutcomeRan.
    for (const RunResult& r : results)
        EXPECT_EQ(r.outcome, kOutcomeRan);
    EXPECT_EQ(results[0].status, 0);
    // A shared agent that is no script may not create: its touch fails.
    EXPECT_EQ(results[1].status, CORE_ERR_CANNOT_CREATE);
    const auto starts = LogWith(f.env(), "Skdr: Start executing agent '");
    ASSERT_EQ(starts.size(), 2u);
    // The last four characters of a start line tell which Executive wrote it.
    EXPECT_EQ(starts[0].substr(starts[0].size() - 4), starts[1].substr(starts[1].size() - 4))
        << "one Executive ran both";
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent ('First' in 'db1.vdb') printing: one").size(), 1u);
    // The message that is no request goes when an Executive next looks, which may come after
    // both results.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The malformed message gives no result that could be waited for, so the queue's count is
    // watched instead.
    while (CoreQueueCount(in) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(CoreQueueCount(in), 0u);
    // Runs that cannot be: outside the data directory, no background agent, no agent at all,
    // and a script agent its owner may run restricted (and create with).
    PutRequest(in, kClassRun, RunOf("../outside.vdb", first));
    PutRequest(in, kClassRun, RunOf("/etc/passwd", first));
    PutRequest(in, kClassRun, RunOf("db1.vdb", foreground));
    PutRequest(in, kClassRun, RunOf("db1.vdb", document));
    PutRequest(in, kClassRun, RunOf("db1.vdb", script));
    PutRequest(in, kClassRun, RunOf("db1.vdb", 9999));
    Signal(1);
    Signal(2);
    results = Results(out, 6, 30);
    ASSERT_EQ(results.size(), 6u);
    // Two Executives may answer in any order, so results are looked up. Both path and id are
    // needed, as `first` is requested under two paths.
    auto of = [&](const char* path, unsigned id) {
        for (const RunResult& r : results)
            if (std::strcmp(r.path, path) == 0 && r.note_id == id) return r;
        ADD_FAILURE() << path << " " << id;
        return RunResult{};
    };
    EXPECT_EQ(of("../outside.vdb", first).outcome, kOutcomeNotLoaded);
    EXPECT_EQ(of("../outside.vdb", first).status, CORE_ERR_NO_SUCH_DB);
    EXPECT_EQ(of("/etc/passwd", first).status, CORE_ERR_NO_SUCH_DB);
    EXPECT_EQ(of("db1.vdb", foreground).outcome, kOutcomeNotLoaded);
    // The two refusals have their own statuses: 582 for the agent with flag Q, 965 for a note that
    // is no agent.
    EXPECT_EQ(of("db1.vdb", foreground).status, 582);
    EXPECT_EQ(of("db1.vdb", document).status, 965);
    EXPECT_EQ(of("db1.vdb", script).outcome, kOutcomeRan);
    // The touch that failed for the shared agent succeeds here, since the script agent may create.
    EXPECT_EQ(of("db1.vdb", script).status, 0);
    EXPECT_EQ(of("db1.vdb", 9999).outcome, kOutcomeNotLoaded);
    // A stop for Executive 2 is Executive 2's alone.
    RunRequest stop;
    stop.type = kRequestStop;
    stop.executive = 2;
    PutRequest(in, kClassControl, stop);
    // Both are woken, so Executive 1 also gets to see the queue and has to leave the other's stop
    // alone.
    Signal(1);
    Signal(2);
    EXPECT_EQ(two.Wait(30).status, 0);
    EXPECT_TRUE(one.Running());
    EXPECT_EQ(LogWith(f.env(), "Skdr: Executive '2' shutting down").size(), 1u);
    EXPECT_TRUE(LogWith(f.env(), "Skdr: Executive '1' shutting down").empty());
    // The slots' counts: runs and used time of each Executive.
    uint32_t runs = 0;
    // Which Executive took which run is not fixed, so the counts are summed. Runs of Executive 2
    // must still count although it has ended and its slot is free.
    for (int n = 1; n <= 2; ++n)
        runs += SlotRuns(Manager().info, n);
    EXPECT_EQ(runs, 3u);  // the runs that ran: first, second and script
    EXPECT_EQ(SlotState(Manager().info, 2), kSlotFree);
    EXPECT_EQ(SlotState(Manager().info, 1), kSlotRunning);
    stop.executive = 1;
    PutRequest(in, kClassControl, stop);
    Signal(1);
    EXPECT_EQ(one.Wait(30).status, 0);
    // Neither left a claim behind.
    EXPECT_EQ(ClaimSlot(Manager().claims, 1)[0], '\0');
    EXPECT_EQ(ClaimSlot(Manager().claims, 2)[0], '\0');
}

}  // namespace
