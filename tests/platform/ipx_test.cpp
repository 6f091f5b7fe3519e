// IPX over UDP: the packets on the wire, what a socket keeps of the segment, socket numbers
// held once per node, and the calls' answers as Winsock gives them.
#include "platform/ipx.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "platform/process.h"
#include "platform/process_lock.h"

namespace {

namespace ipx = plat::ipx;

using testfiles::FreePort;

// A plain UDP socket on the segment, as a program that knows nothing of our code sees it.
class RawSegment {
  public:
    // Address reuse has to be set before the bind, because the sockets under test share this port.
    // The broadcast option is needed to send to the segment's address. A constructor cannot return
    // a failure, so the bind's result is kept for bound().
    explicit RawSegment(uint16_t port) : port_(port) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        sockaddr_in a = Segment();
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // Long enough for a loaded machine: every test waits only for datagrams that come.
        timeval t{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    }
    ~RawSegment() { ::close(fd_); }
    bool bound() const { return bound_; }
    void Send(const std::vector<uint8_t>& bytes) {
        sockaddr_in a = Segment();
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram on the segment, skipping what this socket sent; empty after 5 s.
    std::vector<uint8_t> Receive() {
        uint8_t buffer[2048];
        // Datagrams sent by this socket come back here too, and the test of what a socket keeps
        // relies on that. A timeout and an empty datagram both give an empty vector.
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>{};
    }

  private:
    sockaddr_in Segment() const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7FFFFFFF);
        a.sin_port = htons(port_);
        return a;
    }
    uint16_t port_;
    int fd_;
    bool bound_ = false;
};

class IpxTest : public ::testing::Test {
  protected:
    // The environment has to be set before Startup, whose answer depends on it. The net and node
    // given here are the ones the tests expect in packets: 0000abcd is {0, 0, 0xAB, 0xCD}, and the
    // node is the constant us.
    void SetUp() override {
        port = FreePort(&port_held);
        ASSERT_NE(port, 0);
        ::setenv("VORLIN_IPX_SEGMENT", ("127.255.255.255:" + std::to_string(port)).c_str(), 1);
        ::setenv("VORLIN_IPX_NET", "0000abcd", 1);
        ::setenv("VORLIN_IPX_NODE", "020000000001", 1);
        ASSERT_EQ(ipx::Startup(), 0);
    }
    // This matches the one Startup in SetUp, so a test that calls Cleanup itself must call Startup
    // again before it ends.
    void TearDown() override { ipx::Cleanup(); }
    static std::unique_ptr<ipx::Socket> Bound(uint16_t number) {
        // The 4 added to the protocol appears on the wire as the packet type, the sixth byte of
        // the header.
        auto s = ipx::Socket::Open(ipx::kProtocolIpx + 4);
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return s;
        s->SetBroadcast(true);
        EXPECT_EQ(s->Bind(number), 0) << ipx::LastError();
        return s;
    }
    // The net keeps the default of Address. The tests expect a packet addressed that way to be
    // accepted on our net.
    static ipx::Address To(const ipx::Node& node, uint16_t socket) {
        ipx::Address a;
        a.node = node;
        a.socket = socket;
        return a;
    }
    static std::vector<uint8_t> Packet(const ipx::Address& to, const ipx::Address& from,
                                       const std::vector<uint8_t>& data) {
        ipx::Header h;
        // The length counts the 30 header bytes as well as the data, so three bytes of data give
        // 33.
        h.length = static_cast<uint16_t>(30 + data.size());
        h.destination = to;
        h.source = from;
        std::vector<uint8_t> p(30);
        ipx::EncodeHeader(h, p.data());
        p.insert(p.end(), data.begin(), data.end());
        return p;
    }
    // This must stay the same as VORLIN_IPX_NODE in SetUp, or packets addressed to us would be for
    // another node.
    const ipx::Node us = {0x02, 0, 0, 0, 0, 0x01};
    const ipx::Node other = {0x02, 0, 0, 0, 0, 0x09};
    uint16_t port = 0;
    // Held for the fixture's lifetime, so the port stays reserved while the test uses it.
    std::unique_ptr<plat::ProcessLock> port_held;
};

