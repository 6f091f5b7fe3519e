// The settings of vorlin.ini, this server's record (parameters, windows and access lists) and
// the database scan's decisions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/task_queues.h"
#include "manager_fixture.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

// The simulated clock starts at 10:05 and runs at real speed (x1). The period tests depend on that
// hour: it lies inside a day window of 08:00 to 24:00 and outside one of 11:00 to 12:00.
constexpr const char kClock[] = "fake:2026-03-02T10:05:00x1";

TEST(SkdrSettings, IntervalAndWeekendDays) {
    // In weekend_days, day d is bit d - 1: "1,7" gives 0x01 + 0x40 = 0x41 and "2, 3" gives 0x02 +
    // 0x04 = 0x06. One bad day discards the whole list, so "2,x" yields the default 0x41 and not
    // 0x02. An interval out of range becomes 1, not the nearest limit: 61 does not give 60. With
    // both names present, Skdr_WeekendDays wins, so 6 gives 0x20 and the 2 is ignored.
    struct Case {
        const char* ini;
        int32_t interval;
        uint16_t weekend;
        const char* log;
    } cases[] = {
        {"", 1, 0x41, nullptr},
        {"SkedrinSchedulingInterval=15\n", 15, 0x41, nullptr},
        {"SkedrinSchedulingInterval=0\n", 1, 0x41, "the range is '1' to '60'"},
        {"SkedrinSchedulingInterval=61\n", 1, 0x41, "the range is '1' to '60'"},
        {"SkedrinWeekendDays=1,7\n", 1, 0x41, nullptr},
        {"SkedrinWeekendDays=1 7\n", 1, 0x41, nullptr},
        {"SkedrinWeekendDays=2, 3\n", 1, 0x06, nullptr},
        {"Skdr_WeekendDays=6\nSkedrinWeekendDays=2\n", 1, 0x20, nullptr},
        {"SkedrinWeekendDays=8\n", 1, 0x41, "contains invalid day, default weekend days used"},
        {"SkedrinWeekendDays=2,x\n", 1, 0x41, "contains invalid day"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps the log counts apart; two interval cases expect the same
        // message exactly once each.
        ManagerFixture f(kClock, c.ini);
        EXPECT_EQ(f.block().interval, c.interval) << c.ini;
        EXPECT_EQ(f.block().weekend_days, c.weekend) << c.ini;
        // A case without a message looks for a general phrase instead and expects no line to hold
        // it.
        const size_t expected = c.log != nullptr ? 1u : 0u;
        EXPECT_EQ(LogWith(f.env(), c.log != nullptr ? c.log : "definiton in vorlin.ini").size(),
                  expected)
            << c.ini;
    }
    // A delay of 0 is not taken over: the document update delay comes out as 5. Its minimum
    // interval is not set here and comes out as 30.
    ManagerFixture f(kClock,
                     "Skdr_NewMailEventDelay=3\nSkdr_NewMailAgentMinInterval=7\n"
                     "Skdr_DocUpdateEventDelay=0\nServerConfigFlags=0x20\n");
    EXPECT_EQ(f.block().new_mail_delay, 3);
    EXPECT_EQ(f.block().new_mail_min_interval, 7);
    EXPECT_EQ(f.block().doc_update_delay, 5);
    EXPECT_EQ(f.block().doc_update_min_interval, 30);
    EXPECT_EQ(f.block().billing, 1);
}

TEST(SkdrServerRecord, ParametersAreClampedAndAnUnchangedDirectoryIsNotReadAgain) {
    // The first six items fill the daytime and reload values, the Max ones the nighttime values.
    // Both ends of the ranges are tried: 25 agents become 10 and 0 become 1, 95 percent becomes 90
    // and -4 becomes 0. A MaxExecution of -1 gives 10 minutes, while 20 is kept.
    ManagerFixture f(
        kClock, "",
        {"ConcurrentAgents=25", "PercentTime=95", "MaxExecution=-1", "EndTime=00:00",
         "StartTime=08:00", "ReloadTime=02:30", "MaxConcurrentAgents=0", "MaxPercentTime=-4",
         "MaxMaxExecution=20", "MaxStartTime=20:00", "MaxEndTime=06:00"});
    ManagerBlock& b = f.block();
    EXPECT_EQ(b.daytime.concurrency, 10);
    EXPECT_EQ(b.daytime.max_percent, 90);
    EXPECT_EQ(b.daytime.max_minutes, 10);
    EXPECT_EQ(b.nighttime.concurrency, 1);
    EXPECT_EQ(b.nighttime.max_percent, 0);
    EXPECT_EQ(b.nighttime.max_minutes, 20);
    // An EndTime of 00:00 has to mean the end of the day. Taken as the first moment of the day it
    // would close the window before its 08:00 start.
    const TIMEDATE latest = Latest();
    EXPECT_EQ(CoreTimeCompare(&b.day_window[1], &latest), 0);  // the end of the day
    // Time of day counts hundredths of a second, 360000 to the hour: 08:00 is 2880000, and the
    // reload time 02:30 is 2.5 * 360000 = 900000.
    EXPECT_EQ(CoreTimeOfDayValue(&b.day_window[0]), 8u * 360000u);
    EXPECT_EQ(CoreTimeOfDayValue(&b.reload_time_of_day), 900000u);
    EXPECT_EQ(CoreTimeOfDayValue(&b.night_window[1]), 6u * 360000u);
    // The period follows the windows: 10:05 is daytime, with the daytime parameters in force.
    EXPECT_EQ(UpdatePeriod(), 1);
    EXPECT_EQ(b.period, kPeriodDaytime);
    EXPECT_EQ(b.in_force.concurrency, 10);
    // The limit in force must also be readable through Manager().info, not only in the block.
    EXPECT_EQ(InfoMaxMinutes(Manager().info), 10u);
    // UpdatePeriod returns 1 when it changed something and 0 when the period already fits the
    // clock.
    EXPECT_EQ(UpdatePeriod(), 0);
    // Nothing changed in the directory: the record is not looked up again.
    int changed = -1;
    // The 4 is a marker that the directory does not hold. Had the record been read again, its
    // clamped value 10 would have replaced it.
    b.daytime.concurrency = 4;
    EXPECT_EQ(ReadServerRecord(&changed), 1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(b.daytime.concurrency, 4);
    CoreSleep(1100);  // a later change stamp
    // Writing the record again moves the directory's change stamp, so the next read reports a
    // change and 3 replaces the marker.
    ServerRecord({"ConcurrentAgents=3"});
    EXPECT_EQ(ReadServerRecord(&changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(b.daytime.concurrency, 3);
}

TEST(SkdrServerRecord, WithoutWindowsItIsAlwaysDaytime) {
    ManagerFixture f(kClock);
    EXPECT_EQ(UpdatePeriod(), 1);
    EXPECT_EQ(f.block().period, kPeriodDaytime);
    // Outside both windows the period is sleep with one Executive.
    f.block().day_window[0] = TimeOfDay(11 * 360000);
    // With the day window moved to 11:00 to 12:00, the clock's 10:05 falls before it.
    f.block().day_window[1] = TimeOfDay(12 * 360000);
    // The 5 makes sure that the 1 expected below is set by UpdatePeriod and is not left over from
    // before.
    f.block().in_force.concurrency = 5;
    EXPECT_EQ(UpdatePeriod(), 1);
    EXPECT_EQ(f.block().period, kPeriodSleep);
    EXPECT_EQ(f.block().in_force.concurrency, 1);
}

TEST(SkdrServerRecord, AccessListsAreKeptWholeAndAsTextThatFits) {
    // Sixty names are far more than the text form can hold. Names 0 to 9 have 20 characters and
    // the later ones 21, so with commas the first twelve take 253 and a thirteenth would make 275.
    std::string long_list;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
        names.push_back("Person Number " + std::to_string(i) + "/Acme");
    for (const std::string& n : names)
        long_list += (long_list.empty() ? "" : ";") + n;
    // Semicolons separate the entries, so the comma in "Smith, John" belongs to the name. The two
    // lists of 250 letters sit at the edge: ",bbbb" brings the text to 255 and still fits,
    // ",bbbbbb" would bring it to 257 and does not. The "c" after it would fit at 252 but must
    // stay out.
    ManagerFixture f(kClock, "",
                     {"DenyAccess=" + long_list, "PrivateList=Smith, John;Ann Lee",
                      "CreateAccess=" + std::string(250, 'a') + ";bbbbbb;c",
                      "AllowAccess=" + std::string(250, 'a') + ";bbbb;c"});
    const char* deny = InfoListText(Manager().info, kDenyAccess);
    EXPECT_LE(std::strlen(deny), 254u);
    EXPECT_EQ(std::string(deny).find("Person Number 0/Acme,Person Number 1/Acme"), 0u);
    EXPECT_EQ(std::string(deny).find("Person Number 59"), std::string::npos);
    EXPECT_STREQ(InfoListText(Manager().info, kPrivateList), "Smith, John,Ann Lee");
    // The first entry that does not fit ends the text, also when shorter ones follow.
    EXPECT_EQ(std::string(InfoListText(Manager().info, kCreateAccess)), std::string(250, 'a'));
    EXPECT_EQ(std::string(InfoListText(Manager().info, kAllowAccess)),
              std::string(250, 'a') + ",bbbb");
    // The whole lists: every entry, each one whole.
    std::string_view whole = AccessListBytes(Manager().lists, kDenyAccess);
    // The list begins with a 16-bit entry count, so at least two bytes must be there before Get16
    // reads them.
    ASSERT_GE(whole.size(), 2u);
    EXPECT_EQ(Get16(whole.data()), 60);
    int restricts = 0, found = 0;
    // Entry 59 was cut from the text form above; finding it here shows that access checks on the
    // whole list do not suffer from that cut.
    ASSERT_EQ(CoreNameInTextList("Person Number 59/Acme", whole.data(),
                                 static_cast<uint16_t>(whole.size()), &restricts, &found),
              0);
    EXPECT_EQ(found, 1);
    whole = AccessListBytes(Manager().lists, kPrivateList);
    // Two entries, not three: the comma inside the first name did not split it.
    EXPECT_EQ(Get16(whole.data()), 2);
    // A list the record does not give is an empty view, without even a count.
    EXPECT_TRUE(AccessListBytes(Manager().lists, kRestrictedList).empty());
}

TEST(SkdrScan, DatabasesGetTheBackgroundAgentOptionByWhatTheyHold) {
    ManagerFixture f(kClock, "DEBUG_SKDR=lvs\nDEBUG_SKDR_DISABLE_FAST_LOADING=1\n");
    // Each database stands for one outcome of the scan: too old to change, without agents, agents
    // switched off, a wrongly set option to clear, read-only, and agents that cannot be scheduled.
    Vldb({"create", "old.vdb", "--version", "18"});
    Vldb({"create", "empty.vdb", "--version", "19"});
    Vldb({"create", "off.vdb", "--version", "19", "--no-agents"});
    Agent("off.vdb", "Off");
    Vldb({"create", "agents.vdb", "--version", "19", "--options", "0x200"});
    Agent("agents.vdb", "Here");
    Agent("agents.vdb", "Elsewhere", {"--server", "CN=Srv2/O=Acme"});
    Agent("agents.vdb", "Disabled", {"--disabled"});
    Agent("agents.vdb", "Mine", {"--private"});
    Vldb({"create", "readonly.vdb", "--read-only"});
    Agent("broken.vdb", "Good");
    Agent("broken.vdb", "Endless", {"--interval", "0"});  // gives no time
    // The note id is kept so that the SQL below damages this one agent and leaves its neighbours
    // in broken.vdb intact.
    const unsigned bad = Agent("broken.vdb", "Bad");
    // Without sqlite3 the note stays good and "Bad" is scheduled like the others, which is why
    // later checks depend on this flag.
    const bool damaged = ::access("/usr/bin/sqlite3", X_OK) == 0;
    if (damaged) {  // a text list that does not parse: the note cannot be read
        auto out = hosttest::RunProgram(
            "/usr/bin/sqlite3",
            {f.env().File("broken.vdb"), "UPDATE items SET type=1281, value=x'0500' WHERE note=" +
                                             std::to_string(bad) + " AND name='$TITLE'"});
        EXPECT_EQ(out.status, 0) << out.err;
    }
    // A file that is no database.
    FILE* junk = std::fopen(f.env().File("junk.vdb").c_str(), "w");
    std::fputs("not a database", junk);
    std::fclose(junk);
    ScanAllDatabases();
    // Reads the stored option back from the file and returns only the background agent bit, so
    // other options cannot disturb the comparisons.
    auto options = [](const char* path) {
        CoreDb db = 0;
        EXPECT_EQ(CoreDbOpen(path, &db), 0) << path;
        uint32_t o = 0;
        CoreDbGetOptions(db, &o);
        CoreDbClose(db);
        return o & CORE_DBOPTION_NO_BGAGENT;
    };
    EXPECT_EQ(options("old.vdb"), 0u);  // version 18: never changed
    EXPECT_EQ(options("empty.vdb"), CORE_DBOPTION_NO_BGAGENT);
    EXPECT_EQ(options("off.vdb"), CORE_DBOPTION_NO_BGAGENT);  // not searched: counts as none
    EXPECT_EQ(options("agents.vdb"), 0u);                     // cleared: it holds agents
    std::vector<std::string> names;
    for (SkdrAgentTask* t = Manager().scheduled->FirstTask(); t != nullptr; t = t->NextTask())
        names.emplace_back(t->name.get());
    // Sorting frees the check from the order in which the tasks are queued.
    std::sort(names.begin(), names.end());
    if (damaged) {
        // A private agent is scheduled like a shared one. Left out are the disabled agent, the one
        // for another server, the one without a time, the damaged one and the one in off.vdb.
        EXPECT_EQ(names, (std::vector<std::string>{"Good", "Here", "Mine"}));
    } else {
        std::printf("sqlite3 missing: the damaged agent note is not tried\n");
    }
    // The damaged note is no agent the search finds; the one without a time is logged.
    EXPECT_EQ(LogWith(f.env(),
                      "Skdr: Agent 'Endless' in 'broken.vdb' has an invalid or "
                      "incomprehensible schedule")
                  .size(),
              1u);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent executions are disabled in 'off.vdb'").size(), 1u);
    EXPECT_EQ(
        LogWith(f.env(), "Skdr: Database 'readonly.vdb' is read-only. Skipping database").size(),
        1u);
    // A file that is no database is no database of the list; named alone it is logged.
    ScanOneDatabase("junk.vdb");
    EXPECT_EQ(LogWith(f.env(), "Skdr: Unable to open 'junk.vdb'. Skipping database").size(), 1u);
    EXPECT_EQ(LogWith(f.env(), "Skdr: Agent 'Disabled' in 'agents.vdb' is disabled").size(), 1u);
    EXPECT_EQ(LogWith(f.env(), "is intended to run on 'CN=Srv2/O=Acme'").size(), 1u);
    // The count covers all agents found in the database, also the two that are then refused: Here,
    // Elsewhere, Disabled and Mine.
    EXPECT_EQ(LogWith(f.env(), "Found 4 task(s) in database agents.vdb").size(), 1u);
    EXPECT_EQ(LogWith(f.env(), "Setting DBOPTION_NO_BGAGENT for database empty.vdb").size(), 1u);
    // The fast list leaves the databases without agents out from now on.
    Debug().bits &= ~kDebugFullScan;
    // The count from the first scan is the baseline; an unchanged count afterwards proves that
    // empty.vdb was skipped.
    const size_t searched = LogWith(f.env(), "Searching 'empty.vdb'").size();
    // The queue is emptied first so that the final count holds only what the second scan loaded:
    // Good, Here and Mine, plus Bad when it was not damaged.
    Manager().scheduled->Clear();
    ScanAllDatabases();
    EXPECT_EQ(LogWith(f.env(), "Searching 'empty.vdb'").size(), searched);
    EXPECT_EQ(Manager().scheduled->count(), damaged ? 3u : 4u);
}

}  // namespace
