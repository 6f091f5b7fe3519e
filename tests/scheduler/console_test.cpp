// The console commands through "MQ$SKDR", the schedule listing, the hourly and daily
// statistics and the billing record.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/records.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/event_queues.h"
#include "manager/statistics.h"
#include "manager/task_queues.h"
#include "manager_fixture.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

// Only queues the line; nothing is carried out until ProcessConsoleCommands runs, so a test can
// queue several commands and process them in one call. A failed ASSERT here returns from this
// helper, not from the test that called it.
void Command(const std::string& line) {
    ASSERT_EQ(CoreQueuePut(Manager().block->queues[kQueueConsole], 0, line.data(),
                           static_cast<uint16_t>(line.size()), 0),
              0);
}

// The log lines written after the first skip lines.
std::vector<std::string> NewLines(const CoreEnv& env, size_t skip) {
    std::vector<std::string> all = env.LogLines();
    // The clamp keeps the start iterator inside the vector when skip exceeds the number of lines;
    // the result is then empty.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(skip, all.size())),
                                    all.end());
}

// Matches anywhere in a line, so the date and time in front of each log message need not be known.
bool Holds(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// A file that can't be opened reads as an empty string, so a missing status, statistics or billing
// file shows up as a failed expectation in the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(SkdrConsole, CommandLinesAndWhatTheyLog) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    // The é takes bytes 255 and 256, so a cut after 256 bytes would split it. The expected text
    // ends after the 255 letters, with no half character.
    const std::string long_line = std::string(255, 'a') + "\xC3\xA9" + "tail";  // é at 255
    // The cases share one fixture and their order matters, because the debug setting carries over
    // from one to the next: 'debug xyz' still shows the empty setting, and 'debug rS' replaces
    // what 'debug *' set instead of adding to it.
    struct Case {
        std::string line;
        std::string logged;  // empty: nothing at all
    } cases[] = {
        {"stat", "Skdr: Status report at '"},
        {"STATUS", "Skdr: Status report at '"},
        {"status now", "Skdr: Console command 'status now' is unknown"},
        {"sch", ""},  // the schedule, which has no task
        {"frobnicate 1", "Skdr: Console command 'frobnicate 1' is unknown"},
        {"debug", "Skdr: Current debug control setting is ''"},
        {"debug xyz", "Skdr: Current debug control setting is ''"},
        {"debug *", "Skdr: Current debug control setting is 'mecvrspl'"},
        {"debug rS", "Skdr: Current debug control setting is 'rs'"},
        {"", ""},
        {"   ", ""},
        {long_line, "Skdr: Console command '" + std::string(255, 'a') + "' is unknown"},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, so a message left by an earlier command can't satisfy this
        // one.
        const size_t before = f.env().LogLines().size();
        Command(c.line);
        ASSERT_EQ(ProcessConsoleCommands(), 0);
        const std::vector<std::string> lines = NewLines(f.env(), before);
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty()) << "'" << c.line << "' logged " << lines.size();
        } else {
            EXPECT_TRUE(Holds(lines, c.logged)) << "'" << c.line << "'";
        }
    }
    // The setting left by 'debug rS'; the blank lines and the unknown long command after it must
    // not have changed it.
    EXPECT_EQ(Debug().bits & kDebugLetters, kDebugRuns | kDebugSchedule);
}

TEST(SkdrConsole, TheStatusReportCountsTheQueues) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    Manager().scheduled->Append(MakeTask("db1.vdb", 1, CORE_TRIGGER_SCHEDULED, 1, At("10:10")));
    Manager().scheduled->Append(MakeTask("db1.vdb", 2, CORE_TRIGGER_SCHEDULED, 1, At("10:20")));
    // The new mail queue is reported by two counts, databases and agents. One task in one database
    // makes both 1, while the two tasks above make the scheduled count 2.
    SkdrAgentTask* waiting = MakeTask("db2.vdb", 3, CORE_TRIGGER_NEW_MAIL, 0, Earliest());
    waiting->last_start = At("10:00");
    ASSERT_EQ(Manager().new_mail->AddTask(waiting), 0);
    Command("pause");
    Command("status");
    // One call handles both queued commands in order, so the report already shows the pause.
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    for (const char* text : {"    Skedrin has been running since '",
                             "    The scheduling of agents is currently paused",
                             "    There are currently '2' agents in the Scheduled Task Queue",
                             "    There are currently '0' agents in the Eligible Queue",
                             "    There are currently '1' databases containing agents triggered "
                             "by new mail",
                             "    There are currently '1' agents in the New Mail Event Queue",
                             "Skdr: Current control parameters in effect:"})
        EXPECT_EQ(LogWith(f.env(), text).size(), 1u) << text;
}

