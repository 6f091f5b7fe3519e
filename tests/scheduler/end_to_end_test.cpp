// The Manager and its Executives over simulated time: agents of several databases run at
// their slots within the latency the design allows, a longer scheduling interval dispatches
// at its own rhythm, and a killed Executive is replaced.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <regex>
#include <thread>

#include "skdr_harness.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;

#ifdef SKDR_TEST_SLOW
// Instrumented builds run the same work several times slower: less simulated time passes for
// it, and a slot's runs take longer.
constexpr int kSpeed = 20;
constexpr int kLatencyBound = 150;
#else
constexpr int kSpeed = 60;
constexpr int kLatencyBound = 95;  // one interval, one 10-second pass, 20 runs of about 1 s
#endif

std::string Clock(const char* start, int speed) {
    return std::string("fake:2026-03-02T") + start + "x" + std::to_string(speed);
}

struct Start {
    int second;
    std::string agent;
    std::string db;
};

std::vector<Start> Starts(const CoreEnv& env) {
    static const std::regex pattern("Start executing agent '([^']*)' in '([^']*)'");
    std::vector<Start> starts;
    for (const std::string& l : LogWith(env, "Skdr: Start executing agent")) {
        std::smatch m;
        if (std::regex_search(l, m, pattern)) starts.push_back({LogSecond(l), m[1], m[2]});
    }
    return starts;
}

TEST(SkdrEndToEnd, AgentsOfThreeDatabasesRunAtTheirSlots) {
    CoreEnv env("", std::string("ServerName=") + kServer + "\nLog_Skedrin=2\nDEBUG_SKDR=rs\n");
    ServerRecord({"ConcurrentAgents=3"});
    for (int d = 1; d <= 3; ++d)
        for (int a = 1; a <= 20; ++a)
            Agent("db" + std::to_string(d) + ".vdb",
                  "A" + std::to_string(d) + "-" + std::to_string(a), {"--action", "print x"});
    ::setenv("VLCORE_CLOCK", Clock("10:00:30", kSpeed).c_str(), 1);
    Program manager({});
    std::this_thread::sleep_for(std::chrono::seconds(45));
    Quit();
    ASSERT_EQ(manager.Wait(60).status, 0);
    const auto started = LogWith(env, "Skedrin started");
    const auto ended = LogWith(env, "Skedrin shutdown complete");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    const int t0 = LogSecond(started[0]);
    const int t_end = LogSecond(ended[0]);
    const int first_slot = (t0 / 300 + 1) * 300;
    // The k-th start of each agent is its k-th slot's. A slot's runs of one database follow
    // one another on one Executive: the first within one interval and one 10-second pass of
    // the slot, the last after 19 more runs. The design counts about 1 s a run (its pause);
    // on a loaded machine a run takes longer in simulated time, so the bound grows with the
    // runs' mean spacing beyond 2 s.
    std::map<std::string, int> runs;
    std::map<std::pair<std::string, int>, std::vector<int>> by_slot;  // (database, due): starts
    for (const Start& s : Starts(env)) {
        const int due = first_slot + 300 * runs[s.agent]++;
        EXPECT_GE(s.second, due) << s.agent << " at " << s.second;
        by_slot[{s.db, due}].push_back(s.second);
    }
    std::vector<int> gaps;
    for (const auto& [key, starts] : by_slot) {
        EXPECT_LE(starts.front() - key.second, 70) << key.first << " due " << key.second;
        for (size_t i = 1; i < starts.size(); ++i)
            gaps.push_back(starts[i] - starts[i - 1]);
    }
    ASSERT_FALSE(gaps.empty());
    const double spacing =
        static_cast<double>(std::accumulate(gaps.begin(), gaps.end(), 0)) / gaps.size();
    const int bound =  // runs 2 s apart on a quiet machine
        kLatencyBound + static_cast<int>(std::ceil(20 * std::max(0.0, spacing - 2)));
    int worst = 0;
    for (const auto& [key, starts] : by_slot) {
        const int latency = starts.back() - key.second;
        EXPECT_LE(latency, bound) << key.first << " due " << key.second;
        worst = std::max(worst, latency);
    }
    int slots = 0;
    for (int due = first_slot; due + 180 <= t_end; due += 300)
        ++slots;
    ASSERT_GE(slots, kSpeed == 60 ? 7 : 1);
    const size_t due_runs = 60u * static_cast<size_t>(slots);
    const size_t ran = LogWith(env, "ran successfully; elapsed time was").size();
    EXPECT_GE(ran * 10, due_runs * 9) << ran << " of " << due_runs;
    std::printf(
        "%zu successful runs of %zu due in %d slots; worst start %d s after its slot "
        "(bound %d s, runs %.1f s apart)\n",
        ran, due_runs, slots, worst, bound, spacing);
    // Each database stayed with one Executive at a time, and every Executive worked.
    EXPECT_EQ(LogWith(env, "Skdr: Executive '3' started").size(), 1u);
    EXPECT_EQ(LogWith(env, "Skdr: Executive '3' shutting down").size(), 1u);
}

