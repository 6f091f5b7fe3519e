// Settings of vorlin.ini, and what the core writes into the log directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::CoreEnv;

// Checks how the settings text is read back through the core's calls and what its log, statistics,
// billing and status calls leave on disk. Each test builds a CoreEnv, with a clock and settings
// text of its own where it needs them, calls the core and then compares returned values or whole
// files. The environment comes first because the calls work on its files.
TEST(CoreSettings, TextsNumbersAndTheirSequence) {
    CoreEnv env("",
                "[Vorlin]\nServerName=Srv1\nLog_Skedrin = 2\n; a comment\nSkdr_WeekendDays=1,7\n"
                "ServerConfigFlags=0x20\nEmpty=\n");
    char text[80];
    EXPECT_TRUE(CoreIniText("skdr_weekenddays", text, 15));  // names ignore case
    EXPECT_STREQ(text, "1,7");
    // A name with an empty value is found and gives "", while a missing name gives false.
    EXPECT_TRUE(CoreIniText("Empty", text, 15));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(CoreIniText("Missing", text, 15));
    EXPECT_EQ(CoreIniNumber("Log_Skedrin"), 2);
    // A missing number reads as 0, so 0 alone does not tell whether the setting is there.
    EXPECT_EQ(CoreIniNumber("Missing"), 0);
    EXPECT_TRUE(CoreIniText("ServerName", text, 3));  // at most that many characters
    EXPECT_STREQ(text, "Srv");
    uint32_t flags = 0;
    CoreServerConfigFlags(&flags);
    EXPECT_EQ(flags, 0x20u);
    char server[257];
    EXPECT_EQ(CoreServerName(server), 0);
    EXPECT_STREQ(server, "Srv1");
    EXPECT_NE(CorePlatformValue(0, 0x901), 0u);  // a server
    // The value holds while the settings stay the same and differs once they are rewritten; only
    // the difference is checked, not its size. The new text has no ServerName, which turns the
    // server into a workstation below.
    uint32_t seq = CoreSettingsSeq();
    EXPECT_EQ(CoreSettingsSeq(), seq);
    env.WriteIni("Log_Skedrin=1\n");
    EXPECT_NE(CoreSettingsSeq(), seq);
    EXPECT_EQ(CoreIniNumber("Log_Skedrin"), 1);
    EXPECT_EQ(CoreServerName(server), CORE_ERR_NO_SERVER_NAME);
    EXPECT_EQ(CorePlatformValue(0, 0x901), 0u);  // a workstation
}

TEST(CoreLog, LinesCarryTheCoreClocksLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CoreEnv env("fake:2026-03-02T08:00:00x1");
    CoreLogMessage(13125, 0, 3);
    CoreLogMessage(13078, CORE_ERR_NO_SUCH_DB, (env.data() + "/db1.vdb").c_str());
    CoreDebugPrint("SkdrDbg: %s\n", "debug line");
    CoreLogStatLine(13090, 0, 0, 12);
    std::vector<std::string> lines = env.LogLines();
    ASSERT_EQ(lines.size(), 4u);
    // The fake clock runs on at normal speed, so the prefix stops before the seconds. Those two
    // digits and a space follow, and the message starts at character 20.
    for (const std::string& l : lines)
        EXPECT_EQ(l.substr(0, 17), "2026-03-02 08:00:") << l;
    EXPECT_EQ(lines[0].substr(20), "Skdr: Executive '3' started");
    EXPECT_EQ(lines[1].substr(20),
              "Skdr: Unable to open 'db1.vdb'. Skipping database: Database not found");
    EXPECT_EQ(lines[2].substr(20), "SkdrDbg: debug line");
    EXPECT_EQ(lines[3].substr(20), "    Total scheduled runs: 12");
}

TEST(CoreLog, StatisticsBillingAndStatusLines) {
    CoreEnv env;
    uint32_t runs = 7;
    EXPECT_EQ(CoreStatUpdate("Agent", "Hourly.ScheduledRuns", 1, 0, &runs), 0);
    EXPECT_EQ(CoreStatUpdate("Agent", "Hourly.UsedRunTime", 1, 1, "12 Seconds"), 0);
    // A second update of the same name replaces its value in place: 7 becomes 9 and the line stays
    // first.
    runs = 9;
    EXPECT_EQ(CoreStatUpdate("Agent", "Hourly.ScheduledRuns", 1, 0, &runs), 0);
    EXPECT_EQ(testfiles::ReadFile(env.File("stats.txt")),
              "Agent.Hourly.ScheduledRuns = 9\nAgent.Hourly.UsedRunTime = 12 Seconds\n");
    uint8_t record[989] = {};
    record[273] = 1;
    EXPECT_EQ(CoreBillingWrite(32, 5001, sizeof record, record, 0), 0);
    EXPECT_EQ(CoreBillingWrite(32, 5001, 3, "abc", 0), 0);
    std::string billing = testfiles::ReadFile(env.File("billing.bin"));
    // Each record follows its length in four bytes, lowest first: 989 is 0x03DD, stored as DD 03
    // 00 00. The second length therefore starts at 4 + 989 = 993.
    ASSERT_EQ(billing.size(), 4u + 989u + 4u + 3u);
    EXPECT_EQ(billing.substr(0, 4), std::string("\xDD\x03\x00\x00", 4));
    EXPECT_EQ(billing.substr(993), std::string("\x03\x00\x00\x00"
                                               "abc",
                                               7));
    CoreSetTaskTitle("Skedrin");
    CoreSetStatusText(13262, 2);
    // The file keeps only the latest status, so nothing of the text set just before remains.
    CoreSetStatusText(13259);
    std::string status = testfiles::ReadFile(env.File("status.txt"));
    EXPECT_EQ(status, std::to_string(::getpid()) + " Skedrin: Idle\n");
}

}  // namespace
