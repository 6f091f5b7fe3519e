// Sessions on virtual circuits between two linked ports: a call meets a listen and messages of
// every size go both ways byte-exact; then the session machine's refusals, the zero-length
// message, channel numbers, pending listens and requests outside packet mode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "linked_ports.h"
#include "names/names.h"
#include "session/session.h"
#include "test_files.h"
#include "vlcore/vlcore.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::LinkedPorts;

// The sessions of both ports, for failure messages.
std::string Dump(LinkedPorts& l) {
    std::string out;
    for (uint32_t p : {l.a(), l.b()})
        l.On(p, [&] {
            for (uint32_t r = CoreSessionNext(p, 0); r != 0; r = CoreSessionNext(p, r)) {
                Session s(r);
                out += std::string(p == l.a() ? "a" : "b") + ": svc " +
                       std::to_string(s.service()) + " state " + std::to_string(s.state()) +
                       " flags " + std::to_string(s.flags()) + " ch " +
                       std::to_string(s.channel()) + " chstate " +
                       std::to_string(s.Get<uint16_t>(sr::kChanState)) + " waiting " +
                       std::to_string(s.Get<uint16_t>(sr::kWaiting)) + "\n";
            }
        });
    return out;
}

// A listen on b and a call from a for the service; the two session ids.
bool Connect(LinkedPorts& l, uint16_t service, uint32_t* sa, uint32_t* sb) {
    Netbfr listen = l.Buffer(l.b(), 2);
    listen.Put<uint16_t>(nb::kService, service);
    XPC_QueueIO(l.b(), listen.handle());
    Netbfr call = l.Buffer(l.a(), 3);
    call.Put<uint16_t>(nb::kService, service);
    XPC_QueueIO(l.a(), call.handle());
    const bool done =
        l.PollUntil([&] { return LinkedPorts::Done(listen) && LinkedPorts::Done(call); });
    *sa = call.session();
    *sb = listen.session();
    if (!done || listen.status() != 0 || call.status() != 0)
        ADD_FAILURE() << "listen " << listen.status() << ", call " << call.status() << "\n"
                      << Dump(l);
    return done && listen.status() == 0 && call.status() == 0;
}

std::string Payload(const Netbfr& b) {
    return std::string(reinterpret_cast<const char*>(b.payload()), b.Get<uint16_t>(nb::kLength));
}

TEST(XpcSessions, MessagesOfEverySizeGoBothWays) {
    for (bool product : {true, false}) {
        // A peer outside product mode speaks the plain protocol: the normal frame format.
        LinkedPorts l(product ? std::map<std::string, int32_t>{}
                              : std::map<std::string, int32_t>{{"XPC_ENH_FORMAT_OFF", 1}},
                      product);
        ASSERT_TRUE(l.up());
        const uint16_t service = product ? 5 : 12;
        uint32_t sa = 0, sb = 0;
        ASSERT_TRUE(Connect(l, service, &sa, &sb)) << product;
        std::mt19937 rng(product ? 1 : 2);
        for (int round = 0; round < 24; ++round) {
            const bool from_a = round % 2 == 0;
            const uint16_t size = round == 0 ? 1 : static_cast<uint16_t>(1 + rng() % 200);
            std::string text(size, '\0');
            for (char& c : text)
                c = static_cast<char>(rng());
            Netbfr send = l.Buffer(from_a ? l.a() : l.b(), 6, 200);
            send.Put<uint32_t>(nb::kSession, from_a ? sa : sb);
            send.Put<uint16_t>(nb::kLength, size);
            std::memcpy(send.payload(), text.data(), size);
            XPC_QueueIO(from_a ? l.a() : l.b(), send.handle());
            // A message comes whole in product mode; outside it the bytes are a stream that
            // receives take as they arrive.
            std::string got;
            while (got.size() < text.size()) {
                Netbfr receive = l.Buffer(from_a ? l.b() : l.a(), 7, 256);
                receive.Put<uint32_t>(nb::kSession, from_a ? sb : sa);
                XPC_QueueIO(from_a ? l.b() : l.a(), receive.handle());
                ASSERT_TRUE(l.PollUntil([&] { return LinkedPorts::Done(receive); }))
                    << round << " receive " << receive.status() << "\n"
                    << Dump(l);
                ASSERT_EQ(receive.status(), 0);
                got += Payload(receive);
                if (product) break;
            }
            ASSERT_TRUE(l.PollUntil([&] { return LinkedPorts::Done(send); }));
            EXPECT_EQ(send.status(), 0);
            EXPECT_TRUE(got == text) << "message " << round << " of " << size << " product "
                                     << product << ": " << got.size() << " bytes";
        }
        // Both ends counted the messages; a close on one end ends the other's receive.
        l.On(l.a(), [&] { EXPECT_EQ(Val(Proc().port->msgs_sent), 12); });
        Netbfr waiting = l.Buffer(l.b(), 7);
        waiting.Put<uint32_t>(nb::kSession, sb);
        XPC_QueueIO(l.b(), waiting.handle());
        ASSERT_EQ(CoreNetEnter(), 0);
        EXPECT_EQ(XPC_CloseSession(l.a(), sa), 0);
        CoreNetLeave();
        EXPECT_TRUE(l.PollUntil([&] { return LinkedPorts::Done(waiting); }));
        EXPECT_EQ(waiting.status(), 0xA02);
        // The user closes its end too (the record was handed to it).
        ASSERT_EQ(CoreNetEnter(), 0);
        EXPECT_EQ(XPC_CloseSession(l.b(), sb), 0);
        CoreNetLeave();
        // Both circuits are gone, channels and records.
        EXPECT_TRUE(l.PollUntil([&] {
            bool gone = true;
            for (uint32_t p : {l.a(), l.b()})
                l.On(p, [&] {
                    for (uint32_t r = CoreSessionNext(p, 0); r != 0; r = CoreSessionNext(p, r))
                        gone = gone && Session(r).service() == sr::kAnyService;
                });
            return gone;
        })) << Dump(l);
    }
}

