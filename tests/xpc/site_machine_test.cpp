// The site and negotiation machines against modemsim: a dial through the modem to a
// character-mode line and the hang-up with its phone-call record, numbers that would carry
// modem commands, BUSY and an abort while dialling; and the runaway pause outside the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "modem_rig.h"
#include "requests/netbfr.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::ModemRig;

const std::vector<std::string> kPort19200 = {"1", "0", "0", "0", "4096", "19200", "0", "sim.mdm"};

Port& P() {
    return *Proc().port;
}

std::string Report(ModemRig& rig) {
    std::string all;
    for (const std::string& line : rig.env().TraceLines())
        all += line + "\n";
    return all + rig.Log();
}

bool Done(uint32_t h) {
    return (Netbfr(h).flags() & nb::kCompleted) != 0;
}

uint32_t PayloadU32(uint32_t h, uint32_t at) {
    uint32_t v = 0;
    std::memcpy(&v, Netbfr(h).payload() + at, 4);
    return v;
}

// The first phone-call record on the core port block's list (at 616), taken off it as the
// daemon's poll takes it; 0 when there is none.
uint32_t TakePhoneCall(uint32_t core_port) {
    uint8_t* core = CorePortBlock(core_port);
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    uint32_t first = 0;
    std::memcpy(&first, core + 616, 4);
    if (first != 0) CorePoolListRemove(pool, reinterpret_cast<CorePoolList*>(core + 616), first);
    return first;
}

// The site's poll, as the daemon's master poll gives it.
void Poll() {
    Site_st(kSitePoll);
}

// Queues a request the way XPC_QueueIO hands it to the site machine.
void Queue(ModemRig& rig, uint16_t function, uint32_t netbfr) {
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    RefreshTick();
    Site_st(function, netbfr);
    Leave_Port();
}

// Polls until the modem waits for a ring or a dial.
bool ModemWaits(ModemRig& rig) {
    return rig.Until(
        Poll, [] { return P().modem.phase == kPhWaitRing; }, 20);
}

class XpcSiteDial : public ::testing::TestWithParam<uint32_t> {};

TEST_P(XpcSiteDial, DialsHangsUpAndRecordsThePhoneCall) {
    const uint32_t bps = GetParam();
    const std::string speed = std::to_string(bps);
    ModemRig rig({"--book", "5552=b", "--auto", "b", "--bps", speed},
                 {"1", "0", "0", "0", "4096", speed, "0", "sim.mdm"});
    ASSERT_TRUE(rig.ok());
    ASSERT_TRUE(ModemWaits(rig)) << rig.Log();
    EXPECT_EQ(Val(Site().state), kSiteE);
    // The call script runs once the modem connected, with its arguments.
    testfiles::WriteFile(rig.env().dir() + "/call.scr", "send <$ARGS>\\r\nexit 0\n");
    const uint32_t dial = rig.DialBuffer(1, "5552", "", 0, "call.scr\rlogin");
    const auto start = std::chrono::steady_clock::now();
    Queue(rig, kSiteDial, dial);
    ASSERT_TRUE(rig.Until(
        Poll, [&] { return Done(dial); }, 20))
        << rig.Log();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dial to connect at %u bit/s: %.2f s\n", bps, seconds);
    EXPECT_EQ(Netbfr(dial).status(), 0) << rig.Log();
    EXPECT_NE(PayloadU32(dial, 6), 0u) << "call id";
    EXPECT_EQ(PayloadU32(dial, 668), bps);
    EXPECT_EQ(Val(Site().state), kSiteN);
    EXPECT_EQ(Val(Neg().state), kNegL);
    EXPECT_EQ(Val(Proc().line->io_mode), 4) << "a call not in product mode is a character line";
    EXPECT_NE(rig.FarRead().find("<login>\r"), std::string::npos) << rig.FarRead();
    // The line carries what this end writes to the far end.
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    const char hello[] = "hello";
    Write_OutRing(reinterpret_cast<const uint8_t*>(hello), 5);
    Leave_Port();
    EXPECT_TRUE(rig.Until(
        Poll, [&] { return rig.FarRead().find("hello") != std::string::npos; }, 5));
    // The hang-up completes at once; the run-down leaves the phone-call record.
    const uint32_t hangup = rig.DialBuffer(10, "");
    Queue(rig, kSiteStop, hangup);
    EXPECT_TRUE(Done(hangup));
    EXPECT_EQ(Netbfr(hangup).status(), 0);
    uint32_t record = 0;
    ASSERT_TRUE(rig.Until(
        Poll, [&] { return (record = TakePhoneCall(rig.handle())) != 0; }, 10));
    EXPECT_EQ(CoreLogPhoneCall(record), 0);
    const std::string log = rig.Log();
    const size_t at = log.find("Phone call:");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("number \"5552\""), std::string::npos) << line;
    EXPECT_NE(line.find("speed " + speed), std::string::npos) << line;
    // After the run-down the site starts the modem again and waits.
    EXPECT_TRUE(ModemWaits(rig));
    EXPECT_NE(rig.FarRead().find("NO CARRIER"), std::string::npos) << "DTR was dropped";
}