TEST(SkdrConsole, PauseTwiceThenResume) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    Command("pause");
    Command("PAU");
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    // Pausing shows as an eligible limit of 0, and resuming puts kEligibleLimit back. The second,
    // abbreviated pause is harmless but logs its message again, hence two lines.
    EXPECT_EQ(f.block().eligible_limit, 0);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent scheduling is paused").size(), 2u);
    EXPECT_NE(ReadFile(f.env().File("status.txt")).find("Paused"), std::string::npos);
    Command("resume");
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    EXPECT_EQ(f.block().eligible_limit, kEligibleLimit);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent scheduling is resumed").size(), 1u);
    EXPECT_NE(ReadFile(f.env().File("status.txt")).find("Idle"), std::string::npos);
    // A quit request ends the loop before any line.
    ASSERT_EQ(CoreQueueSetQuit(Manager().block->queues[kQueueConsole]), 0);
    // A return of 1 tells the caller to stop; 0 means the queue was worked through.
    EXPECT_EQ(ProcessConsoleCommands(), 1);
}

TEST(SkdrConsole, DebugLettersGoToEveryRunningExecutive) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "Log_Skedrin=2\n");
    f.block().running_executives = 3;
    {
        // The lock covers just the slot changes and is released at the end of this block, before
        // the command is processed.
        SharedLock lock(InfoLock(Manager().info), true);
        SetSlotState(Manager().info, 1, kSlotRunning);
        SetSlotState(Manager().info, 3, kSlotStarting);  // slot 2 is free
    }
    Command("debug rs");
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    std::vector<RunRequest> sent;
    uint8_t record[kRunRequestSize];
    uint16_t length = 0, put_class = 0;
    // Takes requests until the queue has none left, which also leaves it empty for the in-process
    // check below.
    while (CoreQueueGet(Manager().block->queues[kQueueInput], record, sizeof record, 0, 0,
                        &length) == 0) {
        RunRequest r;
        ASSERT_TRUE(DecodeRunRequest(record, length, &r));
        sent.push_back(r);
    }
    (void)put_class;
    // Of three slots, the running one and the starting one get a request, in slot order; the free
    // slot 2 is skipped.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].executive, 1u);
    EXPECT_EQ(sent[1].executive, 3u);
    for (const RunRequest& r : sent) {
        EXPECT_EQ(r.type, kRequestDebug);
        EXPECT_EQ(r.debug_bits, kDebugRuns | kDebugSchedule);
        // The request carries the log level as well as the debug bits; 2 is the Log_Skedrin value
        // given to the fixture.
        EXPECT_EQ(r.log_level, 2u);
    }
    // In-process there is nobody to tell.
    f.block().in_process = 1;
    Command("debug e");
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    // The loop above drained this queue, so a count of 0 means the command posted nothing,
    // although the setting itself still changed.
    EXPECT_EQ(CoreQueueCount(Manager().block->queues[kQueueInput]), 0u);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Current debug control setting is 'e'").size(), 1u);
}

