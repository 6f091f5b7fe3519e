// skdr as the server starts it: the command line and the roles, a second Manager, the
// Manager's start and quit, and what the start-up makes and leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "program/skdr_main.h"
#include "skdr_harness.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;

constexpr const char kFastClock[] = "fake:2026-03-02T10:00:30x60";
constexpr const char kIni[] = "ServerName=CN=Srv1/O=Acme\n";

// Builds an argv as main would get it, with the program name first and a null pointer after the
// last word. The pointers are taken only after the insert, which may move the strings. The words
// die on return, so the result may not point into them.
skdr::CommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "skdr");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return skdr::ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(SkdrProgram, TheCommandLineChoosesTheRole) {
    CoreEnv env;
    // An executive of 0 means that no slot was chosen. The cases accept slots 3 and 10 and refuse
    // 0 and 11, and -e takes exactly one number and nothing after it. The letters work in either
    // case, an unknown word is passed over, and -f without a path is valid but selects no
    // database.
    struct Case {
        std::vector<std::string> words;
        bool valid;
        int executive;
        bool events_only, in_process;
        const char* path;
    } cases[] = {
        {{"-e", "3"}, true, 3, false, false, nullptr},
        {{"-E", "10"}, true, 10, false, false, nullptr},
        {{"-e", "3", "-d"}, false, 0, false, false, nullptr},
        {{"-e"}, false, 0, false, false, nullptr},
        {{"-e", "0"}, false, 0, false, false, nullptr},  // no such slot
        {{"-e", "11"}, false, 0, false, false, nullptr},
        {{"-D"}, true, 0, true, false, nullptr},
        {{"-W", "-d"}, true, 0, true, true, nullptr},
        {{"-x", "word", "-d"}, true, 0, true, false, nullptr},
        {{"-f", "db2.vdb"}, true, 0, false, false, "db2.vdb"},
        {{"-f"}, true, 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        skdr::CommandLine l = Parse(c.words);
        std::string what = c.words.empty() ? "" : c.words[0];
        EXPECT_EQ(l.valid, c.valid) << what;
        // The other fields of a refused command line are not checked.
        if (!c.valid) continue;
        EXPECT_EQ(l.executive, c.executive) << what;
        EXPECT_EQ(l.events_only, c.events_only) << what;
        EXPECT_EQ(l.in_process, c.in_process) << what;
        EXPECT_EQ(l.single_db, c.path != nullptr) << what;
        if (c.path != nullptr) {
            EXPECT_STREQ(l.single_db_path, c.path);
        }
    }
    // A path longer than the field is cut to 256 bytes.
    skdr::CommandLine l = Parse({"-f", std::string(400, 'a')});
    EXPECT_EQ(std::strlen(l.single_db_path), 256u);
}

// The refusal shows only in the log: the exit status is still 0, and no line may mention an
// Executive.
TEST(SkdrProgram, AnExecutiveWithMoreArgumentsTakesNoRole) {
    CoreEnv env("", kIni);
    auto out = hosttest::RunProgram(Bin("skdr"), {"-e", "3", "-d"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(LogWith(env, "Skdr: Invalid program arguments").size(), 1u);
    EXPECT_TRUE(LogWith(env, "Executive").empty());
}

TEST(SkdrProgram, TheManagerStartsItsExecutivesAndQuitsOnTheConsole) {
    CoreEnv env(kFastClock, kIni);
    ServerRecord({"ConcurrentAgents=2"});
    Agent("db1.vdb", "A1");
    {
        Program manager({});
        // ConcurrentAgents is 2, so the log line of the second Executive is awaited before the
        // children are counted.
        ASSERT_TRUE(WaitForLog(env, "Skdr: Executive '2' started", 20));
        EXPECT_EQ(LogWith(env, "Skedrin started").size(), 1u);
        EXPECT_EQ(manager.Children().size(), 2u);
        // A second Manager on the machine gives up at once.
        env.WriteIni(std::string(kIni) + "DEBUG_SKDR=m\n");
        // A refused start also ends with status 0, so the log lines below have to tell it from a
        // normal run.
        auto second = hosttest::RunProgram(Bin("skdr"), {});
        EXPECT_EQ(second.status, 0);
        // Its own line (debug letter m) and the status text of the last one.
        const auto ended = LogWith(env, "Skdr: Unable to initialize; terminating");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_NE(ended[0].find("Another Skedrin detected"), std::string::npos);
        EXPECT_EQ(
            LogWith(env, "Skdr: Another Skedrin detected on the system, only one allowed").size(),
            2u);
        // The refused start must not disturb the Manager that already holds the system.
        EXPECT_TRUE(manager.Running());
        Quit();
        auto end = manager.Wait(30);
        EXPECT_EQ(end.status, 0) << end.err;
    }
    // These lines are counted after Wait has returned, when the Manager has ended and can add
    // nothing more to the log.
    EXPECT_EQ(LogWith(env, "Skdr: Executive '1' shutting down").size(), 1u);
    EXPECT_EQ(LogWith(env, "Skdr: Executive '2' shutting down").size(), 1u);
    EXPECT_EQ(LogWith(env, "Skedrin shutdown complete").size(), 1u);
    // The Manager block went with the Manager: a new one starts.
    void* block = CoreSharedFind(nullptr, 13069);
    EXPECT_EQ(block, nullptr);
}

// Three slots are configured, yet -D must leave the Manager without child processes, while -f
// limits loading to the one database named.
TEST(SkdrProgram, EventsOnlyStartsNoExecutiveAndOneDatabaseIsLoadedAlone) {
    CoreEnv env(kFastClock, std::string(kIni) + "DEBUG_SKDR=s\n");
    ServerRecord({"ConcurrentAgents=3"});
    Agent("db1.vdb", "One");
    Agent("db2.vdb", "Two");
    {
        Program manager({"-D", "-f", "db2.vdb"});
        // Quitting before this line appears could end the Manager before it has loaded the agent.
        ASSERT_TRUE(WaitForLog(env, "added as a scheduled task", 20));
        EXPECT_TRUE(manager.Children().empty());
        Quit();
        EXPECT_EQ(manager.Wait(30).status, 0);
    }
    EXPECT_EQ(LogWith(env, "Skdr: Agent 'Two' in 'db2.vdb' added as a scheduled task").size(), 1u);
    // The line for 'Two' shows that such additions are logged, so the absence of 'One' means that
    // db1.vdb was not loaded.
    EXPECT_TRUE(LogWith(env, "'One'").empty());
    EXPECT_TRUE(LogWith(env, "Executive").empty());
    // The events of the three slots were made for Executives started by others.
    auto* events = static_cast<uint8_t*>(CoreSharedFind(nullptr, 13068));
    EXPECT_EQ(events, nullptr);  // gone with the Manager: nobody else held the table
    EXPECT_EQ(LogWith(env, "Skedrin shutdown complete").size(), 1u);
}

TEST(SkdrProgram, WithoutAServerRecordTheManagerEnds) {
    CoreEnv env(kFastClock, kIni);
    // The only record made here carries another name than the ServerName in kIni, so the lookup
    // finds nothing. The log then gives the cause and the general line about giving up, one of
    // each, and the exit status stays 0.
    Vldb({"server", "--name", "CN=Other/O=Acme"});
    auto out = hosttest::RunProgram(Bin("skdr"), {});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(LogWith(env, "Skdr: Unable to find server record for").size(), 1u);
    EXPECT_EQ(LogWith(env, "Skdr: Unable to initialize; terminating").size(), 1u);
}

}  // namespace