INSTANTIATE_TEST_SUITE_P(Xpc, XpcSiteDial, ::testing::Values(19200u, 115200u),
                         [](const auto& info) { return std::to_string(info.param); });

// Numbers that would carry text of their own to the modem are refused before it sees them.
TEST(XpcSiteMachine, ANumberWithCommandsNeverReachesTheModem) {
    ModemRig rig({"--book", "5552=b", "--auto", "b", "--bps", "19200"}, kPort19200);
    ASSERT_TRUE(rig.ok());
    ASSERT_TRUE(ModemWaits(rig)) << rig.Log();
    const struct {
        const char* number;
        const char* appended;
    } cases[] = {{"5552\rATH", ""}, {"5552;H", ""}, {"5552", "x\rATH"}, {"5552\nATZ", ""}};
    for (const auto& c : cases) {
        const uint32_t dial = rig.DialBuffer(1, c.number, c.appended);
        Queue(rig, kSiteDial, dial);
        EXPECT_TRUE(Done(dial)) << c.number;
        EXPECT_EQ(Netbfr(dial).status(), kErrCallFailed) << c.number;
    }
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
        RefreshTick();
        Poll();
        Leave_Port();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(rig.Log().find("Dial refused"), std::string::npos) << rig.Log();
    // A call script is a plain file name of the data directory: nothing else is read.
    for (const char* script : {"../call.scr", "/etc/passwd", "sub/call.scr"}) {
        const uint32_t dial = rig.DialBuffer(1, "5552", "", 0, script);
        Queue(rig, kSiteDial, dial);
        EXPECT_TRUE(Done(dial)) << script;
        EXPECT_EQ(Netbfr(dial).status(), CORE_ERR_NO_SUCH_FILE) << script;
    }
    const std::string received = rig.StopSim();
    EXPECT_EQ(received.find("ATH"), std::string::npos) << received;
    EXPECT_EQ(received.find("ATD"), std::string::npos) << received;
}

struct Failure {
    const char* name;
    std::vector<std::string> sim;
    bool abort;  // abort once the dial command is out
    uint16_t status;
};

class XpcSiteFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(XpcSiteFailures, TheDialEndsWithItsCause) {
    const Failure& c = GetParam();
    ModemRig rig(c.sim, kPort19200, {{"XPC_DISPLAY_SITE", 1}, {"XPC_DISPLAY_MODEM", 1}});
    ASSERT_TRUE(rig.ok());
    ASSERT_TRUE(ModemWaits(rig)) << rig.Log();
    const uint32_t dial = rig.DialBuffer(1, "5552");
    Queue(rig, kSiteDial, dial);
    if (c.abort) {
        ASSERT_TRUE(rig.Until(
            Poll, [] { return (P().modem_state & kMfCommandSent) != 0; }, 20));
        EXPECT_FALSE(Done(dial));
        Queue(rig, kSiteAbort, 0);
    }
    ASSERT_TRUE(rig.Until(
        Poll, [&] { return Done(dial); }, 20))
        << rig.Log();
    EXPECT_EQ(Netbfr(dial).status(), c.status) << rig.Log();
    EXPECT_EQ(PayloadU32(dial, 6), 0u) << "no call id for a failed call";
    // The port goes back to waiting for the next call.
    EXPECT_TRUE(ModemWaits(rig)) << Report(rig);
}

INSTANTIATE_TEST_SUITE_P(
    Xpc, XpcSiteFailures,
    ::testing::Values(Failure{"Busy", {"--book", "5552=b", "--busy", "5552"}, false, kMsgBusy},
                      Failure{"AbortWhileDialling", {"--book", "5552=b"}, true, kErrAborted}),
    [](const auto& info) { return std::string(info.param.name); });

// The runaway pause sleeps with the port lock given up: another thread enters the port
// meanwhile.
TEST(XpcSiteMachine, ThePauseGivesThePortLockUp) {
    xpctest::XpcEnv env;
    uint32_t h = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &h), 0);
    ASSERT_EQ(Enter_Port(h, false), 0);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        Enter_Port(h, false);
        entered = true;
        Leave_Port();
    });
    Pause_OutsidePort(300);
    EXPECT_TRUE(entered.load());
    EXPECT_NE(Proc().port, nullptr);
    Leave_Port();
    other.join();
}

}  // namespace
