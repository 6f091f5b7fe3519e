// Settings read into the segment, and the hex dump.
#include <gtest/gtest.h>

#include "xpc_env.h"

namespace {

using xpctest::XpcEnv;

TEST(XpcSettings, BoundsAndInversions) {
    struct Case {
        const char* key;
        int32_t value;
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

TEST(XpcSettings, ModemTraceOptionIsNeverCleared) {
    XpcEnv env({{"XPC_MODEM_IO", 1}});
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    xpc::Port* p = xpc::Find_PortByNumber(1);
    EXPECT_NE(Val(p->modem_options & 0x80), 0u);
    xpctest::SetSetting("XPC_MODEM_IO", 0);
    EXPECT_NE(Val(p->modem_options & 0x80), 0u);
}

TEST(XpcSettings, HexDumpFoldsZeroRuns) {
    XpcEnv env;
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    uint8_t bytes[80] = {};
    for (int i = 64; i < 80; ++i)
        bytes[i] = static_cast<uint8_t>('A' + i - 64);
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
    EXPECT_EQ(env.TraceLines().size(), 3u);
}

}  // namespace
