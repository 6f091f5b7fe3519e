// A second process (forked) joins a port, listens, sets a break and wants the device, then
// takes itself off the port: what it left is gone for the process that stays (its listen
// slot, its session, its break and wish), and what the staying process holds is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "driver.h"
#include "include/vlxpc.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::XpcEnv;

class ProcessTerm : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<XpcEnv>();
        char name[128];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ASSERT_EQ(::symlink(name, (env_->dir() + "/COM1").c_str()), 0);
        ASSERT_EQ(env_->InitPort("COM1", {"1", "0", "0", "0"}, &port_), 0);
        ASSERT_EQ(XPC_ProcessInit(port_, 1), 0);
    }
    void TearDown() override {
        for (uint32_t b : buffers_) {
            XPC_FreeBuffer(b);
            CoreNetbfrFree(b);
        }
        env_.reset();
        ::close(master_);
        ::close(slave_);
    }
    Netbfr Listen(uint16_t service) {
        uint32_t h = 0;
        EXPECT_EQ(CoreNetbfrAlloc(port_, 64, 64, &h), 0);
        XPC_AllocBuffer(h);
        buffers_.push_back(h);
        Netbfr b(h);
        b.Put<uint16_t>(nb::kFunction, 2);
        b.Put<uint16_t>(nb::kService, service);
        b.Put<uint16_t>(nb::kStatus, 0xFFFF);
        XPC_QueueIO(port_, h);
        return b;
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
    std::unique_ptr<XpcEnv> env_;
    uint32_t port_ = 0;
    int master_ = -1, slave_ = -1;
    std::vector<uint32_t> buffers_;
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

}  // namespace
