// The request interface with real network buffers of the core: function codes, listens,
// port parameters carried in a buffer, completion through the event or an owner queue, and
// waits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "driver.h"
#include "include/vlxpc.h"
#include "pty_port.h"
#include "requests/netbfr.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using xpctest::XpcEnv;
using namespace xpc;

class RequestTest : public xpctest::PtyPortTest {
  protected:
    uint16_t Run(Netbfr b) {
        XPC_QueueIO(port_, b.handle());
        EXPECT_EQ(XPC_Wait(port_, b.handle(), 1), 0);
        return b.status();
    }
};

TEST_F(RequestTest, FunctionCodes) {
    const struct {
        uint16_t function;
        uint16_t status;
    } cases[] = {{0, 0xA2D},  {8, 0xA2D},   {9, 0xA2D}, {14, 0xA2D}, {26, 0xA2D},
                 {28, 0xA2D}, {999, 0xA2D}, {4, 0},     {5, 0},      {27, 0xA20}};
    for (const auto& c : cases)
        EXPECT_EQ(Run(Buffer(c.function)), c.status) << c.function;
}

TEST_F(RequestTest, ListensAreCheckedBeforeACircuitIsMade) {
    Netbfr far = Buffer(2);
    far.Put<uint16_t>(nb::kService, 32);
    EXPECT_EQ(Run(far), 0x90A);
    Netbfr chars = Buffer(2);
    chars.Put<uint16_t>(nb::kService, 12);
    EXPECT_EQ(Run(chars), 0xA14);  // the character-mode service needs packet mode
    ASSERT_EQ(Enter_Port(port_, false), 0);
    Proc().port->listens[3] = 0x1234;
    Leave_Port();
    Netbfr again = Buffer(2);
    again.Put<uint16_t>(nb::kService, 3);
    EXPECT_EQ(Run(again), 0x91C);
    Netbfr call = Buffer(3);
    call.Put<uint16_t>(nb::kService, 12);
    EXPECT_EQ(Run(call), 0xA14);  // no link
}

TEST_F(RequestTest, ACallInProductModeNamesTheConnectedRemote) {
    ASSERT_EQ(Enter_Port(port_, false), 0);
    // The device's first open resets the line (the site machine starts): open it first.
    Attach_PortDevice();
    Proc().line->io_mode = 5;  // packet mode
    Proc().port->product_mode = 1;
    std::strcpy(reinterpret_cast<char*>(CorePortBlock(port_)) + CORE_PORT_REMOTE, "HUB");
    Leave_Port();
    const struct {
        uint16_t length;
        std::string name;
        uint16_t status;
    } cases[] = {{4, "HUB", 0},  // accepted: the call waits for the peer's answer
                 {4, "HUX", 0xA10},
                 // A length far beyond the payload is bounded by it: the name runs to its end.
                 {0xFFFF, std::string(196, 'H'), 0xA10},
                 {0, "", 0}};
    for (const auto& c : cases) {
        Netbfr b = Buffer(3, 200);
        b.Put<uint16_t>(nb::kService, 1);
        std::memcpy(b.payload(), &c.length, 2);
        std::memcpy(b.payload() + 4, c.name.data(), c.name.size());
        if (c.status != 0) {
            EXPECT_EQ(Run(b), c.status) << c.name;
            continue;
        }
        XPC_QueueIO(port_, b.handle());
        EXPECT_EQ(b.flags() & nb::kCompleted, 0) << c.name;
        ASSERT_NE(b.session(), 0u) << c.name;
        // Closing the session ends the call.
        ASSERT_EQ(CoreNetEnter(), 0);
        EXPECT_EQ(XPC_CloseSession(port_, b.session()), 0);
        CoreNetLeave();
        EXPECT_EQ(XPC_Wait(port_, b.handle(), 1), 0);
        EXPECT_EQ(b.status(), 0xA02) << c.name;
    }
    ASSERT_EQ(Enter_Port(port_, false), 0);
    Proc().line->io_mode = 1;
    Proc().port->product_mode = 0;
    Leave_Port();
}

