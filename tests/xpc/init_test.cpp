// Port set-up: the port parameters, the slot table, failures and their clean-up.
#include <gtest/gtest.h>

#include "include/vlxpc.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "xpc_env.h"

namespace {

using xpctest::XpcEnv;

// A null result means no port is set up under that number, which the tests below use to prove that
// a port is absent.
xpc::Port* PortOf(uint16_t n) {
    return xpc::Find_PortByNumber(n);
}

// The third parameter is the packet size: 0 gives 2000, 100 is raised to 253, 9000 is cut to 8000
// and 4000 stays as it is. Each row takes its own port number, since the environment is shared and
// a number in use is refused.
TEST(XpcInit, PacketSizeTable) {
    XpcEnv env;
    struct Case {
        const char* size;
        uint16_t port;
        uint16_t expected;
    } cases[] = {{"0", 1, 2000}, {"100", 2, 253}, {"9000", 3, 8000}, {"4000", 4, 4000}};
    for (const Case& c : cases) {
        uint32_t h = 0;
        ASSERT_EQ(env.InitPort("X", {std::to_string(c.port), "0", c.size, "0"}, &h), 0) << c.size;
        ASSERT_NE(PortOf(c.port), nullptr);
        EXPECT_EQ(Val(PortOf(c.port)->packet_size), c.expected) << c.size;
    }
}

// The setting's maximum plus one gives the slot count, so 99 gives 100; 0 gives 64 and 1000 is
// held to 511. The setting goes in through the constructor, so each case builds a new environment.
TEST(XpcInit, SlotCountFromMaxPorts) {
    struct Case {
        int32_t max_ports;
        uint16_t slots;
    } cases[] = {{0, 64}, {1000, 511}, {99, 100}};
    for (const Case& c : cases) {
        XpcEnv env({{"XPC_MAX_PORTS", c.max_ports}});
        uint32_t h = 0;
        ASSERT_EQ(env.InitPort("X", {"1", "0", "0", "0"}, &h), 0);
        EXPECT_EQ(Val(xpc::Proc().sds->port_slots), c.slots) << c.max_ports;
        // The slot count itself is the highest port number accepted: with 64 slots, 65 is refused
        // and 64 works.
        EXPECT_EQ(env.InitPort("X", {std::to_string(c.slots + 1), "0", "0", "0"}, &h), 0x1444);
        EXPECT_EQ(env.InitPort("X", {std::to_string(c.slots), "0", "0", "0"}, &h), 0);
    }
}

// The steps build on each other: port 5 must exist before the duplicate and repeat calls, and must
// be gone before the last set-up.
TEST(XpcInit, Failures) {
    XpcEnv env;
    uint32_t h = 0;
    EXPECT_EQ(env.InitPort("X", {"0", "0", "0", "0"}, &h), 0x1444);
    EXPECT_EQ(env.InitPort("X", {"5", "0"}, &h), 0xA2B);  // three parameters
    ASSERT_EQ(env.InitPort("X", {"5", "0", "0", "0"}, &h), 0);
    uint32_t h2 = 0;
    // Without the old handle this is a second port on a used number. The result goes to h2 so that
    // h stays valid for the calls that follow.
    EXPECT_EQ(env.InitPort("X", {"5", "0", "0", "0"}, &h2), 0xA1F);
    // Again on the existing port: the parameters apply, a changed packet size is refused.
    EXPECT_EQ(env.InitPort("X", {"5", "0", "0", "0"}, &h2, h), 0);
    // Size 0 became 2000 at the first set-up, so 300 counts as a change.
    EXPECT_EQ(env.InitPort("X", {"5", "0", "300", "0"}, &h2, h), 0xA45);
    EXPECT_EQ(XPC_Terminate(h), 0);
    // Terminating frees the number, so the same parameters succeed again below.
    EXPECT_EQ(PortOf(5), nullptr);
    EXPECT_EQ(env.InitPort("X", {"5", "0", "0", "0"}, &h), 0);
}

// Digits after COM replace the first parameter only when nothing follows them. "COM7x" and a bare
// "COM" fall back to the parameter, giving ports 3 and 4.
TEST(XpcInit, PortNameGivesTheNumber) {
    XpcEnv env;
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM7", {"3", "0", "0", "0"}, &h), 0);
    EXPECT_NE(PortOf(7), nullptr);
    EXPECT_EQ(PortOf(3), nullptr);
    ASSERT_EQ(env.InitPort("COM7x", {"3", "0", "0", "0"}, &h), 0);
    EXPECT_NE(PortOf(3), nullptr);
    ASSERT_EQ(env.InitPort("COM", {"4", "0", "0", "0"}, &h), 0);
    EXPECT_NE(PortOf(4), nullptr);
}

TEST(XpcInit, DialWaitHangupAndSpeed) {
    XpcEnv env;
    testfiles::WriteFile(env.dir() + "/auto.mdm", "");  // the modem command file of parameter 8
    struct Case {
        uint16_t port;
        const char* flags;
        const char* speed;
        const char* wait;
        const char* hangup;
        // Times are kept in ticks, 100 to the second. Hang-up is given in minutes, so 3 gives 3 *
        // 60 * 100 = 18000, and 0 gives 15 minutes, or 90000. A wait of 0 gives 6000 ticks, and
        // 5000 is cut to 99900.
        uint32_t wait_ticks, hangup_ticks, expected_speed;
    } cases[] = {
        {1, "4096", "115200", "2", "0", 400, 90000, 115200},
        {2, "4096", "0", "5000", "3", 99900, 18000, 19200},
        {3, "4096", "9600", "0", "0", 6000, 90000, 9600},
        // Twenty hours of idle time: more seconds than 16 bits hold.
        {5, "4096", "9600", "0", "1200", 6000, 7200000, 9600},
        // Without flag 0x1000 only the first six parameters count.
        {4, "0", "9600", "5000", "3", 6000, 90000, 19200},
    };
    for (const Case& c : cases) {
        uint32_t h = 0;
        ASSERT_EQ(env.InitPort("X",
                               {std::to_string(c.port), "0", "0", "0", c.flags, c.speed, "0", "",
                                c.wait, c.hangup, ""},
                               &h),
                  0);
        xpc::Port* p = PortOf(c.port);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Val(p->dial_wait_cfg), c.wait_ticks) << c.port;
        EXPECT_EQ(Val(p->idle_hangup_cfg), c.hangup_ticks) << c.port;
        // Both hang-up fields must start from the same parameter.
        EXPECT_EQ(Val(p->last_hangup_cfg), c.hangup_ticks) << c.port;
        EXPECT_EQ(Val(p->speed), c.expected_speed) << c.port;
    }
}

