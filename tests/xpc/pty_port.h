// A test fixture beside XpcEnv: a fresh environment with a pseudo-terminal behind COM1, so that
// requests that attach the device find one; the port is set up and this process has joined
// it. The buffers Buffer makes are given back at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "requests/netbfr.h"
#include "xpc_env.h"

namespace xpctest {

class PtyPortTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A buffer of the core with its header set up, for the function code (status 0xFFFF).
    xpc::Netbfr Buffer(uint16_t function, uint16_t size = 200);

    std::unique_ptr<XpcEnv> env_;
    uint32_t port_ = 0;
    int master_ = -1, slave_ = -1;
    std::vector<uint32_t> buffers_;
};

}  // namespace xpctest