TEST_F(RequestTest, PortParametersInABuffer) {
    Netbfr b = Buffer(12);
    const char* texts[] = {"COM1", "1", "0", "0", "0", "4096", "9600"};
    const uint16_t count = 7;
    std::memcpy(b.payload(), &count, 2);
    std::memcpy(b.payload() + 2, texts, sizeof texts);
    EXPECT_EQ(Run(b), 0);
    ASSERT_EQ(Enter_Port(port_, false), 0);
    EXPECT_EQ(Val(Proc().port->speed), 9600u);
    Leave_Port();
    uint16_t flags = 0;
    std::memcpy(&flags, CorePortBlock(port_) + CORE_PORT_FLAGS, 2);
    EXPECT_EQ(flags, 4096);
    // More than 17 parameters are refused; nothing is read past the payload.
    Netbfr many = Buffer(12);
    const uint16_t eighteen = 18;
    std::memcpy(many.payload(), &eighteen, 2);
    EXPECT_EQ(Run(many), 0xA2B);
}

TEST_F(RequestTest, WaitsAndCompletion) {
    // Wait 0 on a buffer that is not complete returns at once.
    Netbfr open = Buffer(4);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(XPC_Wait(port_, open.handle(), 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(open.status(), 0xFFFF);
    // Mode 2 returns after the first wait that times out.
    open.Put<uint32_t>(nb::kWaitTimeout, 50);
    EXPECT_EQ(XPC_WaitExtended(port_, open.handle(), 2), CORE_ERR_WAIT_TIMEOUT);
    // A buffer completed from another thread wakes a waiter of mode 1.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XPC_QueueIO(port_, open.handle());
    });
    EXPECT_EQ(XPC_WaitExtended(port_, open.handle(), 1), 0);
    later.join();
    EXPECT_EQ(open.status(), 0);
    // The driver's own buffers go to their owner queue in the core port block.
    ASSERT_EQ(Enter_Port(port_, false), 0);
    uint32_t own = 0;
    uint8_t* payload = nullptr;
    ASSERT_EQ(IntAllocBuf(652, 100, 7, &own, &payload), 0);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(Netbfr(own).service(), 4);
    Complete_Request(own, 0x1234);
    Leave_Port();
    uint32_t got = 0;
    ASSERT_EQ(CoreNetbfrDequeue(port_, 652, &got), 0);
    EXPECT_EQ(got, own);
    EXPECT_EQ(Netbfr(own).status(), 0x1234);
    ASSERT_EQ(CoreNetbfrDequeue(port_, 652, &got), 0);
    EXPECT_EQ(got, 0u);
    CoreNetbfrFree(own);
    // The port's own listen buffer waits in request slot 0.
    ASSERT_EQ(Enter_Port(port_, false), 0);
    EXPECT_NE(Netbfr(Proc().port->requests[0]).payload(), nullptr);
    Leave_Port();
}

