// Settings read into the segment, the hex dump, the statistics, the probe and the console.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "include/vlxpc.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"

namespace {

using xpctest::XpcEnv;

// The rows run in order in one environment, each writing its setting after the port is up and
// reading it back at once, so a change has to show without another InitPort. For the buffer size,
// 0 gives the default 4096, 1000 is raised to 1024, 40000 is cut to 30720 and 5000 passes
// unchanged. The hangup key is stored inverted: 1 reads back as log_hangup 0.
TEST(XpcSettings, BoundsAndInversions) {
    struct Case {
        const char* key;
        int32_t value;
        // A plain function pointer, so the setting is read when the loop calls it and not when the
        // table is built. A lambda converts to it only if it returns exactly uint32_t, hence the
        // uint32_t{} around some fields.
        uint32_t (*read)();
        uint32_t expected;
    } cases[] = {
        {"XPC_DRIVER_RW_BUFSIZE", 0, [] { return xpc::Settings().rw_bufsize; }, 4096},
        {"XPC_DRIVER_RW_BUFSIZE", 1000, [] { return xpc::Settings().rw_bufsize; }, 1024},
        {"XPC_DRIVER_RW_BUFSIZE", 40000, [] { return xpc::Settings().rw_bufsize; }, 30720},
        {"XPC_DRIVER_RW_BUFSIZE", 5000, [] { return xpc::Settings().rw_bufsize; }, 5000},
        {"XPC_ACK_THRESHOLD", 0, [] { return uint32_t{xpc::Settings().ack_threshold}; }, 4},
        {"XPC_ACK_THRESHOLD", 12, [] { return uint32_t{xpc::Settings().ack_threshold}; }, 10},
        {"XPC_RCVPKT_BUFFERING", 0, [] { return uint32_t{xpc::Settings().rcvpkt_buffering}; }, 8},
        {"XPC_DONTLOGHANGUP", 1, [] { return xpc::Settings().log_hangup; }, 0},
        {"XPC_DONTLOGHANGUP", 0, [] { return xpc::Settings().log_hangup; }, 1},
        {"XPC_REXMT_TIMER", 3, [] { return uint32_t{xpc::Settings().rexmt_timer}; }, 300},
        {"XPC_ENH_FORMAT_OFF", 1, [] { return xpc::Settings().flags & xpc::kEnhFormatOff; },
         xpc::kEnhFormatOff},
    };
    XpcEnv env;
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    for (const Case& c : cases) {
        xpctest::SetSetting(c.key, c.value);
        EXPECT_EQ(c.read(), c.expected) << c.key << "=" << c.value;
    }
}

// The option is sticky: setting 1 before the port starts turns on bit 0x80, and a later 0 leaves
// it on in the same port record.
TEST(XpcSettings, ModemTraceOptionIsNeverCleared) {
    XpcEnv env({{"XPC_MODEM_IO", 1}});
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    xpc::Port* p = xpc::Find_PortByNumber(1);
    EXPECT_NE(Val(p->modem_options & 0x80), 0u);
    xpctest::SetSetting("XPC_MODEM_IO", 0);
    EXPECT_NE(Val(p->modem_options & 0x80), 0u);
}

// The 64 leading zeros become one line that gives their count, and the last 16 bytes, 'A' (i = 64)
// to 'P' (i = 79), fill one ordinary row.
TEST(XpcSettings, HexDumpFoldsZeroRuns) {
    XpcEnv env;
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    uint8_t bytes[80] = {};
    for (int i = 64; i < 80; ++i)
        bytes[i] = static_cast<uint8_t>('A' + i - 64);
    // Drops what was traced before, so the line count below covers the dump alone.
    env.ClearTrace();
    xpc::HexDump(bytes, sizeof bytes);
    auto lines = env.TraceLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("64"), std::string::npos);
    EXPECT_NE(lines[1].find("ABCDEFGHIJKLMNOP"), std::string::npos);
    // Zeros at the end are shown, not folded.
    env.ClearTrace();
    uint8_t zeros[40] = {};
    xpc::HexDump(zeros, sizeof zeros);
    // 40 bytes make rows of 16, 16 and 8; folding would have left fewer lines.
    EXPECT_EQ(env.TraceLines().size(), 3u);
}

}  // namespace

