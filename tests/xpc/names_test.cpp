// The name exchange: two linked ports set the service-4 circuit up, trade identities and
// hellos and say goodbye; received identities of every version and length; hello sizes; a
// silent peer; and the checks of network control requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "linked_ports.h"
#include "names/name_table.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "test_files.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::LinkedPorts;
using xpctest::XpcEnv;

std::string Texts(bool second = false) {
    char name[300] = {}, other[80] = {};
    NameTable_Texts(name, sizeof name, other, sizeof other);
    return second ? other : name;
}

bool AnyLine(const XpcEnv& env, const std::string& part) {
    for (const std::string& line : env.TraceLines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(XpcNames, TwoSitesTradeNamesKeepTheLinkAndSayGoodbye) {
    LinkedPorts l({{"XPC_DISPLAY_NAME", 1}});
    ASSERT_TRUE(l.up());
    testfiles::WriteFile(l.env().dir() + "/vorlin.ini", "ServerName=SrvA\n");
    for (uint32_t p : {l.b(), l.a()})
        l.On(p, [] {
            CoreSetServiceMask(Proc().port->core_port, 0x22);
            EXPECT_EQ(Name_st(1), 1);
        });
    auto state = [&](uint32_t p) {
        uint8_t s = 0;
        l.On(p, [&] { s = Names().state; });
        return s;
    };
    auto learnt = [&](uint32_t p) {
        std::string name;
        l.On(p, [&] { name = NameTable_Count() == 1 ? Texts() : ""; });
        return name;
    };
    ASSERT_TRUE(l.PollUntil([&] {
        return state(l.a()) == 3 && state(l.b()) == 3 && !learnt(l.a()).empty() &&
               !learnt(l.b()).empty();
    }));
    for (uint32_t p : {l.a(), l.b()}) {
        EXPECT_EQ(learnt(p), "SrvA");
        l.On(p, [&] {
            EXPECT_EQ(NameTable_Mask(), 0x22u);
            EXPECT_STREQ(reinterpret_cast<const char*>(CorePortBlock(p)) + CORE_PORT_REMOTE,
                         "SrvA");
            EXPECT_NE(Val(Names().session), 0u);
        });
    }
    // A new service mask is announced with a hello and reaches the peer's table.
    l.On(l.a(), [] { CoreSetServiceMask(Proc().port->core_port, 0x2A); });
    EXPECT_TRUE(l.PollUntil([&] {
        uint32_t mask = 0;
        l.On(l.b(), [&] { mask = NameTable_Mask(); });
        return mask == 0x2A;
    }));
    // A stops: its goodbye reaches b before anything else of the hang-up.
    l.env().ClearTrace();
    l.On(l.a(), [] { EXPECT_EQ(Name_st(3), 1); });
    EXPECT_TRUE(l.PollUntil([&] { return state(l.b()) != 3; }));
    EXPECT_TRUE(AnyLine(l.env(), "SEA=R , RB")) << "b heard no goodbye";
    EXPECT_TRUE(l.PollUntil([&] { return state(l.b()) == 0; }));
    // b hung up; a's line drops as its carrier would, and a runs down to I.
    l.On(l.a(), [] { Proc().line->io_mode = 1; });
    EXPECT_TRUE(l.PollUntil([&] { return state(l.a()) == 0; }));
    l.On(l.b(), [] { EXPECT_EQ(NameTable_Count(), 0u); });
}

// A port whose name circuit is up, for messages handed to Name_IODone.
class NameMessages : public ::testing::Test {
  protected:
    void SetUp() override { Start({}); }
    void Start(std::map<std::string, int32_t> settings) {
        if (entered_) Leave_Port();
        entered_ = false;
        env_.reset();
        env_ = std::make_unique<XpcEnv>(std::move(settings));
        ASSERT_EQ(env_->InitPort("COM1", {"1", "0", "0", "0"}, &port_), 0);
        ASSERT_EQ(XPC_ProcessInit(port_, 1), 0);
        ASSERT_EQ(Enter_Port(port_, true), 0);
        entered_ = true;
        Proc().line->io_mode = 5;
        Names().state = 3;
        Names().flags = nf::kCircuitUp;
        Names().session = 0x00017777;  // no such session: sends come back at once
    }
    void TearDown() override {
        if (entered_) Leave_Port();
        env_.reset();
    }
    // A received name message of length bytes (the rest of 512 zero).
    void Receive(const std::string& message, uint16_t length) {
        uint32_t b = 0;
        uint8_t* payload = nullptr;
        ASSERT_EQ(IntAllocBuf(652, 512, 7, &b, &payload), 0);
        std::memcpy(payload, message.data(), message.size() < 512 ? message.size() : 512);
        Netbfr(b).Put<uint16_t>(nb::kLength, length);
        Name_IODone(b);
    }
    // The next message Send_NameMsg sends (its buffer comes back through the name queue).
    std::string Sent() {
        Names().flags &= static_cast<uint16_t>(~nf::kSendOut);
        Send_NameMsg();
        uint32_t b = 0;
        CoreNetbfrDequeue(port_, 652, &b);
        if (b == 0) return "";
        Netbfr n(b);
        std::string out(reinterpret_cast<const char*>(n.payload()), n.Get<uint16_t>(nb::kLength));
        CoreNetbfrFree(b);
        return out;
    }
    std::unique_ptr<XpcEnv> env_;
    uint32_t port_ = 0;
    bool entered_ = false;
};

std::string Identity(uint8_t version, const std::string& at24, const std::string& at44,
                     const std::string& at104, uint8_t pending) {
    std::string m(512, '\0');
    m[2] = static_cast<char>(version);
    m.replace(24, at24.size(), at24);
    m[40] = 0x11;
    m.replace(44, at44.size(), at44);
    m.replace(104, at104.size(), at104);
    if (pending != 0) m[184] = static_cast<char>(pending);
    return m;
}

TEST_F(NameMessages, IdentitiesOfEveryVersionAndLength) {
    const std::string long_name(300, 'N');
    const struct {
        const char* what;
        std::string message;
        uint16_t length;
        std::string name, second;
        bool pending;
        uint16_t flags;
    } cases[] = {
        {"version 2", Identity(2, "OLDSRV", "", "IGNORED", 1), 185, "OLDSRV", "", false, 0},
        {"version 7", Identity(7, "SrvB", "Acme", "CN=SrvB/O=Acme", 1), 185, "CN=SrvB/O=Acme",
         "Acme", true, 0x201},
        // Fields beyond what came are absent: no name at 104, no pending byte at 184.
        {"version 7, 60 bytes", Identity(7, "SrvB", "AcmeAcmeAcmeAcmeAcme", "CN=SrvB", 1), 60, "",
         "AcmeAcmeAcmeAcme", false, 0x201},
        {"version 7, 104 bytes", Identity(7, "SrvB", "", "CN=SrvB", 1), 104, "", "", false, 0x201},
        // A name and a second text longer than the table holds are cut.
        {"version 5, long", Identity(5, "", std::string(59, 'D') + "DDDDD", long_name, 0), 512,
         std::string(255, 'N'), std::string(60, 'D'), false, 0},
    };
    for (const auto& c : cases) {
        Names().flags = nf::kCircuitUp;
        uint16_t* core_flags = reinterpret_cast<uint16_t*>(CorePortBlock(port_) + CORE_PORT_FLAGS);
        *core_flags = 0;
        Receive(c.message, c.length);
        EXPECT_EQ(NameTable_Count(), 1u) << c.what;
        EXPECT_EQ(Texts(), c.name) << c.what;
        EXPECT_EQ(Texts(true), c.second) << c.what;
        EXPECT_EQ((*core_flags & 0x200) != 0, c.pending) << c.what;
        EXPECT_EQ(Names().flags & 0x201, c.flags) << c.what;
        EXPECT_EQ(NameTable_Mask(), 0x11u) << c.what;
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(CorePortBlock(port_)) + CORE_PORT_REMOTE),
            c.name)
            << c.what;
    }
    // A name message and a hello from a peer of version 4 or more.
    Receive(std::string("\x04\x00NEWNAME\x00", 10), 10);
    EXPECT_EQ(Texts(), "NEWNAME");
    EXPECT_EQ(Texts(true), std::string(60, 'D'));
    Receive(std::string("\x03\x44\x00\x00\x00\x00\x00", 7), 7);
    EXPECT_EQ(NameTable_Mask(), 0x44u);
    // A goodbye and an empty message both end the exchange: an immediate hang-up and, with
    // nothing to run down, back to state I.
    Receive(std::string("\x01\x00\x00", 3), 3);
    EXPECT_EQ(Val(Names().state), 0);
    // The immediate hang-up reset the line: the DTR guard time runs (the reset has used and
    // cleared the hang-up request bit).
    EXPECT_NE(Val(Proc().port->dtr_guard), 0u);
    Names().state = 3;
    Names().flags = nf::kCircuitUp;
    Receive("", 0);
    EXPECT_EQ(Val(Names().state), 0);
}