// A client that finds the registered daemon gone, at set-up and on a wait that times out,
// clears the daemon's marks and entry, ends the buffers it held with 0xA08 (before, the wait
// never ended) and starts another daemon.
TEST(DeadDaemon, ClientsEndItsBuffersWith0xA08) {
    XpcEnv env;
    uint32_t port = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &port), 0);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    std::vector<uint32_t> buffers;
    auto buffer = [&](uint16_t function) {
        uint32_t h = 0;
        EXPECT_EQ(CoreNetbfrAlloc(port, 200, 200, &h), 0);
        XPC_AllocBuffer(h);
        buffers.push_back(h);
        Netbfr b(h);
        b.Put<uint16_t>(nb::kFunction, function);
        b.Put<uint16_t>(nb::kStatus, 0xFFFF);
        b.Put<uint32_t>(nb::kWaitTimeout, 50);
        return b;
    };
    // The daemon held a dial and a listen; it had an entry of its own on the port.
    auto die = [&](Netbfr held, Netbfr listen) {
        ASSERT_EQ(Enter_Port(port, false), 0);
        Sds* sds = Proc().sds;
        sds->daemon = static_cast<uint32_t>(gone);
        sds->daemon_started = sds->pulse_created = 1;
        Proc().port->requests[3] = held.handle();
        if (listen.valid()) {
            Proc().port->listens[5] = listen.handle();
            Proc().port->pending_listens = 1;
        }
        Leave_Port();
    };
    auto check = [&](Netbfr held) {
        EXPECT_EQ(held.status(), kErrBufferClosed);
        ASSERT_EQ(Enter_Port(port, false), 0);
        EXPECT_NE(Val(Proc().sds->daemon), static_cast<uint32_t>(gone));
        EXPECT_EQ(Val(Proc().sds->pulse_created), 0u);
        EXPECT_EQ(Val(Proc().port->requests[3]), 0u);
        EXPECT_EQ(Val(Proc().port->pending_listens), 0);
        Leave_Port();
        // The daemon started in its place finds no port in this test's settings and ends.
        const uint32_t started = CoreLastStartedProcess();
        for (int i = 0; i < 500 && started != 0 && CoreProcessAlive(started) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(CoreProcessAlive(started), 0);
    };
    Netbfr dial = buffer(1), listen = buffer(2);
    die(dial, listen);
    // At set-up: the test process comes as a client.
    ASSERT_EQ(XPC_ProcessInit(port, 1), 0);
    EXPECT_EQ(XPC_Wait(port, dial.handle(), 1), 0);
    EXPECT_EQ(listen.status(), kErrBufferClosed);
    check(dial);
    // On a wait that times out.
    Netbfr second = buffer(1);
    die(second, Netbfr(0));
    EXPECT_EQ(XPC_Wait(port, second.handle(), 1), 0);
    check(second);
    EXPECT_NE(testfiles::ReadFile(env.dir() + "/vorlin.log").find("has gone; another is started"),
              std::string::npos);
    for (uint32_t b : buffers) {
        XPC_FreeBuffer(b);
        CoreNetbfrFree(b);
    }
}

TEST_F(RequestTest, ScriptCallbacksReadWriteAndTestTheCarrier) {
    ASSERT_EQ(Enter_Port(port_, true), 0);  // as the script engine runs: port and region held
    ASSERT_EQ(Attach_PortDevice(), 0);
    EXPECT_EQ(XPC_Comm_Write(nullptr, reinterpret_cast<const uint8_t*>("ATZ\r"), 4), 4);
    EXPECT_EQ(XPC_Comm_EscapeFunc(nullptr, 13), 1);  // a plain pty is a cable: carrier up
    EXPECT_EQ(XPC_Comm_EscapeFunc(nullptr, 5), 1);
    ASSERT_EQ(::write(master_, "OK\r\n", 4), 4);
    std::string got;
    for (int i = 0; i < 200 && got.size() < 4; ++i) {
        uint8_t buf[16];
        got.append(reinterpret_cast<char*>(buf), XPC_Comm_Read(nullptr, buf, sizeof buf));
        if (got.size() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "OK\r\n");
    Leave_Port();
    std::string sent;
    for (int i = 0; i < 200 && sent.size() < 4; ++i) {
        char buf[16];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) sent.append(buf, static_cast<size_t>(n));
        if (sent.size() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(sent, "ATZ\r");
}

TEST(XpcRequests, AProcessWithoutAnEntryIsRefused) {
    XpcEnv env;
    uint32_t port = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &port), 0);
    uint32_t h = 0;
    ASSERT_EQ(CoreNetbfrAlloc(port, 10, 10, &h), 0);
    XPC_AllocBuffer(h);
    Netbfr b(h);
    b.Put<uint16_t>(nb::kFunction, 4);
    XPC_QueueIO(port, h);
    EXPECT_EQ(XPC_Wait(port, h, 1), 0);
    EXPECT_EQ(b.status(), 0xA5A);
    XPC_FreeBuffer(h);
    CoreNetbfrFree(h);
}

}  // namespace
