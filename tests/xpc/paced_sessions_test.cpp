// Sessions over a line paced at its bit rate with bit errors (modemsim's null-modem cable):
// fifteen circuits at once carry their streams byte-exact through damaged frames, in no less
// than the line time, and close leaving nothing in the driver's pool but the channel blocks
// kept for the next circuits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "linked_ports.h"
#include "session_streams.h"
#include "xpc_internal.h"

namespace {

using namespace xpc;
using xpctest::LinkedPorts;

TEST(XpcPacedSessions, FifteenStreamsCrossANoisyLineWhole) {
    // About one damaged frame in six of 2048 bytes.
    xpctest::PacedLineOptions line;
    line.bps = 115200;
    line.ber = "1e-5";
    line.seed = 5;
    LinkedPorts l({}, true, &line);
    ASSERT_TRUE(l.up());
    uint32_t kept = 0;
    l.On(l.a(), [&] { kept = Proc().pool->in_use(); });
    xpctest::Buffers bufs;
    std::vector<uint32_t> sa, sb;
    std::string error;
    ASSERT_TRUE(xpctest::OpenSessions(l, bufs, 5, 15, &sa, &sb, &error)) << error;
    constexpr uint64_t kPerSession = 3000;
    xpctest::Streams streams(l, bufs, sa, sb, kPerSession);
    const double start = xpctest::MonotonicSeconds();
    ASSERT_TRUE(streams.Run(120)) << streams.error();
    const double took = xpctest::MonotonicSeconds() - start;
    EXPECT_EQ(streams.total(), 15 * kPerSession);
    // The line is paced: 45,000 bytes take at least 3.9 s at 11,520 bytes a second.
    EXPECT_GE(took, 0.95 * 15 * kPerSession / 11520.0);
    ASSERT_TRUE(xpctest::CloseSessions(l, sa, sb)) << xpctest::DumpSessions(l);
    uint32_t channels = 0;
    l.On(l.a(), [&] {
        for (uint16_t i = 1; i < 1024; ++i)
            if (Proc().line->by_lci[i] != 0) ++channels;
        const uint32_t now = Proc().pool->in_use();
        // Only the channel blocks of the circuits stay, for the next circuits on them.
        EXPECT_LE(now, kept + channels * 512) << channels << " channel blocks";
    });
    EXPECT_GE(channels, 15u);
    l.On(l.b(), [] {
        std::printf("[ damaged frames %u, retransmissions %u ]\n", Val(Proc().port->crc_errors),
                    Val(Proc().port->retransmissions));
    });
}

}  // namespace
