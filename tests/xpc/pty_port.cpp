/*
 * Stands a pseudo-terminal in for COM1 so that device requests work without hardware, and tracks
 * the buffers each test makes until teardown returns them.
 */
#include "pty_port.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "include/vlxpc.h"
#include "vlcore/vlcore.h"

namespace xpctest {

void PtyPortTest::SetUp() {
    env_ = std::make_unique<XpcEnv>();
    char name[128];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    // Comes before the set-up and the join, so that an open of COM1 finds the terminal.
    ASSERT_EQ(::symlink(name, (env_->dir() + "/COM1").c_str()), 0);
    ASSERT_EQ(env_->InitPort("COM1", {"1", "0", "0", "0"}, &port_), 0);
    ASSERT_EQ(XPC_ProcessInit(port_, 1), 0);
}

void PtyPortTest::TearDown() {
    // The buffers are released while env_ still exists.
    for (uint32_t b : buffers_) {
        XPC_FreeBuffer(b);
        CoreNetbfrFree(b);
    }
    buffers_.clear();
    env_.reset();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

xpc::Netbfr PtyPortTest::Buffer(uint16_t function, uint16_t size) {
    uint32_t h = 0;
    EXPECT_EQ(CoreNetbfrAlloc(port_, size, size, &h), 0);
    EXPECT_EQ(XPC_AllocBuffer(h), 0);
    buffers_.push_back(h);
    xpc::Netbfr b(h);
    b.Put<uint16_t>(xpc::nb::kFunction, function);
    // 0xFFFF tells an unqueued buffer from a pending one, whose status is 0.
    b.Put<uint16_t>(xpc::nb::kStatus, 0xFFFF);
    return b;
}

}  // namespace xpctest
