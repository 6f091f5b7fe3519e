// The Manager and its Executives over simulated time, with what happens around them: an agent
// changed with vldb, a new-mail agent and the mail router's events, the console, and the
// statistics of an hour and a day.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "skdr_harness.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;

#ifdef SKDR_TEST_SLOW
constexpr int kSpeed = 20;
#else
constexpr int kSpeed = 60;
#endif

std::string Clock(const char* start) {
    return std::string("fake:2026-03-02T") + start + "x" + std::to_string(kSpeed);
}

void Console(const std::vector<std::string>& args) {
    auto out = hosttest::RunProgram(Bin("vlconsole"), args);
    EXPECT_EQ(out.status, 0) << out.err;
}

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

TEST(SkdrEndToEnd, AChangedAgentRunsItsNewActionWithoutARestart) {
    CoreEnv env("", std::string("ServerName=") + kServer + "\nDEBUG_SKDR=e\n");
    ServerRecord({"ConcurrentAgents=1"});
    const unsigned id = Agent("db1.vdb", "C1", {"--action", "print old"});
    ::setenv("VLCORE_CLOCK", Clock("10:04:20").c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Agent ('C1' in 'db1.vdb') printing: old", 30));
    Agent("db1.vdb", "C1", {"--id", std::to_string(id), "--action", "print new"});
    // The next slot (10:10) runs the new action; the old one never runs again.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Agent ('C1' in 'db1.vdb') printing: new", 30));
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    EXPECT_EQ(LogWith(env, "printing: old").size(), 1u);
    // Reloaded for the change only: the last run the core writes back after each run is none.
    EXPECT_EQ(LogWith(env, "Skdr: Agent loaded as a result of agent document update").size(), 1u);
    const int changed = LogSecond(LogWith(env, "printing: new")[0]);
    EXPECT_GE(changed, 10 * 3600 + 10 * 60);
    EXPECT_LT(changed, 10 * 3600 + 12 * 60);
}

TEST(SkdrEndToEnd, ANewMailAgentRunsAgainAfterTheRoutersEvent) {
    if (::access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "sqlite3 is not installed";
    CoreEnv env("", std::string("ServerName=") + kServer + "\nMailServer=CN=Mail1/O=Acme\n" +
                        "Log_Skedrin=2\nDEBUG_SKDR=e\n");
    ServerRecord({"ConcurrentAgents=1"});
    Vldb({"person", "--name", "CN=Ann Lee/O=Acme", "--short", "ann"});
    Agent("db1.vdb", "Mailer", {"--trigger", "2", "--action", "mail ann Hello"});
    Console({"create", "SKNewMailEventQueue"});  // the mail router's queue
    ::setenv("VLCORE_CLOCK", Clock("10:04:20").c_str(), 1);
    Program manager({});
    // Once after the load; with its result it waits for new mail.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Agent 'Mailer' in 'db1.vdb' ran successfully", 30));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(LogWith(env, "Skdr: Start executing agent 'Mailer'").size(), 1u);
    Console({"post", "SKNewMailEventQueue", "db1.vdb"});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Received new mail event from Router for 'db1.vdb'", 30));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'Mailer'", 30, 2));
    const int event = LogSecond(LogWith(env, "Received new mail event")[0]);
    const int second = LogSecond(LogWith(env, "Skdr: Start executing agent 'Mailer'")[1]);
    // The event delay (1 minute), one interval and a pass at most.
    EXPECT_LE(second - event, 60 + 60 + 10);
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    EXPECT_TRUE(LogWith(env, "did not process all documents successfully").empty());
    auto rows = hosttest::RunProgram(
        "/usr/bin/sqlite3",
        {env.File("mail.box"), "SELECT hex(value) FROM items WHERE name='SendTo' ORDER BY note"});
    ASSERT_EQ(rows.status, 0) << rows.err;
    const std::vector<std::string> lines = hosttest::Lines(rows.out);
    ASSERT_EQ(lines.size(), 2u) << rows.out;
    for (const std::string& l : lines)
        EXPECT_NE(l.find(Hex("CN=Ann Lee/O=Acme")), std::string::npos) << l;
}

TEST(SkdrEndToEnd, TheConsoleAndTheFiguresOfAnHourAndADay) {
    CoreEnv env("", std::string("ServerName=") + kServer + "\n");
    ServerRecord({"ConcurrentAgents=2"});
    Agent("db1.vdb", "D1", {"--action", "print x"});
    Agent("db2.vdb", "D2", {"--action", "print y", "--owner", "CN=Bob Brown/O=Acme"});
    ::setenv("VLCORE_CLOCK", Clock("23:57:40").c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '2' started", 20));
    // Run lines come only with debug letter r, which the console hands to the Executives.
    Console({"post", "MQ$SKDR", "debug r"});
    Console({"post", "MQ$SKDR", "stat"});
    Console({"post", "MQ$SKDR", "   "});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Current debug control setting is 'r'", 20));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Status report at '", 20));
    EXPECT_EQ(LogWith(env, "    There are currently '2' Agent Executives running").size(), 1u);
    // The agents' slot at midnight starts with the Executives logging their runs.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'D2' in 'db2.vdb' by Executive", 40));
    // The hour's figures at midnight; the reload logs the day per owner, then the totals.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Total daily statistics", 60));
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    std::ifstream stats(env.File("stats.txt"));
    const std::string figures((std::istreambuf_iterator<char>(stats)),
                              std::istreambuf_iterator<char>());
    for (const char* period : {"Hourly", "Daily"})
        for (const char* name :
             {"ScheduledRuns", "TriggeredRuns", "UnsuccessfulRuns", "AccessDenials", "UsedRunTime"})
            EXPECT_NE(figures.find(std::string("Agent.") + period + "." + name + " = "),
                      std::string::npos)
                << period << "." << name << "\n"
                << figures;
    const auto ann = LogWith(env, "Skdr: Logging daily statistics for CN=Ann Lee/O=Acme");
    const auto bob = LogWith(env, "Skdr: Logging daily statistics for CN=Bob Brown/O=Acme");
    const auto totals = LogWith(env, "Skdr: Total daily statistics");
    ASSERT_EQ(ann.size(), 1u);
    ASSERT_EQ(bob.size(), 1u);
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_LE(LogSecond(ann[0]), LogSecond(totals[0]));
    EXPECT_TRUE(LogWith(env, "Console command").empty());  // the blank line asked for nothing
}

}  // namespace