TEST(XpcInit, StatusesHaveTexts) {
    for (uint16_t id : {0xA08, 0xA1E, 0xA1F, 0xA24, 0xA25, 0xA2B, 0xA45, 0xA5A, 0x1433, 0x1444}) {
        // The buffer starts zeroed, and a result above 0 means a text was found for the status.
        char text[256] = {};
        EXPECT_GT(CoreLoadString(nullptr, id, text, sizeof text), 0) << std::hex << id;
    }
}

TEST(XpcInit, VersionAndPoolLock) {
    // Starting from 9 shows that the call writes all four numbers, including the zeros. It needs
    // no environment or port.
    uint16_t v[4] = {9, 9, 9, 9};
    EXPECT_EQ(XPC_Version(&v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], 0);
    XpcEnv env;
    // A non-null start value proves that the call itself stores null while no port has been set
    // up; the lock appears with the first one.
    void* lock = reinterpret_cast<void*>(1);
    XPC_GetPoolLock(&lock);
    EXPECT_EQ(lock, nullptr);
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    XPC_GetPoolLock(&lock);
    EXPECT_NE(lock, nullptr);
}

}  // namespace

namespace {

// The script is checked during set-up, so a syntax error or a missing file fails the whole call.
// An empty name is valid and means no script, and a path leading out through ".." gets the same
// status as a missing file.
TEST(XpcInit, TheConnectScriptOfParameterEleven) {
    XpcEnv env;
    testfiles::WriteFile(env.dir() + "/auto.mdm", "[Commands]\nInit=ATZ\n");
    testfiles::WriteFile(env.dir() + "/login.scr", "expect login: 30\nsend $PORT\\r\n");
    testfiles::WriteFile(env.dir() + "/bad.scr", "login now\n");
    const struct {
        uint16_t port;
        const char* script;
        uint16_t status;
    } cases[] = {{1, "login.scr", 0},
                 {2, "", 0},
                 {3, "bad.scr", CORE_ERR_SCRIPT_SYNTAX},
                 {4, "../login.scr", CORE_ERR_NO_SUCH_FILE},
                 {5, "missing.scr", CORE_ERR_NO_SUCH_FILE}};
    for (const auto& c : cases) {
        uint32_t h = 0;
        // A plain expectation rather than an assertion, so one failing row does not stop the later
        // ones.
        EXPECT_EQ(env.InitPort("X",
                               {std::to_string(c.port), "0", "0", "0", "4096", "19200", "0", "",
                                "0", "0", c.script},
                               &h),
                  c.status)
            << c.script;
        xpc::Port* p = PortOf(c.port);
        EXPECT_EQ(p != nullptr, c.status == 0) << c.script;  // a failed set-up leaves no port
        if (p != nullptr) {
            EXPECT_EQ(Val(p->script) != 0, c.script[0] != '\0') << c.script;
        }
    }
}

}  // namespace
