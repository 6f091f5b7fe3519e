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
#include "requests/netbfr.h"
#include "site/site.h"
#include "test_files.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::LinkedPorts;

constexpr uint16_t kNameQueue = 652;

// Whether the port's name queue holds a received hello announcing the mask: completed by the
// session poll, not yet taken by the name machine.
bool HelloWaits(uint32_t port, uint32_t mask) {
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    CorePoolList head{};
    if (const uint8_t* core = CorePortBlock(port); core != nullptr)
        std::memcpy(&head, core + kNameQueue, sizeof head);
    uint32_t n = 0;
    for (uint32_t b = head.first; b != 0 && n < 64; b = CorePoolListNext(pool, b), ++n) {
        const Netbfr m(b);
        const uint8_t* p = m.payload();
        uint32_t announced = 0;
        if (m.function() != 7 || p == nullptr || m.Get<uint16_t>(nb::kLength) < 5 || p[0] != 3)
            continue;
        std::memcpy(&announced, p + 1, 4);
        if (announced == mask) return true;
    }
    return false;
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
    // a announces new masks one after the other. Whether a hello completes in b's session
    // poll or later in the poll (the site step's name tick posts receives too) is the line's
    // timing; once it completes in the session poll it must be served there. Without the
    // second sessions' part no hello is ever taken in the poll it completed in.
    int served_in_poll = 0;
    for (const uint32_t mask : {0x2Au, 0x2Bu, 0x2Cu, 0x2Du}) {
        l.On(l.a(), [&] { CoreSetServiceMask(Proc().port->core_port, mask); });
        uint32_t learnt = 0;
        bool waited = false;
        for (int round = 0; round < 1000 && learnt != mask; ++round) {
            XPC_Poll(l.a());
            l.On(l.a(), [] { Name_st(2); });
            l.On(l.b(), [&] {
                Proc().port->pkt_due = Now();  // the packet layer's receive step every poll
                MasterPoll();
                waited = waited || HelloWaits(l.b(), mask);
                learnt = NameTable_Mask();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(learnt, mask) << "the hello never reached b";
        if (!waited) ++served_in_poll;
    }
    EXPECT_GT(served_in_poll, 0) << "every hello waited on the name queue for the next poll";
    uint8_t state = 0;
    l.On(l.b(), [&] { state = Names().state; });
    EXPECT_EQ(state, 3) << "the exchange must go on";
}

}  // namespace