TEST(SkdrConsole, TheScheduleListsEveryQueue) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    Manager().eligible->Append(MakeTask("db1.vdb", 1, CORE_TRIGGER_SCHEDULED, 1, At("10:00")));
    Manager().scheduled->Append(MakeTask("db1.vdb", 2, CORE_TRIGGER_DOC_UPDATE, 0, At("10:10")));
    SkdrAgentTask* waiting = MakeTask("db2.vdb", 3, CORE_TRIGGER_NEW_MAIL, 0, At("10:30"));
    waiting->last_start = At("10:00");
    ASSERT_EQ(Manager().new_mail->AddTask(waiting), 0);
    const size_t before = f.env().LogLines().size();
    Command("schedule");
    ASSERT_EQ(ProcessConsoleCommands(), 0);
    const std::vector<std::string> lines = NewLines(f.env(), before);
    // One line for each of the three tasks, in the order eligible, scheduled, new mail.
    ASSERT_EQ(lines.size(), 3u);
    // "%c %c %-18Z %-35s %-20p" after the log's date and time.
    const std::string agent1 = lines[0].substr(20);
    // Columns after the 20-character log prefix: the queue and trigger letters fill 0 to 3, the
    // date and time with its space 4 to 23, the name 24 to 59, and the path starts at 60.
    EXPECT_EQ(agent1.substr(0, 4), "E S ");
    EXPECT_EQ(agent1.substr(4, 20), "2026-03-02 10:00:00 ");
    // The name is padded to 35 characters and followed by one space: 6 for 'agent1' plus 30 spaces
    // makes 36.
    EXPECT_EQ(agent1.substr(24, 36), std::string("agent1") + std::string(30, ' '));
    EXPECT_EQ(agent1.substr(60, 7), "db1.vdb");
    // A waiting task shows no next run: its field is blank.
    EXPECT_EQ(lines[2].substr(24, 19), std::string(19, ' '));
    EXPECT_EQ(lines[1].substr(20, 4), "S U ");
    EXPECT_EQ(lines[2].substr(20, 4), "V M ");
    EXPECT_NE(lines[2].find("agent3"), std::string::npos);
}

TEST(SkdrStatistics, AnHourPostsTheHourAndTheDay) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    // A reference into the shared block, so the zeros checked at the end are the block's own
    // counters after posting.
    RunStatistics& hour = f.block().hourly;
    hour.scheduled_runs = 12;
    hour.triggered_runs = 3;
    hour.unsuccessful_runs = 2;
    hour.access_denials = 1;
    // Run time is counted in hundredths of a second and reported in whole seconds, rounded down:
    // 4567 gives 45.
    hour.used_time = 4567;
    // The hour is added to what the day already holds: 100 + 12 gives the 112 expected below.
    f.block().daily.scheduled_runs = 100;
    PostHourlyStatistics();
    const std::string stats = ReadFile(f.env().File("stats.txt"));
    for (const char* line :
         {"Agent.Hourly.ScheduledRuns = 12", "Agent.Hourly.TriggeredRuns = 3",
          "Agent.Hourly.UnsuccessfulRuns = 2", "Agent.Hourly.AccessDenials = 1",
          "Agent.Hourly.UsedRunTime = 45 Seconds", "Agent.Daily.ScheduledRuns = 112",
          "Agent.Daily.TriggeredRuns = 3", "Agent.Daily.UnsuccessfulRuns = 2",
          "Agent.Daily.AccessDenials = 1", "Agent.Daily.UsedRunTime = 45 Seconds"})
        EXPECT_NE(stats.find(line), std::string::npos) << line << "\n" << stats;
    EXPECT_EQ(hour.scheduled_runs, 0u);
    EXPECT_EQ(hour.used_time, 0u);
}