TEST_F(NameMessages, HelloSizesFollowTheSettings) {
    const struct {
        int32_t huge;
        size_t length;
    } cases[] = {{0, 11}, {100, 111}, {300, 258}};
    for (const auto& c : cases) {
        Start({{"XPC_HELLO_HUGE", c.huge}});
        CoreSetServiceMask(port_, 0x1234);
        Names().flags |= nf::kSendHello;
        const std::string hello = Sent();
        ASSERT_EQ(hello.size(), c.length) << c.huge;
        EXPECT_EQ(hello[0], 3);
        uint32_t mask = 0;
        std::memcpy(&mask, hello.data() + 1, 4);
        EXPECT_EQ(mask, 0x1234u);
        EXPECT_EQ(Val(Names().mask), 0x1234u);  // remembered as announced
    }
    // The identity and the name message.
    testfiles::WriteFile(env_->dir() + "/vorlin.ini", "ServerName=CN=Hub One/O=Acme\n");
    Names().flags |= nf::kSendIdentity | nf::kSendName;
    const std::string identity = Sent();
    ASSERT_EQ(identity.size(), 185u);
    EXPECT_EQ(identity[2], 7);
    EXPECT_EQ(identity.substr(24, 16), std::string("CN=Hub One/O=Ac") + '\0');
    EXPECT_EQ(std::string(identity.c_str() + 104), "CN=Hub One/O=Acme");
    EXPECT_EQ(Sent(), std::string("\x04\x00", 2) + "CN=Hub One/O=Acme" + '\0');
}