TEST_F(IpxTest, EachPacketIsOneDatagramWithTheWholeHeaderBigEndian) {
    // The raw socket is bound before anything is sent, since a datagram is not kept for a socket
    // that comes later.
    RawSegment wire(port);
    ASSERT_TRUE(wire.bound());
    auto s = Bound(0x8104);
    const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00};
    ipx::Address to;
    to.net = {0, 0, 0, 7};
    to.node = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    to.socket = 0x0452;
    // The result counts only the data, 5, although the datagram has 35 bytes.
    ASSERT_EQ(s->SendTo(data, sizeof data, to), 5);
    // The net, node and number of the source come from the environment and the bind. Each number
    // has its high byte first, so socket 0x0452 is 0x04, 0x52.
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0x00, 35,   0x00, 0x04,  // checksum, length, control, type
        0,    0,    0,    7,    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x04, 0x52,  // destination
        0,    0,    0xAB, 0xCD, 0x02, 0,    0,    0,    0,    0x01, 0x81, 0x04,  // source
        0xDE, 0xAD, 0xBE, 0xEF, 0x00};
    EXPECT_EQ(wire.Receive(), expected);
}

TEST_F(IpxTest, ASocketKeepsWhatIsForItsNodeAndNumberOnly) {
    RawSegment wire(port);
    auto s = Bound(0x0452);
    // A dropped packet must show as "would block"; a blocking receive would hang on the first
    // packet that is not kept.
    s->SetNonBlocking(true);
    ipx::Address stranger;
    stranger.node = other;
    stranger.socket = 0x5000;
    // A packet whose source is the socket's own address is taken for its own broadcast coming
    // back.
    ipx::Address self = s->LocalAddress();
    ipx::Address mine = To(us, 0x0452);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool kept;
    };
    // The true length is 30 + 3 = 33. Byte 3 is the low byte of the length field, so 34 claims one
    // byte more than the datagram has.
    std::vector<uint8_t> wrong_length = Packet(mine, stranger, {1, 2, 3});
    wrong_length[3] = 34;
    ipx::Address other_net = mine;
    other_net.net = {0, 0, 0, 5};
    ipx::Address all_nets = To(ipx::kBroadcastNode, 0x452);
    all_nets.net = {0xFF, 0xFF, 0xFF, 0xFF};
    ipx::Address our_net = mine;
    our_net.net = {0, 0, 0xAB, 0xCD};
    // Every well-formed packet carries a different data byte, so one left over from an earlier
    // case cannot pass for the present one. The 29 bytes of the short case are one less than a
    // header.
    const Case cases[] = {
        {"for our node and number", Packet(mine, stranger, {1}), true},
        {"for every node", Packet(To(ipx::kBroadcastNode, 0x452), stranger, {2}), true},
        {"for our net by number", Packet(our_net, stranger, {3}), true},
        {"for every net", Packet(all_nets, stranger, {4}), true},
        {"for another node", Packet(To(other, 0x452), stranger, {5}), false},
        {"for another number", Packet(To(us, 0x453), stranger, {6}), false},
        {"for another net", Packet(other_net, stranger, {7}), false},
        {"from ourselves", Packet(mine, self, {8}), false},
        {"with a wrong length", wrong_length, false},
        {"shorter than a header", std::vector<uint8_t>(29, 0), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        wire.Send(c.bytes);
        // The datagram has arrived once the raw socket, which hears everything, has it.
        ASSERT_EQ(wire.Receive(), c.bytes) << c.what;
        uint8_t buffer[64];
        ipx::Address from;
        const int n = s->ReceiveFrom(buffer, sizeof buffer, &from);
        if (c.kept) {
            // The header is taken off before the data is handed over, so the count is 30 less than
            // the datagram and the first byte is the one at offset 30.
            ASSERT_EQ(n, static_cast<int>(c.bytes.size() - 30)) << c.what;
            EXPECT_EQ(buffer[0], c.bytes[30]) << c.what;
            EXPECT_EQ(from, stranger) << c.what;
        } else {
            // The socket drops what is not for it without an error of its own; the caller sees
            // only that nothing is there.
            EXPECT_EQ(n, ipx::kSocketError) << c.what;
            EXPECT_EQ(ipx::LastError(), ipx::kWsaEWouldBlock) << c.what;
        }
    }
}

TEST_F(IpxTest, TwoSocketsOfTheSegmentHearEachOther) {
    auto a = Bound(0x0452);
    auto b = ipx::Socket::Open(ipx::kProtocolIpx);
    ASSERT_NE(b, nullptr);
    const uint8_t hello[] = {'h', 'i'};
    ASSERT_EQ(b->SendTo(hello, 2, To(us, 0x452)), 2);  // binds a dynamic number
    // The number is read after the send, because the socket had none before it.
    const uint16_t dynamic = b->LocalAddress().socket;
    EXPECT_GE(dynamic, ipx::kFirstDynamicSocket);
    EXPECT_LE(dynamic, ipx::kLastDynamicSocket);
    // WaitReadable gives 1 when there is something to receive and 0 when the time runs out.
    ASSERT_EQ(a->WaitReadable(10000), 1);
    uint8_t buffer[8];
    ipx::Address from;
    ASSERT_EQ(a->ReceiveFrom(buffer, sizeof buffer, &from), 2);
    EXPECT_EQ(from.socket, dynamic);
    // The answer goes back to the sender's address.
    ASSERT_EQ(a->SendTo(buffer, 2, from), 2);
    ASSERT_EQ(b->WaitReadable(10000), 1);
    // The sender's address is optional; null means that the caller does not want it.
    EXPECT_EQ(b->ReceiveFrom(buffer, sizeof buffer, nullptr), 2);
    EXPECT_EQ(a->WaitReadable(0), 0);  // its own answer does not come back to it
}