namespace {

// The port's statistics as published and as the probe reports them, from one set of values.
void FillPort(xpc::Port* p, bool running) {
    // Only the line state depends on running. The speed and session count are filled in either
    // way, so a report that omits them does so because of the state, not because they are zero.
    p->line_state = running ? xpc::kLsRunning : 0;
    p->calling_end = 1;
    std::strcpy(p->remote_name, "CN=Hub/O=Acme");
    std::strcpy(reinterpret_cast<char*>(CorePortBlock(p->core_port)) + CORE_PORT_REMOTE,
                "CN=Hub/O=Acme");
    p->connect_speed = 19200;
    p->carrier_speed = 0;
    p->active_sessions = 2;
    // Totals are the current plus the last values: 5 + 2 = 7 messages sent, 1000 + 24 = 1024 bytes
    // received, and 3 + 1 = 4 CRC errors, whose last count sits at index 1 of last_errors.
    p->cur_sent.messages = 5;
    p->last_sent.messages = 2;
    p->cur_rcvd.bytes = 1000;
    p->last_rcvd.bytes = 24;
    p->line.crc_errors = 3;
    p->last_errors[1] = 1;
}

TEST(XpcReport, StatisticsArePublishedByThePortsName) {
    for (bool running : {true, false}) {
        XpcEnv env;
        CoreInit(0, nullptr);  // the log directory of this environment
        uint32_t h = 0;
        ASSERT_EQ(env.InitPort("COM3", {"3", "0", "0", "0"}, &h), 0);
        FillPort(xpc::Find_PortByNumber(3), running);
        ASSERT_EQ(XPC_StatUpdate(h), 0);
        const std::string stats = testfiles::ReadFile(env.dir() + "/stats.txt");
        const char* status = running ? "XPC.COM3.Status = Connected (calling end) to Hub/Acme\n"
                                     : "XPC.COM3.Status = Calling Hub/Acme\n";
        EXPECT_NE(stats.find(status), std::string::npos) << stats;
        // Equality with running checks both directions: the line must be there on a running port
        // and missing otherwise.
        EXPECT_EQ(stats.find("XPC.COM3.Speed.Port = 19200\n") != std::string::npos, running);
        EXPECT_EQ(stats.find("XPC.COM3.Sessions.Active = 2\n") != std::string::npos, running);
        EXPECT_EQ(stats.find("Speed.Carrier"), std::string::npos);  // not known
        // The counters are published in both states, and those at zero are written too.
        for (const char* line :
             {"XPC.COM3.UserMsgs.Sent = 7\n", "XPC.COM3.UserMsgs.Received = 0\n",
              "XPC.COM3.UserBytes.Received = 1024\n", "XPC.COM3.Errors.CRC = 4\n",
              "XPC.COM3.Errors.RetransmittedPackets = 0\n", "XPC.COM3.Errors.Port = 0\n"})
            EXPECT_NE(stats.find(line), std::string::npos) << line << stats;
        EXPECT_EQ(XPC_StatUpdate(0), 0xA25);
        CoreTerm();
    }
}

TEST(XpcReport, TheProbeAppendsTheReport) {
    XpcEnv env({{"XPC_SHOW_FLAGS", 1}});
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM3", {"3", "0", "0", "0"}, &h), 0);
    FillPort(xpc::Find_PortByNumber(3), true);
    // The report goes to the handle at index 1; it starts with size 0, so the probe has to grow
    // it.
    CoreHandle targets[2] = {0, 0};
    ASSERT_EQ(CoreHandleAlloc(1, 0, &targets[1]), 0);
    ASSERT_EQ(XPC_Probe(h, 1, targets), 0);
    // Locks the block and reads its size anew on each call, since a probe may have grown it. The
    // copy is bounded by that size, and the second string then ends at the first NUL.
    auto text = [&] {
        std::string t(static_cast<const char*>(CoreHandleLock(targets[1])),
                      CoreHandleSize(targets[1]));
        CoreHandleUnlock(targets[1]);
        return std::string(t.c_str());
    };
    const std::string report = text();
    // rfind from position 0 can match only at the very start, so this is a prefix check.
    EXPECT_EQ(report.rfind("\nConnected (calling end) to Hub/Acme\n\nCurrent call\n\n"
                           "     19200  Connect speed\n         2  Active sessions\n"
                           "         7  Messages sent\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("         4  CRC errors\n"), std::string::npos) << report;
    EXPECT_NE(report.find("XPC Memory Pool ("), std::string::npos);
    EXPECT_NE(report.find("  Root          1 - "), std::string::npos) << report;
    EXPECT_NE(report.find("\nEnhanced Packet Format: DISABLED\n"), std::string::npos);
    EXPECT_EQ(report.find("Status = 0x"), std::string::npos);  // only with XPC_SHOW_FLAGS 2
    // A second report follows the first; a port that is not there says so.
    EXPECT_EQ(XPC_Probe(0xFFFF, 1, targets), 0xA25);
    // Only the refused probe ran in between, so the growth is the text it appended despite its
    // error status.
    EXPECT_GT(text().size(), report.size());
    EXPECT_EQ(XPC_Probe(h, 0, nullptr), 0x1446);
    CoreHandleFree(targets[1]);
}

}  // namespace

namespace {

TEST(XpcReport, TheDaemonsConsoleOpensOnceWithTheSetting) {
    struct sigaction old {};
    // A null new action only reads the current one. Opening the console makes the process ignore
    // SIGINT, so the old action is kept to be put back at the end of each pass.
    sigaction(SIGINT, nullptr, &old);
    for (int32_t setting : {0, 1}) {
        XpcEnv env({{"XPC_CONSOLE", setting}});
        uint32_t h = 0;
        ASSERT_EQ(env.InitPort("COM3", {"3", "0", "0", "0"}, &h), 0);
        xpc::Proc().sds->daemon = 0;  // the test process registered itself as the owner
        XPC_LogPrintf("not the daemon");
        EXPECT_EQ(xpc::Proc().sds->flags & xpc::kConsoleOpened, 0u);
        // With its own pid recorded, this process counts as the daemon, and the next log call
        // opens the console if the setting is 1.
        xpc::Proc().sds->daemon = static_cast<uint32_t>(::getpid());
        XPC_LogPrintf("the daemon");
        EXPECT_EQ((xpc::Proc().sds->flags & xpc::kConsoleOpened) != 0, setting != 0);
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler == SIG_IGN, setting != 0);
        xpc::Proc().sds->daemon = 0;
        // Signal actions belong to the whole process: left ignored, SIGINT would no longer stop
        // the test program.
        sigaction(SIGINT, &old, nullptr);
    }
}

}  // namespace