TEST_F(NameMessages, ASilentPeerIsHungUpAfterTheLinkCheck) {
    env_->ClearTrace();
    xpctest::SetSetting("XPC_DISPLAY_NAME", 2);
    Names().link_check = Now() + 100;
    Names().next_hello = Now() + 10000;
    EXPECT_EQ(Name_st(2), 2);  // alive
    EXPECT_EQ(Val(Names().state), 3);
    Proc().sds->tick += 200;
    Name_st(2);
    EXPECT_TRUE(AnyLine(*env_, "SEA=R , FL, I Hangup"));
    EXPECT_EQ(Val(Names().state), 0);  // nothing else to run down: back to I
    // Outside packet mode the machine fails at once; an unknown function is refused.
    Proc().line->io_mode = 1;
    EXPECT_EQ(Name_st(3), 4);  // SP in I
    Proc().line->io_mode = 5;
    EXPECT_EQ(Name_st(4), 4);
}

TEST_F(NameMessages, NetworkControlBlocksAreChecked) {
    auto Control = [&](uint16_t command, uint16_t data_length, uint16_t capacity, uint16_t size,
                       uint32_t session = 0, uint32_t call_id = 0) {
        uint32_t h = 0;
        EXPECT_EQ(CoreNetbfrAlloc(port_, 64, 64, &h), 0);
        XPC_AllocBuffer(h);
        Netbfr b(h);
        b.Put<uint16_t>(nb::kFunction, 21);
        b.Put<uint16_t>(nb::kLength, size);
        b.Put<uint32_t>(nb::kSession, session);
        uint8_t* p = b.payload();
        std::memcpy(p + 2, &command, 2);
        std::memcpy(p + 4, &call_id, 4);
        std::memcpy(p + 16, &capacity, 2);
        std::memcpy(p + 18, &data_length, 2);
        NCC_req_ACCESS(h);
        return b;
    };
    // The status of a completed request; 0xFFFF while it waits.
    auto Status = [](Netbfr b) {
        return (b.flags() & nb::kCompleted) != 0 ? b.status() : uint16_t{0xFFFF};
    };
    const struct {
        uint16_t data_length, capacity, size, status;
    } lengths[] = {{0, 0, 19, 0xA0E}, {5, 4, 40, 0xA0E}, {21, 30, 40, 0xA0E}, {20, 30, 40, 0}};
    for (const auto& c : lengths)
        EXPECT_EQ(Status(Control(1, c.data_length, c.capacity, c.size)), c.status) << c.size;
    // Command 1 gives a character-mode session, named in the buffer and the block.
    Netbfr access = Control(1, 0, 0, 20);
    ASSERT_EQ(Status(access), 0);
    const uint32_t id = access.session();
    ASSERT_NE(id, 0u);
    uint32_t in_block = 0;
    std::memcpy(&in_block, access.payload() + 8, 4);
    EXPECT_EQ(in_block, id);
    EXPECT_EQ(Session(FindSession(id)).service(), sr::kCharSession);
    // A dial is parked in slot 1; a second one while it waits is refused.
    Netbfr dial = Control(3, 0, 0, 20, id);
    EXPECT_EQ(Status(dial), 0xFFFF);
    EXPECT_EQ(Val(Proc().port->requests[1]), dial.handle());
    EXPECT_EQ(Status(Control(3, 0, 0, 20, id)), 0xA14);
    Proc().port->requests[1] = 0;
    // Set-mode commands only for the current call; unknown commands; other sessions.
    EXPECT_EQ(Status(Control(4, 0, 0, 20, id, Proc().port->call_id + 1)), 0xA14);
    EXPECT_EQ(Status(Control(10, 0, 0, 20, id)), 0xA63);
    EXPECT_EQ(Status(Control(2, 0, 0, 20, id)), 0);
    uint32_t product = 0;
    ASSERT_EQ(VC_Create(5, &product), 0);
    EXPECT_EQ(Status(Control(2, 0, 0, 20, product)), 0xAE1);
    EXPECT_EQ(Status(Control(2, 0, 0, 20, 0x00015555)), CORE_ERR_BAD_HANDLE);
    Sess_Dispatch(1, id, 0);
    EXPECT_EQ(FindSession(id), 0u);
}

}  // namespace