TEST_F(IpxTest, ASocketNumberIsBoundOncePerNodeUntilItsHolderGoes) {
    auto first = Bound(0x0452);
    auto second = ipx::Socket::Open(ipx::kProtocolIpx);
    // Both sockets are on the same node, so the second cannot have the number even within one
    // process.
    EXPECT_EQ(second->Bind(0x0452), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEAddrInUse);
    EXPECT_EQ(first->Bind(0x0453), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEInval);  // bound already
    first->Close();
    // The failed bind left the second socket unbound, so the same socket can try again once the
    // number is free.
    EXPECT_EQ(second->Bind(0x0452), 0);
    // This frees the number before the fork, so the child can take it and inherits no socket that
    // holds it.
    second.reset();

    // A holder in another process, killed: the number is free again.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        auto held = ipx::Socket::Open(ipx::kProtocolIpx);
        char ok = held != nullptr && held->Bind(0x0452) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Waiting for the child's byte makes sure that it holds the number before the parent tries.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    auto third = ipx::Socket::Open(ipx::kProtocolIpx);
    EXPECT_EQ(third->Bind(0x0452), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEAddrInUse);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The socket that was refused above succeeds once the child has been killed and reaped, though
    // the child never closed its own.
    EXPECT_EQ(third->Bind(0x0452), 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(IpxTest, ShutdownWakesAWaitAtOnceAndEndsReceivingAndSending) {
    auto s = Bound(0x0452);
    const int64_t started = plat::MonotonicMilliseconds();
    // The delay gives the wait below time to begin, so that the shutdown has something to wake.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s->Shutdown();
    });
    // A shutdown counts as readable, not as a timeout. The caller goes on to receive, and that
    // call reports the shutdown.
    EXPECT_EQ(s->WaitReadable(60000), 1);
    stopper.join();
    EXPECT_LT(plat::MonotonicMilliseconds() - started, 10000);  // not the wait's 60 s
    uint8_t byte = 0;
    EXPECT_EQ(s->ReceiveFrom(&byte, 1, nullptr), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEShutdown);
    EXPECT_EQ(s->SendTo(&byte, 1, To(us, 0x452)), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEShutdown);
    // A blocking receive is woken the same way.
    auto t = Bound(0x0453);
    // The second half uses a new socket with another number, as the first is shut down but not
    // closed.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t->Shutdown();
    });
    EXPECT_EQ(t->ReceiveFrom(&byte, 1, nullptr), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEShutdown);
    later.join();
}