TEST(XpcSessions, RefusalsOfTheSessionMachine) {
    LinkedPorts l({{"XPC_ENH_FORMAT_OFF", 1}});  // the normal format's window of 15
    ASSERT_TRUE(l.up());
    // Fifteen channels in use: no circuit for a call.
    uint8_t saved[1024];
    l.On(l.a(), [&] {
        std::memcpy(saved, Proc().port->channel_map, sizeof saved);
        for (int n = 1; n <= 15; ++n)
            Proc().port->channel_map[n] = 1;
    });
    Netbfr call = l.Buffer(l.a(), 3);
    call.Put<uint16_t>(nb::kService, 5);
    ASSERT_TRUE(l.Run(l.a(), call));
    EXPECT_EQ(call.status(), 0xA01);
    l.On(l.a(), [&] { std::memcpy(Proc().port->channel_map, saved, sizeof saved); });
    // A send in state 0 is refused with 0xA02, in state 1 with 0xA1D.
    const struct {
        uint16_t state;
        uint16_t status;
    } sends[] = {{0, 0xA02}, {1, 0xA1D}, {2, 0xA1D}, {5, 0xA02}};
    for (const auto& c : sends) {
        uint32_t id = 0;
        l.On(l.a(), [&] {
            ASSERT_EQ(VC_Create(5, &id), 0);
            Session(FindSession(id)).Put<uint16_t>(sr::kState, c.state);
        });
        Netbfr send = l.Buffer(l.a(), 6);
        send.Put<uint32_t>(nb::kSession, id);
        send.Put<uint16_t>(nb::kLength, 10);
        XPC_QueueIO(l.a(), send.handle());
        EXPECT_TRUE(LinkedPorts::Done(send));
        EXPECT_EQ(send.status(), c.status) << c.state;
        l.On(l.a(), [&] {
            Session s(FindSession(id));
            s.Put<uint16_t>(sr::kState, 0);
            Close_Session(id, false);
        });
    }
    // A request for a session that does not exist.
    Netbfr stray = l.Buffer(l.a(), 7);
    stray.Put<uint32_t>(nb::kSession, 0x00017777);
    ASSERT_TRUE(l.Run(l.a(), stray));
    EXPECT_EQ(stray.status(), 0xA02);
}

TEST(XpcSessions, AZeroLengthMessageClosesTheSession) {
    LinkedPorts l;
    ASSERT_TRUE(l.up());
    uint32_t sa = 0, sb = 0;
    ASSERT_TRUE(Connect(l, 5, &sa, &sb));
    Netbfr receive = l.Buffer(l.b(), 7);
    receive.Put<uint32_t>(nb::kSession, sb);
    XPC_QueueIO(l.b(), receive.handle());
    // A header that announces 0 bytes, written on a's channel directly.
    l.On(l.a(), [&] {
        uint8_t header[3] = {0, 0, 9};
        DeviceRequest& r = Proc().port->request;
        r.user = Session(FindSession(sa)).channel();
        r.length = 3;
        Proc().request_data = header;
        EXPECT_EQ(Do_DevFct(17), 0);
        Proc().request_data = nullptr;
    });
    ASSERT_TRUE(l.PollUntil([&] { return LinkedPorts::Done(receive); }));
    EXPECT_EQ(receive.status(), 0xA02);
    EXPECT_NE(testfiles::ReadFile(l.env().dir() + "/vorlin.log")
                  .find("XPC: Sess-Rcv: zero lengthed message rcv'd"),
              std::string::npos);
}