TEST(SkdrEndToEnd, AnIntervalOfFifteenMinutesDispatchesEveryFifteenMinutes) {
    CoreEnv env("", std::string("ServerName=") + kServer +
                        "\nLog_Skedrin=1\nSkedrinSchedulingInterval=15\n");
    ServerRecord({"ConcurrentAgents=1"});
    for (int a = 1; a <= 3; ++a)
        Agent("db1.vdb", "Q" + std::to_string(a));
    // Agents due every 5 minutes start only at the quarter hours, all three each time. A start
    // may come up to a real second (speed simulated seconds) after its quarter hour.
    const int speed = 2 * kSpeed;
    ::setenv("VLCORE_CLOCK", Clock("10:00:30", speed).c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent", 90, 12));
    Quit();
    ASSERT_EQ(manager.Wait(60).status, 0);
    std::map<int, int> per_quarter;
    for (const Start& s : Starts(env)) {
        const int quarter = s.second / 900;
        EXPECT_LT(s.second - quarter * 900, speed) << s.agent << " at " << s.second;
        ++per_quarter[quarter];
    }
    const int first = (10 * 3600 + 15 * 60) / 900;  // 10:15, the first quarter after the start
    for (int q = first; q < first + 4; ++q)
        EXPECT_EQ(per_quarter[q], 3) << "quarter hour " << q - first;
}

TEST(SkdrEndToEnd, AnAgentDueAtTheFirstPassStartsThere) {
    // The loop starts before 10:05 and its first 10-second pass falls on 10:05, the first
    // interval's boundary: the agent due then starts then, not an interval later.
    CoreEnv env("", std::string("ServerName=") + kServer + "\nLog_Skedrin=1\n");
    ServerRecord({"ConcurrentAgents=1"});
    Agent("db1.vdb", "F1", {"--action", "print x"});
    ::setenv("VLCORE_CLOCK", Clock("10:04:50", kSpeed).c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'F1'", 30));
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    const int started = LogSecond(LogWith(env, "Skdr: Start executing agent 'F1'")[0]);
    EXPECT_LT(started, 10 * 3600 + 5 * 60 + 50);  // an interval later is 10:06
}

TEST(SkdrEndToEnd, AKilledExecutiveIsReplacedAndItsDatabaseServedAgain) {
    CoreEnv env("", std::string("ServerName=") + kServer + "\nLog_Skedrin=1\n");
    ServerRecord({"ConcurrentAgents=2"});
    for (int a = 1; a <= 3; ++a)
        Agent("db1.vdb", "K" + std::to_string(a), {"--action", "sleep 30000"});
    Agent("db2.vdb", "Other", {"--action", "print x"});
    ::setenv("VLCORE_CLOCK", Clock("10:04:20", kSpeed).c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'K1' in 'db1.vdb'", 30));
    const std::string line = LogWith(env, "Skdr: Start executing agent 'K1'")[0];
    const int n = line[line.size() - 2] - '0';
    const int pid = manager.ExecutivePid(n);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Noticed within a 10-second pass: K1 goes back to the schedule, the slot gets a new
    // process, and the database's other requests are taken.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Error executing agent 'K1' in 'db1.vdb'", 20));
    const int noticed = LogSecond(LogWith(env, "Skdr: Error executing agent 'K1'")[0]);
    ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '" + std::to_string(n) + "' started", 20, 2));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'K2' in 'db1.vdb'", 20));
    const int served = LogSecond(LogWith(env, "Skdr: Start executing agent 'K2'")[0]);
    EXPECT_LE(served - noticed, 70);
    // K1 runs again at its next slot.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'K1' in 'db1.vdb'", 30, 2));
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    EXPECT_EQ(LogWith(env, "Skedrin shutdown complete").size(), 1u);
}

TEST(SkdrEndToEnd, NighttimeStopsTheExecutivesPastItsConcurrency) {
    // Daytime until 10:10 with three Executives, then nighttime with one: the quarter-hour
    // step at 10:15 changes the period and stops Executives 3 and 2.
    CoreEnv env("", std::string("ServerName=") + kServer + "\nLog_Skedrin=1\nDEBUG_SKDR=c\n");
    ServerRecord({"ConcurrentAgents=3", "StartTime=08:00", "EndTime=10:10", "MaxConcurrentAgents=1",
                  "MaxStartTime=10:10", "MaxEndTime=06:00"});
    Agent("db1.vdb", "N1", {"--action", "print x"});
    ::setenv("VLCORE_CLOCK", Clock("10:08:00", kSpeed).c_str(), 1);
    Program manager({});
    ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '3' started", 20));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Just entered the Nighttime period", 60));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '2' shutting down", 20));
    ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '3' shutting down", 20));
    const int entered = LogSecond(LogWith(env, "Skdr: Just entered the Nighttime period")[0]);
    EXPECT_GE(entered, 10 * 3600 + 15 * 60);
    EXPECT_LT(entered, 10 * 3600 + 15 * 60 + 60);
    EXPECT_TRUE(LogWith(env, "Skdr: Executive '1' shutting down").empty());
    // The agent still runs, on the one Executive left.
    ASSERT_TRUE(WaitForLog(env, "Skdr: Start executing agent 'N1'", 60, 2));
    // The stopped ones end (an instrumented process takes a while after its last line).
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager.Children().size() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(manager.Children().size(), 1u);
    Quit();
    EXPECT_EQ(manager.Wait(60).status, 0);
    EXPECT_EQ(LogWith(env, "Skdr: Executive '1' shutting down").size(), 1u);
}

TEST(SkdrEndToEnd, WithinTheManagerExecutiveOneRunsTheAgents) {
    // "-w": no Executive process; the Manager runs the agents itself.
    CoreEnv env("", std::string("ServerName=") + kServer + "\nLog_Skedrin=2\n");
    ServerRecord({"ConcurrentAgents=3"});
    Agent("db1.vdb", "W1", {"--action", "print x"});
    Agent("db2.vdb", "W2", {"--action", "print y"});
    ::setenv("VLCORE_CLOCK", Clock("10:04:20", kSpeed).c_str(), 1);
    Program manager({"-w"});
    ASSERT_TRUE(WaitForLog(env, "ran successfully; elapsed time was", 30, 2));
    EXPECT_TRUE(manager.Children().empty());
    EXPECT_EQ(LogWith(env, "Skdr: Agent ('W1' in 'db1.vdb') printing: x").size(), 1u);
    EXPECT_EQ(LogWith(env, "Skdr: Agent ('W2' in 'db2.vdb') printing: y").size(), 1u);
    ::kill(manager.pid(), SIGTERM);
    EXPECT_EQ(manager.Wait(60).status, 0);
    EXPECT_EQ(LogWith(env, "Skedrin shutdown complete").size(), 1u);
}

}  // namespace