TEST_F(IpxTest, CallsAnswerWithTheirWinsockErrors) {
    auto s = ipx::Socket::Open(ipx::kProtocolIpx);
    // One byte more than the largest packet data, so sizeof data is the smallest size that is too
    // long. The same array serves as the receive buffer further down.
    uint8_t data[ipx::kMaxData + 1] = {};
    struct Case {
        const char* what;
        // The calls are stored and not made until the loop reaches them, so each one's error can
        // be read straight after it.
        std::function<int()> call;
        int error;
    };
    // The order matters, as all the cases share one socket. The first needs it unbound, and the
    // last two need it closed by the case before them. It is opened directly because Bound would
    // turn the broadcast option on.
    const Case cases[] = {
        {"receive before a bind", [&] { return s->ReceiveFrom(data, 1, nullptr); },
         ipx::kWsaEInval},
        {"broadcast without the option",
         [&] { return s->SendTo(data, 1, To(ipx::kBroadcastNode, 0x452)); }, ipx::kWsaEAccess},
        {"too long", [&] { return s->SendTo(data, sizeof data, To(us, 0x452)); },
         ipx::kWsaEMsgSize},
        {"closed",
         [&] {
             s->Close();
             return s->SendTo(data, 1, To(us, 0x452));
         },
         ipx::kWsaENotSock},
        {"closed twice", [&] { return s->Close(); }, ipx::kWsaENotSock},
        {"wait when closed", [&] { return s->WaitReadable(0); }, ipx::kWsaENotSock},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), ipx::kSocketError) << c.what;
        EXPECT_EQ(ipx::LastError(), c.error) << c.what;
    }
    // A protocol number outside the IPX range gives no socket and its own error.
    EXPECT_EQ(ipx::Socket::Open(999), nullptr);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEProtoNoSupport);
    // A datagram longer than the buffer is cut to it and says so.
    auto a = Bound(0x0452);
    auto b = Bound(0);
    // The 100 bytes are sent whole; it is the receiver's buffer of 10 that is too small.
    ASSERT_EQ(b->SendTo(data, 100, To(us, 0x452)), 100);
    ASSERT_EQ(a->WaitReadable(10000), 1);
    // The answer is an error and not 10, so a caller that looks only at the count cannot take the
    // cut packet for a complete one.
    EXPECT_EQ(a->ReceiveFrom(data, 10, nullptr), ipx::kSocketError);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaEMsgSize);
    EXPECT_EQ(a->WaitReadable(0), 0);  // and it is gone
    // Before Startup, and after the last Cleanup, there are no sockets.
    ipx::Cleanup();
    EXPECT_EQ(ipx::Socket::Open(ipx::kProtocolIpx), nullptr);
    EXPECT_EQ(ipx::LastError(), ipx::kWsaNotInitialised);
    // TearDown calls Cleanup once more, and this gives it a Startup to match.
    ASSERT_EQ(ipx::Startup(), 0);
}

// This does not use the fixture, because each case needs a Startup of its own under its own
// environment.
TEST(IpxSettings, TheEnvironmentIsCheckedBeforeItIsUsed) {
    struct Case {
        const char* segment;
        const char* net;
        const char* node;
        bool usable;
    };
    // Empty values fall back to defaults. The segment needs a dotted IPv4 address and a port from
    // 1 to 65535. The net may have a 0x in front, but nine hex digits are too many. The node takes
    // exactly twelve hex digits without separators: ten and fourteen are refused, and so are all
    // zeros and all ones, the latter being the broadcast node.
    const Case cases[] = {
        {"", "", "", true},
        {"127.255.255.255:213", "0", "020202020202", true},
        {"10.1.255.255:40000", "0xDEADBEEF", "AABBCCDDEEFF", true},
        {"127.255.255.255", "", "", false},
        {"127.255.255.255:0", "", "", false},
        {"127.255.255.255:65536", "", "", false},
        {"localhost:213", "", "", false},
        {"::1:213", "", "", false},
        {"", "123456789", "", false},
        {"", "xyz", "", false},
        {"", "", "0202020202", false},
        {"", "", "02020202020202", false},
        {"", "", "000000000000", false},
        {"", "", "ffffffffffff", false},
        {"", "", "02:02:02:02:02:02", false},
    };
    for (const Case& c : cases) {
        ::setenv("VORLIN_IPX_SEGMENT", c.segment, 1);
        ::setenv("VORLIN_IPX_NET", c.net, 1);
        ::setenv("VORLIN_IPX_NODE", c.node, 1);
        ipx::Settings s;
        std::string problem;
        EXPECT_EQ(ipx::ReadSettings(&s, &problem), c.usable)
            << c.segment << " " << c.net << " " << c.node << ": " << problem;
        // Startup must come to the same verdict as ReadSettings. Cleanup follows only a Startup
        // that worked, so no case leaves the sockets started for the next.
        EXPECT_EQ(ipx::Startup() == 0, c.usable);
        if (c.usable) ipx::Cleanup();
    }
    ::unsetenv("VORLIN_IPX_SEGMENT");
    ::unsetenv("VORLIN_IPX_NET");
    ::unsetenv("VORLIN_IPX_NODE");
    // A fresh Settings keeps values of the last case from passing for defaults now that the
    // variables are unset.
    ipx::Settings s;
    std::string problem;
    ASSERT_TRUE(ipx::ReadSettings(&s, &problem));
    EXPECT_EQ(s.segment_address, (std::array<uint8_t, 4>{127, 255, 255, 255}));
    EXPECT_EQ(s.segment_port, 213);
    EXPECT_EQ(s.net, (ipx::Net{0, 0, 0, 0}));
    // One machine is one node: locally administered, not a group address, always the same.
    EXPECT_EQ(s.node, ipx::MachineNode());
    // The mask keeps the two lowest bits: a first byte of 0x02 or 0x06 passes, while 0x03, a group
    // address, and 0x00 do not.
    EXPECT_EQ(s.node[0] & 0x03, 0x02);
}

}  // namespace