TEST(XpcSessions, ChannelNumbersListensAndPacketMode) {
    LinkedPorts l;
    ASSERT_TRUE(l.up());
    // Channel 1023 of the enhanced format's window is freed with its circuit.
    l.On(l.a(), [] {
        Port* p = Proc().port;
        uint8_t saved[1024];
        std::memcpy(saved, p->channel_map, sizeof saved);
        p->window = 1023;
        for (int n = 1; n < 1023; ++n)
            p->channel_map[n] = 1;
        uint32_t record = 0;
        ASSERT_EQ(VC_CreateRecord(5, &record), 0);
        EXPECT_EQ(Session(record).channel(), 1023);
        EXPECT_EQ(p->channel_map[1023], 1);
        VC_Destroy(record);
        EXPECT_EQ(p->channel_map[1023], 0);
        EXPECT_EQ(CoreSessionBlock(record), nullptr);
        std::memcpy(p->channel_map, saved, sizeof saved);
    });
    // A second listen on a service gives 0x91C.
    Netbfr first = l.Buffer(l.b(), 2);
    first.Put<uint16_t>(nb::kService, 6);
    XPC_QueueIO(l.b(), first.handle());
    EXPECT_FALSE(LinkedPorts::Done(first));
    Netbfr second = l.Buffer(l.b(), 2);
    second.Put<uint16_t>(nb::kService, 6);
    ASSERT_TRUE(l.Run(l.b(), second));
    EXPECT_EQ(second.status(), 0x91C);
    // Outside packet mode a request closes its session with 0xA02.
    uint32_t sa = 0, sb = 0;
    ASSERT_TRUE(Connect(l, 8, &sa, &sb));
    l.On(l.a(), [] { Proc().line->io_mode = 3; });
    Netbfr send = l.Buffer(l.a(), 6);
    send.Put<uint32_t>(nb::kSession, sa);
    send.Put<uint16_t>(nb::kLength, 4);
    XPC_QueueIO(l.a(), send.handle());
    EXPECT_TRUE(LinkedPorts::Done(send));
    EXPECT_EQ(send.status(), 0xA02);
    l.On(l.a(), [&] {
        const Session s(FindSession(sa));  // the user's record stays until the user closes it
        EXPECT_TRUE(s.state() == 0 || s.state() == 5) << s.state();  // idle or closing
        EXPECT_NE(s.flags() & sr::kDestroy, 0);
    });
}

TEST(XpcSessions, AListenWhileThePortWaitsForItsLinkCompletesLater) {
    LinkedPorts l;
    ASSERT_TRUE(l.up());
    // The name exchange is under way but the line is not back in packet mode yet.
    uint16_t mode = 0;
    l.On(l.b(), [&] {
        mode = Proc().line->io_mode;
        Proc().line->io_mode = 3;
        Names().state = 1;
    });
    Netbfr listen = l.Buffer(l.b(), 2);
    listen.Put<uint16_t>(nb::kService, 7);
    XPC_QueueIO(l.b(), listen.handle());
    EXPECT_FALSE(LinkedPorts::Done(listen));
    EXPECT_EQ(listen.status(), 0xA02);
    l.On(l.b(), [&] {
        EXPECT_EQ(Val(Proc().port->listens[7]), listen.handle());
        EXPECT_EQ(Val(Proc().port->pending_listens), 1);
        Proc().line->io_mode = mode;
        Names().state = 0;
    });
    Netbfr call = l.Buffer(l.a(), 3);
    call.Put<uint16_t>(nb::kService, 7);
    XPC_QueueIO(l.a(), call.handle());
    ASSERT_TRUE(l.PollUntil([&] { return LinkedPorts::Done(listen) && LinkedPorts::Done(call); }));
    EXPECT_EQ(listen.status(), 0);
    EXPECT_EQ(call.status(), 0);
    EXPECT_NE(listen.session(), 0u);
    l.On(l.b(), [&] { EXPECT_EQ(Val(Proc().port->pending_listens), 0); });
}

TEST(XpcSessions, ACallNamesTheConnectedRemoteOrItsDirectoryName) {
    LinkedPorts l;
    ASSERT_TRUE(l.up());
    testfiles::WriteFile(l.env().dir() + "/vorlin.ini", "ServerName=SrvA\n");
    const std::string vldb = std::string(VORLIN_BIN_DIR) + "/vldb";
    ASSERT_EQ(std::system((vldb + " server --name 'CN=SrvB/O=Acme' >/dev/null 2>&1").c_str()), 0);
    std::strcpy(reinterpret_cast<char*>(CorePortBlock(l.a())) + CORE_PORT_REMOTE, "SrvB");
    Netbfr listen = l.Buffer(l.b(), 2);
    listen.Put<uint16_t>(nb::kService, 9);
    XPC_QueueIO(l.b(), listen.handle());
    const struct {
        std::string name;
        uint16_t status;
    } cases[] = {{"Other", 0xA10}, {"CN=SrvB/O=Acmf", 0xA10}, {"CN=SrvB/O=Acme", 0}};
    for (const auto& c : cases) {
        Netbfr call = l.Buffer(l.a(), 3);
        call.Put<uint16_t>(nb::kService, 9);
        const auto length = static_cast<uint16_t>(c.name.size() + 1);
        std::memcpy(call.payload(), &length, 2);
        std::memcpy(call.payload() + 4, c.name.c_str(), c.name.size() + 1);
        ASSERT_TRUE(l.Run(l.a(), call)) << c.name;
        EXPECT_EQ(call.status(), c.status) << c.name;
    }
}

}  // namespace
