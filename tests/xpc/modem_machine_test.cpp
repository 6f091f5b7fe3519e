// The modem machine against modemsim between two pseudo-terminals: initialisation with the
// identification choosing a second modem file, dialling to CONNECT 19200, speed cycling of a
// silent modem with its back-off, BUSY, rings with and without a listen, answer mode 1, and
// a start in state B.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "modem/modem.h"
#include "modem_rig.h"
#include "vlcore/network.h"

namespace {

using namespace xpc;
using xpctest::ModemRig;

const std::vector<std::string> kPort19200 = {"1", "0", "0", "0", "4096", "19200", "0", "sim.mdm"};

Port& P() {
    return *Proc().port;
}

// The machine's trace and the log, for a failure's report.
std::string Report(ModemRig& rig) {
    std::string all;
    for (const std::string& line : rig.env().TraceLines())
        all += line + "\n";
    return all + rig.Log();
}

// Steps the machine (a start first) until it rests in state or gives a final result.
struct Driver {
    ModemRig& rig;
    uint16_t result = 1;
    bool started = false;
    void Step() {
        result = Modem_st(started ? kModemPoll : kModemStart);
        started = true;
    }
    bool RunTo(uint16_t state, double seconds) {
        return rig.Until([&] { Step(); }, [&] { return P().modem.state == state || result != 1; },
                         seconds) &&
               P().modem.state == state;
    }
};

TEST(XpcModemMachine, DialsThroughTheIdentifiedFileToConnect19200) {
    ModemRig rig({"--book", "5552=b", "--auto", "b", "--bps", "19200"}, kPort19200,
                 {{"XPC_DISPLAY_MODEM", 1}, {"XPC_MODEM_IO", 1}});
    ASSERT_TRUE(rig.ok());
    const uint32_t dial = rig.DialBuffer(1, "5552");
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    P().requests[3] = dial;
    Leave_Port();
    Driver d{rig};
    ASSERT_TRUE(d.RunTo(kMsB, 20))
        << "state " << P().modem.state << " cause 0x" << std::hex << P().cause << "\n"
        << Report(rig);
    EXPECT_NE(Val(P().modem_files[1]), 0) << "ATI chose no second file";
    EXPECT_EQ(Val(P().connect_speed), 19200u);
    EXPECT_EQ(Val(P().kept_speed[0]), 19200u);
    EXPECT_NE(P().line_state & kLsConnected, 0);
    EXPECT_NE(P().modem_options & kMoConnected, 0u);
    EXPECT_EQ(std::string(P().dial_number), "5552");
    // The next poll after the connect timer sees the carrier and ends the machine well.
    ASSERT_TRUE(rig.Until([&] { d.Step(); }, [&] { return d.result != 1; }, 5));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(Val(P().modem.state), kMsI);
    EXPECT_NE(P().modem_state & kMfCarrier, 0);
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    P().requests[3] = 0;
    Leave_Port();
    const std::string received = rig.StopSim();
    // The dial prefix comes only from the second file.
    EXPECT_NE(received.find("ATI\nATS0=0\nAT&D2\nAT\nATDT5552\n"), std::string::npos) << received;
}

// The table of the other acceptance cases: what modemsim fakes, the modem file, and where the
// machine must end.
struct Case {
    const char* name;
    std::vector<std::string> sim;
    const char* number;  // a dial request, or none
    const char* file;    // the modem file (the standard one when null)
    uint16_t result;     // of the run
    uint16_t cause;
};

class XpcModemCases : public ::testing::TestWithParam<Case> {};

TEST_P(XpcModemCases, EndsAsExpected) {
    const Case& c = GetParam();
    ModemRig rig(c.sim, kPort19200, {}, c.file != nullptr ? c.file : xpctest::kSimModemFile);
    ASSERT_TRUE(rig.ok());
    if (c.number != nullptr) {
        const uint32_t dial = rig.DialBuffer(1, c.number);
        ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
        P().requests[3] = dial;
        Leave_Port();
    }
    Driver d{rig};
    ASSERT_TRUE(rig.Until([&] { d.Step(); }, [&] { return d.result != 1; }, 20)) << rig.Log();
    EXPECT_EQ(d.result, c.result) << rig.Log();
    EXPECT_EQ(Val(P().cause), c.cause) << rig.Log();
    EXPECT_EQ(Val(P().modem.state), kMsI);
}

// Answer mode 1: the line counts as connected without waiting for any answer (the modem here
// says nothing at all).
const char* const kAnswerMode1 =
    "[Commands]\nEscape=+++\nDialPrefix=ATDT\n[Responses]\nOK=OK\n[Attributes]\nAnswerMode=1\n";

INSTANTIATE_TEST_SUITE_P(
    Xpc, XpcModemCases,
    ::testing::Values(
        Case{"Busy", {"--book", "5552=b", "--busy", "5552"}, "5552", nullptr, 3, kMsgBusy},
        Case{"NoAnswer", {"--book", "5552=b"}, "5553", nullptr, 3, kMsgNoAnswer},
        Case{"AnswerModeOne", {"--silent", "a"}, "5552", kAnswerMode1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XpcModemMachine, ASilentModemCyclesTheSpeedsWithMoreBackOffEachCycle) {
    ModemRig rig({"--silent", "a"}, {"1", "0", "0", "0", "4096", "2400", "0", "sim.mdm"},
                 {{"XPC_FIRST_RESPONSE_TENTHS", 2}});
    ASSERT_TRUE(rig.ok());
    // The test starts the machine itself: the port's first poll would start it once more for
    // its new modem file.
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    P().state_flags &= static_cast<uint16_t>(~kPsNewPort);
    Leave_Port();
    Driver d{rig};
    std::vector<uint16_t> speeds;
    uint16_t last_state = 0xFFFF;
    uint32_t reset_wait = 0;
    auto watch = [&] {
        d.Step();
        if (P().modem.state != last_state && P().modem.state == kMsE) {
            speeds.push_back(Val(P().modem.speed_index));
            reset_wait = P().modem.suspend - Now();
        }
        last_state = P().modem.state;
    };
    ASSERT_TRUE(rig.Until(
        watch, [&] { return d.result != 1; }, 30));
    // From the port's speed up, past it back to 1200 (index 0, and 1 again) and up; the second
    // wrap ends the run with one more back-off.
    EXPECT_EQ(speeds, (std::vector<uint16_t>{2, 0, 1, 2}));
    EXPECT_EQ(d.result, 3);
    EXPECT_EQ(Val(P().cause), kMsgModemSilent);
    EXPECT_EQ(Val(P().modem.backoff), 1);
    EXPECT_EQ(Val(P().line_speed), 2400u);
    // Started again, the reset waits 100 ticks more than before the back-off.
    EXPECT_EQ(reset_wait, 110u);
    d.started = false;
    last_state = 0xFFFF;
    ASSERT_TRUE(rig.Until(
        watch, [&] { return P().modem.state == kMsP; }, 10));
    EXPECT_EQ(reset_wait, 210u);
}

TEST(XpcModemMachine, ARingIsAnsweredOnlyWhileAListenIsPending) {
    ModemRig rig({"--book", "5551=a", "--bps", "19200"}, kPort19200, {{"XPC_MODEM_IO", 1}});
    ASSERT_TRUE(rig.ok());
    Driver d{rig};
    ASSERT_TRUE(d.RunTo(kMsD, 20)) << rig.Log();
    ASSERT_TRUE(rig.Until([&] { d.Step(); }, [&] { return P().modem.phase == kPhWaitRing; }, 5));
    EXPECT_NE(P().modem_state & kMfActive, 0) << "the modem is ready";
    rig.FarWrite("ATD5551\r");
    // The rings come and go; without a listen the machine keeps waiting.
    EXPECT_FALSE(rig.Until([&] { d.Step(); }, [&] { return P().modem.state != kMsD; }, 3));
    EXPECT_NE(rig.Log().find("Modem said  RING"), std::string::npos) << rig.Log();
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    P().pending_listens = 1;
    Leave_Port();
    ASSERT_TRUE(d.RunTo(kMsB, 10)) << rig.Log();
    EXPECT_NE(P().modem_state & kMfAnswering, 0);
    EXPECT_NE(P().modem_options & kMoAnswered, 0u);
    EXPECT_EQ(Val(P().calling_end), 0u);
    EXPECT_NE(rig.FarRead().find("CONNECT 19200"), std::string::npos) << rig.FarRead();
    // A start in state B initialises again.
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    RefreshTick();
    Modem_st(kModemStart);
    EXPECT_EQ(Val(P().modem.state), kMsR);
    Leave_Port();
    d.started = true;
    ASSERT_TRUE(d.RunTo(kMsQ, 10));
    ASSERT_EQ(Enter_Port(rig.handle(), true), 0);
    P().pending_listens = 0;
    Leave_Port();
}

}  // namespace
