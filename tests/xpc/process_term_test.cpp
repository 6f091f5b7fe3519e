// A second process (forked) joins a port, listens, dials, sets a break and wants the device,
// then takes itself off the port: what it left is gone for the process that stays (its listen
// slot, its session, its dial, its break and wish, its completed buffers on owner queues), and
// what the staying process holds is kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "modem/modem.h"
#include "pty_port.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "site/site.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::XpcEnv;

// A second process forked from the test: body runs in it and its result is the exit status.
// Go stops the child until the parent calls Resume (after Reached, which waits for it).
class Forked {
  public:
    template <class Body>
    explicit Forked(Body body) {
        if (::pipe(up_) != 0 || ::pipe(down_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up_[0]);
            ::close(down_[1]);
            ::_exit(body(*this));
        }
        ::close(up_[1]);
        ::close(down_[0]);
    }
    ~Forked() {
        if (pid_ > 0) Exit();
        ::close(up_[0]);
        ::close(down_[1]);
    }
    Forked(const Forked&) = delete;
    Forked& operator=(const Forked&) = delete;
    // In the child.
    void Go() {
        char c = 1;
        if (::write(up_[1], &c, 1) != 1 || ::read(down_[0], &c, 1) != 1) ::_exit(90);
    }
    // In the parent: false when the child ended before it came there.
    bool Reached() {
        char c = 0;
        return pid_ > 0 && ::read(up_[0], &c, 1) == 1;
    }
    void Resume() {
        const char c = 1;
        if (::write(down_[1], &c, 1) != 1) ADD_FAILURE() << "the child has gone";
    }
    pid_t pid() const { return pid_; }
    // The child's exit status (128 when it did not exit).
    int Exit() {
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return 128;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

  private:
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
    pid_t pid_ = -1;
};

class ProcessTerm : public xpctest::PtyPortTest {
  protected:
    Netbfr Listen(uint16_t service) {
        Netbfr b = Buffer(2, 64);
        b.Put<uint16_t>(nb::kService, service);
        XPC_QueueIO(port_, b.handle());
        return b;
    }
    // A dial of the number (function 1 with its 676-byte payload), queued.
    Netbfr Dial() {
        Netbfr b = Buffer(1, 700);
        std::memset(b.payload(), 0, 700);
        std::memcpy(b.payload() + 28, "5552", 4);
        XPC_QueueIO(port_, b.handle());
        return b;
    }
    static bool EndedWith(const Netbfr& b, uint16_t status) {
        return b.status() == status && (b.flags() & nb::kCompleted) != 0;
    }
    // The site machine's poll, as the daemon gives it.
    void SitePoll() {
        ASSERT_EQ(Enter_Port(port_, true), 0);
        RefreshTick();
        Site_st(kSitePoll);
        Leave_Port();
    }
    bool TraceHas(const std::string& text) const {
        for (const std::string& line : env_->TraceLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The service numbers of the port's session records.
    std::vector<uint16_t> Services() {
        std::vector<uint16_t> out;
        for (uint32_t r = CoreSessionNext(port_, 0); r != 0; r = CoreSessionNext(port_, r))
            out.push_back(Session(r).service());
        return out;
    }
    uint16_t Clients() {
        uint16_t n = 0;
        if (Enter_Port(port_, false) == 0) n = Proc().sds->clients;
        Leave_Port();
        return n;
    }
};

TEST_F(ProcessTerm, WhatALeavingProcessHeldIsGoneForTheOthers) {
    const Netbfr mine = Listen(9);
    ASSERT_EQ(mine.status(), 0);  // pending
    CorePortBreak(port_, 1);
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit codes: 0 well, else the step that failed.
        if (XPC_ProcessInit(port_, 1) != 0) ::_exit(1);
        const Netbfr its = Listen(7);
        if (its.status() != 0 || Listen(9).status() != 0x91C) ::_exit(2);
        CorePortWant(port_, 1);
        if (XPC_ProcessInit(port_, 0) != 0) ::_exit(3);
        if (its.status() != kErrBufferClosed) ::_exit(4);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the second process failed at its step";

    EXPECT_EQ(CorePortInUse(port_), 0) << "the gone process's wish holds the device";
    EXPECT_NE(CoreBreakPending(port_), 0) << "the staying process's break is its own";
    EXPECT_EQ(Clients(), 0);
    ASSERT_EQ(Enter_Port(port_, false), 0);
    EXPECT_EQ(Val(Proc().port->listens[7]), 0u);
    EXPECT_EQ(Val(Proc().port->listens[9]), mine.handle());
    EXPECT_EQ(Val(Proc().port->pending_listens), 1);
    Leave_Port();
    const std::vector<uint16_t> services = Services();
    EXPECT_EQ(std::count(services.begin(), services.end(), 7), 0) << "its circuit stayed";
    EXPECT_EQ(std::count(services.begin(), services.end(), 9), 1);
    // The service is free again for this process.
    const Netbfr again = Listen(7);
    EXPECT_EQ(again.status(), 0);
    EXPECT_EQ(mine.status(), 0);

    // This process leaving in turn ends its own listens the same way.
    CorePortBreak(port_, 0);
    ASSERT_EQ(XPC_ProcessInit(port_, 0), 0);
    EXPECT_EQ(mine.status(), kErrBufferClosed);
    EXPECT_EQ(again.status(), kErrBufferClosed);
    const std::vector<uint16_t> left = Services();
    EXPECT_EQ(std::count(left.begin(), left.end(), 7), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 9), 0);
}

TEST(XpcProcessTerm, TheCoreAnswersForAPortItKnows) {
    XpcEnv env;
    EXPECT_EQ(CoreProcessTerm(0x12345), CORE_ERR_NO_SUCH_PORT);
    uint32_t port = 0;
    ASSERT_EQ(env.InitPort("COM1", {"1", "0", "0", "0"}, &port), 0);
    CorePortWant(port, 1);
    EXPECT_EQ(CoreProcessTerm(port), 0);
    EXPECT_EQ(CorePortInUse(port), 0);
}

// A leaving process's dials end with 0xA08: one the daemon has not taken yet is taken back,
// and one under way (the site request, slot 3) is abandoned, which resets the line; so too
// when the process is killed and the daemon finds it gone.
TEST_F(ProcessTerm, ADialOfALeavingProcessEndsAndIsAbandoned) {
    xpctest::SetSetting("XPC_SHOW_FLAGS", 1);
    const struct {
        const char* what;
        bool under_way;  // the daemon has taken the dial into its slot before the child leaves
        bool killed;     // the child is killed instead, which the daemon notices
    } cases[] = {{"queued", false, false}, {"under way", true, false}, {"killed", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forked child([&](Forked& f) {
            if (XPC_ProcessInit(port_, 1) != 0) return 1;
            const Netbfr dial = Dial();
            f.Go();
            if (XPC_ProcessInit(port_, 0) != 0) return 2;
            return EndedWith(dial, kErrAborted) ? 0 : 3;
        });
        ASSERT_TRUE(child.Reached());
        uint32_t dial = 0;
        if (c.under_way) {
            SitePoll();
            ASSERT_EQ(Enter_Port(port_, false), 0);
            dial = Proc().port->requests[3];
            Leave_Port();
            ASSERT_NE(dial, 0u) << "the dial is not under way";
        }
        env_->ClearTrace();
        if (c.killed) {
            ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
            EXPECT_EQ(child.Exit(), 128);
            ASSERT_EQ(Enter_Port(port_, false), 0);
            Forget_GoneClients();  // the daemon's census
            Leave_Port();
            EXPECT_TRUE(EndedWith(Netbfr(dial), kErrAborted));
        } else {
            child.Resume();
            EXPECT_EQ(child.Exit(), 0) << "the child's dial did not end with 0xA08";
        }
        ASSERT_EQ(Enter_Port(port_, false), 0);
        EXPECT_EQ(Val(Proc().port->requests[3]), 0u);
        EXPECT_EQ(Val(Proc().port->modem_options) & kMoCall, 0u) << "an abandoned dial is no call";
        Leave_Port();
        SitePoll();  // the daemon abandons the dial
        EXPECT_EQ(TraceHas("Reset Cause:  Abort or stop site state machine"), c.under_way);
        ASSERT_EQ(Enter_Port(port_, false), 0);
        EXPECT_EQ(Val(Proc().port->site_requests.count), 0u);
        EXPECT_EQ(Val(Proc().port->requests[3]), 0u);
        Leave_Port();
        if (dial != 0) CoreNetbfrFree(dial);  // made by the child: nobody else frees it
    }
}

// A dial of the process that stays is not touched when another process leaves.
TEST_F(ProcessTerm, TheStayingProcessKeepsItsDial) {
    xpctest::SetSetting("XPC_SHOW_FLAGS", 1);
    const Netbfr dial = Dial();
    ASSERT_EQ(Enter_Port(port_, false), 0);
    ASSERT_EQ(Val(Proc().port->requests[3]), dial.handle());
    Leave_Port();
    env_->ClearTrace();
    Forked child([&](Forked&) {
        return XPC_ProcessInit(port_, 1) == 0 && XPC_ProcessInit(port_, 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(child.Exit(), 0);
    SitePoll();
    ASSERT_EQ(Enter_Port(port_, false), 0);
    EXPECT_EQ(Val(Proc().port->requests[3]), dial.handle());
    Leave_Port();
    EXPECT_FALSE(TraceHas("Abort or stop site state machine"));
    EXPECT_EQ(dial.status(), 0);
}

// The buffers a leaving process left completed on the port's owner queues are freed, those
// completed as it leaves too; the buffers the driver made for the port stay. The pool is whole
// again afterwards.
TEST_F(ProcessTerm, ALeavingProcessesQueuedBuffersAreFreed) {
    CorePool* pool = nullptr;
    ASSERT_EQ(CoreNetbfrPool(&pool), 0);
    const uint32_t before = CorePoolInUse(pool);
    Forked child([&](Forked&) {
        if (XPC_ProcessInit(port_, 1) != 0) return 1;
        const uint32_t queue = CorePoolRawHandle(pool, CorePortBlock(port_) + 628);
        auto queued = [&](Netbfr b) {
            std::memcpy(b.header() + nb::kHeaderQueue, &queue, 4);
            XPC_QueueIO(port_, b.handle());
            return b;
        };
        for (int i = 0; i < 3; ++i)
            queued(Buffer(4));  // completed at once onto the queue
        // A dial ends as the process leaves, onto the queue too.
        Netbfr dial = Buffer(1, 700);
        std::memset(dial.payload(), 0, 700);
        std::memcpy(dial.payload() + 28, "5552", 4);
        queued(dial);
        // A buffer the driver makes for itself, completed onto its name queue.
        if (Enter_Port(port_, false) != 0) return 2;
        uint32_t own = 0;
        if (IntAllocBuf(652, 100, 7, &own, nullptr) != 0) return 3;
        Complete_Request(own, 0);
        Leave_Port();
        return XPC_ProcessInit(port_, 0) == 0 ? 0 : 5;
    });
    ASSERT_EQ(child.Exit(), 0);
    uint32_t got = 0;
    ASSERT_EQ(CoreNetbfrDequeue(port_, 628, &got), 0);
    EXPECT_EQ(got, 0u) << "a buffer of the gone process is still queued";
    ASSERT_EQ(CoreNetbfrDequeue(port_, 652, &got), 0);
    ASSERT_NE(got, 0u) << "the driver's own buffer was freed";
    EXPECT_NE(Netbfr(got).flags() & nb::kMadeByDriver, 0);
    CoreNetbfrFree(got);
    EXPECT_EQ(CorePoolInUse(pool), before);
    EXPECT_EQ(CorePoolDamaged(pool), 0);
}

}  // namespace
