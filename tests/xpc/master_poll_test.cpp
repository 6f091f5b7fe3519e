// The daemon's master poll on two linked ports: while the names are being traded, a name
// message that reaches a port is taken by the name machine in the same master poll (a second
// sessions' part after the hang-up check), so none is left waiting on the name queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "linked_ports.h"
#include "names/name_table.h"
#include "names/names.h"
#include "site/site.h"
#include "test_files.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::LinkedPorts;

constexpr uint16_t kNameQueue = 652;

uint32_t NameQueueCount(uint32_t port) {
    CorePoolList head{};
    if (const uint8_t* core = CorePortBlock(port); core != nullptr)
        std::memcpy(&head, core + kNameQueue, sizeof head);
    return head.count;
}

TEST(XpcMasterPoll, ANameMessageIsServedInThePollItArrivesIn) {
    LinkedPorts l;
    ASSERT_TRUE(l.up());
    testfiles::WriteFile(l.env().dir() + "/vorlin.ini", "ServerName=SrvA\n");
    for (uint32_t p : {l.b(), l.a()})
        l.On(p, [] {
            CoreSetServiceMask(Proc().port->core_port, 0x22);
            EXPECT_EQ(Name_st(1), 1);
        });
    auto traded = [&](uint32_t p) {
        bool done = false;
        l.On(p, [&] { done = Names().state == 3 && NameTable_Count() == 1; });
        return done;
    };
    ASSERT_TRUE(l.PollUntil([&] { return traded(l.a()) && traded(l.b()); }));

    // From here b runs as the daemon does: master polls only, its site machine running the
    // port (as after a product-mode call), its hang-up check far ahead and no carrier test
    // (the cable has no carrier line).
    l.On(l.b(), [] {
        Site().state = kSiteR;
        Site().sub = 2;  // the name machine's tick
        Proc().port->hangup_due = Now() + 1000000;
        Proc().port->modem_state |= 0x200;
    });
    l.On(l.a(), [] { CoreSetServiceMask(Proc().port->core_port, 0x2A); });
    uint32_t learnt = 0, left_waiting = 0;
    for (int round = 0; round < 1000 && learnt != 0x2A; ++round) {
        XPC_Poll(l.a());
        l.On(l.a(), [] { Name_st(2); });
        l.On(l.b(), [&] {
            Proc().port->pkt_due = Now();  // the packet layer's receive step runs every poll
            MasterPoll();
            if (NameQueueCount(l.b()) != 0) ++left_waiting;
            learnt = NameTable_Mask();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(learnt, 0x2Au) << "the hello never reached b";
    EXPECT_EQ(left_waiting, 0u) << "a name message waited on the queue for the next poll";
    uint8_t state = 0;
    l.On(l.b(), [&] { state = Names().state; });
    EXPECT_EQ(state, 3) << "the exchange must go on";
}

}  // namespace