TEST(SkdrStatistics, TheDailyReloadLogsEachOwnerThenTheTotals) {
    ManagerFixture f("fake:2026-03-02T10:05:00x1");
    SkdrOwnerStats* ann = GetOwnerStats("CN=Ann Lee/O=Acme");
    SkdrOwnerStats* bob = GetOwnerStats("CN=Bob Brown/O=Acme");
    ann->scheduled_runs = 4;
    ann->elapsed = 1234;
    bob->access_denials = 2;
    // The closing totals come from these daily counters, not from summing the owners. Ann's 1234
    // hundredths therefore show as 12 seconds under her name, while the total run time stays 0.
    f.block().daily.scheduled_runs = 4;
    f.block().daily.access_denials = 2;
    const size_t before = f.env().LogLines().size();
    LogDailyStatistics();
    const std::vector<std::string> lines = NewLines(f.env(), before);
    const char* expected[] = {"Skdr: Logging daily statistics for CN=Ann Lee/O=Acme",
                              "    Total scheduled runs: 4",
                              "    Total event triggered runs: 0",
                              "    Total erorrs: 0",
                              "    Total access denials: 0",
                              "    Total agent elapsed run time (seconds) 12",
                              "Skdr: Logging daily statistics for CN=Bob Brown/O=Acme",
                              "    Total scheduled runs: 0",
                              "    Total event triggered runs: 0",
                              "    Total erorrs: 0",
                              "    Total access denials: 2",
                              "    Total agent elapsed run time (seconds) 0",
                              "Skdr: Total daily statistics",
                              "    Total scheduled runs performed: 4",
                              "    Total event triggered runs: 0",
                              "    Total unsuccessful runs: 0",
                              "    Total access denied runs: 2",
                              "    Total agent elapsed run time (seconds) 0"};
    // Must be an ASSERT, since the loop below indexes both lists by the same i. Two owners and the
    // totals give six lines each, 18 in all.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(20), expected[i]);
    EXPECT_EQ(f.block().daily.scheduled_runs, 0u);
}

TEST(SkdrStatistics, ABillingRecordPerSuccessfulRun) {
    // The 0x20 flag is what turns billing on for this fixture, as the next assertion confirms.
    ManagerFixture f("fake:2026-03-02T10:05:00x1", "ServerConfigFlags=0x20\n");
    ASSERT_EQ(f.block().billing, 1);
    SkdrAgentTask* task =
        MakeTask("d", 7, CORE_TRIGGER_NEW_MAIL, 0, Earliest(), kTaskNewMailPending);
    // One-letter strings keep the variable end of the record short enough to check byte by byte.
    task->name.Set("a");
    task->owner.Set("o");
    Manager().eligible->Append(task);
    Manager().eligible->Append(MakeTask("d", 8, CORE_TRIGGER_SCHEDULED, 1, Earliest()));
    RunResult result;
    CopyField(result.path, "d", sizeof result.path);
    result.note_id = 7;
    result.outcome = kOutcomeRan;
    result.status = 5;
    result.elapsed = 250;
    result.start = result.last_run = Now();
    ApplyRunResult(result);
    // The same result is reused for the second task, so its status and elapsed time are still set;
    // the denied outcome alone must keep it out of the file.
    result.note_id = 8;
    result.outcome = kOutcomeDenied;  // no record for a run that did not happen
    ApplyRunResult(result);
    const std::string bytes = ReadFile(f.env().File("billing.bin"));
    // A 4-byte length, then the record: 983 fixed bytes and three one-letter strings with their
    // terminating zeros, 983 + 6 = 989. A second record would make the file longer.
    ASSERT_EQ(bytes.size(), 4u + 989u);
    EXPECT_EQ(Get32(bytes.data()), 989u);
    const char* r = bytes.data() + 4;
    EXPECT_EQ(Get16(r + 273), 1u);
    EXPECT_EQ(Get16(r + 275), 1u);
    EXPECT_EQ(Get16(r + 277), 1u);
    EXPECT_EQ(Get32(r + 279), 250u);
    EXPECT_EQ(Get32(r + 283), 0x4u | 0x2u | 0x1u);  // shared, new mail, status not 0
    // The explicit length of 6 is needed because the text contains zero bytes; without it the
    // string would end after 'o'.
    EXPECT_EQ(std::string(r + 983, 6), std::string("o\0a\0d\0", 6));
    EXPECT_EQ(CoreMemCompareFill(r, 273, 0), 0);
    // The last number ends at 283 + 4 = 287, and 287 + 696 = 983 is where the strings begin, so
    // this covers the whole gap between them.
    EXPECT_EQ(CoreMemCompareFill(r + 287, 696, 0), 0);
}

}  // namespace
