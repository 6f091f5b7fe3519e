// A whole run of vsapdmn on the wire, as tshark (Wireshark's dissectors, not our code) decodes
// it: advertisements, periodic broadcasts, queries from sap-query and from a query built here
// byte by byte, withdrawals and the end. Skips when tshark is missing or may not capture.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/process.h"
#include "sap_support.h"
#include "sapd/sap_wire.h"

namespace saptest {
namespace {

// Looks in fixed directories, not along PATH, and takes the first executable found. An empty
// result makes the fixture skip.
std::string FindTshark() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/usr/sbin/"}) {
        std::string path = std::string(dir) + "tshark";
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// getline gives nothing for the empty part behind a last separator, so it is added by hand: "a,b,"
// gives "a", "b" and "". Empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        parts.push_back(part);
    if (!text.empty() && text.back() == by) parts.emplace_back();
    return parts;
}

// The form in which tshark prints node fields, so that the two can be compared as text.
std::string NodeText(const plat::ipx::Node& n) {
    char text[20];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4],
                  n[5]);
    return text;
}

// One frame as tshark gives its fields.
struct Frame {
    double time = 0;
    int ipx_length = 0;
    int udp_length = 0;
    std::string src_node, src_socket, dst_node, dst_socket;
    int sap_type = 0;
    // These run in parallel: index i in each describes the same SAP entry. A query fills types but
    // has no names.
    std::vector<std::string> names, types, nodes, sockets, hops;
    bool malformed = false;
};

// The order here is the order of the columns in tshark's output, and ParseFrame picks them by
// index. A field put in the middle moves all the indices behind it.
const char* const kFields[] = {"frame.time_relative",
                               "ipx.len",
                               "udp.length",
                               "ipx.src.node",
                               "ipx.src.socket",
                               "ipx.dst.node",
                               "ipx.dst.socket",
                               "ipxsap.packet_type",
                               "ipxsap.server.name",
                               "ipxsap.server.type",
                               "ipxsap.server.node",
                               "ipxsap.server.socket",
                               "ipxsap.server.intermediate_networks",
                               "_ws.malformed"};

Frame ParseFrame(const std::string& line) {
    std::vector<std::string> f = Split(line, '\t');
    // Every index up to 13 must exist even when a line brings fewer columns; those missing become
    // empty text.
    f.resize(std::size(kFields));
    Frame fr;
    fr.time = std::atof(f[0].c_str());
    fr.ipx_length = std::atoi(f[1].c_str());
    fr.udp_length = std::atoi(f[2].c_str());
    fr.src_node = f[3];
    fr.src_socket = f[4];
    fr.dst_node = f[5];
    fr.dst_socket = f[6];
    fr.sap_type = f[7].empty() ? 0 : std::atoi(f[7].c_str());
    // Values of a field that occurs several times come joined by commas: "S2,S1" are two entries.
    // Service names in these tests must therefore hold no comma.
    fr.names = f[8].empty() ? std::vector<std::string>{} : Split(f[8], ',');
    fr.types = Split(f[9], ',');
    fr.nodes = Split(f[10], ',');
    fr.sockets = Split(f[11], ',');
    fr.hops = Split(f[12], ',');
    fr.malformed = !f[13].empty();
    return fr;
}

class SapOnTheWire : public SapTest {
  protected:
    void SetUp() override {
        // Comes first because the capture needs the port and the temporary directory chosen there.
        SapTest::SetUp();
        tshark_ = FindTshark();
        if (tshark_.empty()) GTEST_SKIP() << "tshark is not installed (Debian package tshark)";
        capture_ = temp_.File("run.pcapng");
        errors_ = temp_.File("tshark.err");
        const std::string port = std::to_string(port_);
        // The exec puts tshark in the shell's place, so the pid of this Program is tshark's own
        // and the SIGINT in Decode reaches it directly.
        capturing_ = std::make_unique<Program>(
            "/bin/sh",
            std::vector<std::string>{"-c", "exec '" + tshark_ + "' -i lo -f 'udp port " + port +
                                               "' -w '" + capture_ + "' 2>'" + errors_ + "'"});
        const int64_t deadline = plat::MonotonicMilliseconds() + 20000;
        // Datagrams sent before tshark listens would be missing from the counts, so the test body
        // starts only after this message. Searching for "ermission" finds the word with a capital
        // or a small p.
        while (testfiles::ReadFile(errors_).find("Capturing on") == std::string::npos) {
            if (plat::MonotonicMilliseconds() > deadline || !capturing_->Running() ||
                testfiles::ReadFile(errors_).find("ermission") != std::string::npos) {
                GTEST_SKIP() << "tshark cannot capture on lo here: "
                             << testfiles::ReadFile(errors_);
            }
            plat::SleepMilliseconds(20);
        }
    }
    // Stops the capture once it holds every datagram sent so far, and decodes it, frame by
    // frame. Frames reach the file in order, a moment after they went (longer on a busy
    // machine): once a datagram sent after them all is there, so are they. That one comes
    // from another port than the segment's, and is left out of the decoding.
    std::vector<Frame> Decode() {
        const std::string marker = "end of the test's capture " + std::to_string(::getpid());
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port_);
        const int64_t deadline = plat::MonotonicMilliseconds() + 20000;
        // The marker is looked for as plain bytes in the capture file, which holds the datagrams'
        // contents as they were sent. After 20 seconds the decoding goes ahead without it.
        for (int64_t sent = 0; testfiles::ReadFile(capture_).find(marker) == std::string::npos &&
                               plat::MonotonicMilliseconds() < deadline;) {
            if (plat::MonotonicMilliseconds() - sent >= 1000) {  // again each second: UDP may drop
                ::sendto(fd, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to);
                sent = plat::MonotonicMilliseconds();
            }
            plat::SleepMilliseconds(20);
        }
        ::close(fd);
        ::kill(capturing_->pid(), SIGINT);
        // On SIGINT tshark finishes its file and exits with 0, so the file is read only after
        // that.
        EXPECT_EQ(capturing_->Wait(20000), 0) << testfiles::ReadFile(errors_);
        // The port is chosen per test, so tshark has to be told with -d that its UDP datagrams
        // hold IPX. The filter on the source port drops the marker, and the tab is what ParseFrame
        // splits at.
        std::vector<std::string> args{"-r", capture_,
                                      "-d", "udp.port==" + std::to_string(port_) + ",ipx",
                                      "-Y", "udp.srcport==" + std::to_string(port_),
                                      "-T", "fields",
                                      "-E", "separator=/t"};
        for (const char* field : kFields) {
            args.push_back("-e");
            args.push_back(field);
        }
        Program reading(tshark_, args);
        reading.CloseInput();
        std::vector<Frame> frames;
        for (const std::string& line : reading.ReadAll(60000))
            frames.push_back(ParseFrame(line));
        EXPECT_EQ(reading.Wait(10000), 0);
        return frames;
    }

    std::string tshark_;
    std::string capture_;
    std::string errors_;
    std::unique_ptr<Program> capturing_;
};

// The nearest query for 0x1234 from node 0b:0b:0b:0b:0b:0b socket 0x5555, every byte by hand.
const uint8_t kHandMadeQuery[] = {
    0xFF, 0xFF, 0x00, 0x22, 0x00, 0x00,                                      // IPX header
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x52,  // to every SAP
    0x00, 0x00, 0x00, 0x00, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x55, 0x55,  // from
    0x00, 0x03, 0x12, 0x34};                                                 // nearest, type

// Sends the hand-made query from a plain UDP socket and returns the answer addressed to it.
std::vector<uint8_t> AskByHand(uint16_t port) {
    // The socket joins the segment without the IPX layer, so query and answer are checked without
    // the code that normally builds and reads the headers.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The daemon already uses this port, so the address has to be shared; sending to a broadcast
    // address needs permission too.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in segment{};
    segment.sin_family = AF_INET;
    segment.sin_addr.s_addr = htonl(0x7FFFFFFF);
    segment.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&segment), sizeof segment) != 0) {
        ::close(fd);
        return {};
    }
    // A receive gives up after 100 ms, so the loop gets to look at its own deadline of five
    // seconds even when the segment is silent.
    timeval t{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::sendto(fd, kHandMadeQuery, sizeof kHandMadeQuery, 0, reinterpret_cast<sockaddr*>(&segment),
             sizeof segment);
    std::vector<uint8_t> answer;
    const int64_t deadline = plat::MonotonicMilliseconds() + 5000;
    while (answer.empty() && plat::MonotonicMilliseconds() < deadline) {
        uint8_t buffer[1024];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Everything on the segment comes here: the answer is the datagram for 0b..0b:5555.
        if (n >= 30 && std::memcmp(buffer + 10, kHandMadeQuery + 22, 8) == 0)
            answer.assign(buffer, buffer + n);
    }
    ::close(fd);
    return answer;
}

TEST_F(SapOnTheWire, AWholeRunDecodesPacketByPacketAsIpxAndSap) {
    // Set before the client starts, because the client and the daemon it brings up take their
    // environment from the test at that moment.
    env_.Set("VSAPDMN_BROADCAST_MS", "300");
    auto client = StartClient();
    EXPECT_EQ(Request(*client, "advertise S1 0x1234 00000001:020202020202:8104"),
              "advertise S1 0x1234 result 0");
    EXPECT_EQ(Request(*client, "advertise S2 0x4321 00000001:030303030303:8105"),
              "advertise S2 0x4321 result 0");
    plat::SleepMilliseconds(700);  // two periodic broadcasts
    QueryResult q = Query({"--node", "0a0a0a0a0a0a", "--wait", "500", "general", "0xffff"});
    EXPECT_EQ(q.replies, 1);

    const std::vector<uint8_t> answer = AskByHand(port_);
    const plat::ipx::Node daemon = plat::ipx::MachineNode();
    std::vector<uint8_t> expected = {0xFF, 0xFF, 0x00, 96,   0x00, 0x00,  // 30 + 2 + 64
                                     0,    0,    0,    0,    0x0B, 0x0B, 0x0B, 0x0B,
                                     0x0B, 0x0B, 0x55, 0x55, 0,    0,    0,    0};
    expected.insert(expected.end(), daemon.begin(), daemon.end());
    // Source socket 0x0452, operation 4 for a nearest answer, type 0x1234 and the first two
    // characters of the name.
    const uint8_t tail[] = {0x04, 0x52, 0x00, 0x04, 0x12, 0x34, 'S', '1'};
    expected.insert(expected.end(), std::begin(tail), std::end(tail));
    // 46 zeros fill the name "S1" up to its 48 bytes.
    expected.resize(expected.size() + 46);
    // Net 1, node 02 six times, socket 0x8104 and hops 1: 14 bytes, which bring the packet to the
    // 96 in its length field.
    const uint8_t address_and_hops[] = {0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0x81, 0x04, 0, 1};
    expected.insert(expected.end(), std::begin(address_and_hops), std::end(address_and_hops));
    EXPECT_EQ(answer, expected);

    EXPECT_EQ(Request(*client, "withdraw S1 0x1234"), "withdraw S1 0x1234 result 0");
    // Longer than the 300 ms between broadcasts, so that S1 goes out with hops 16 and is freed
    // before the last withdrawal stops the daemon.
    plat::SleepMilliseconds(400);
    EXPECT_EQ(Request(*client, "withdraw S2 0x4321"), "withdraw S2 0x4321 result 0");
    client->CloseInput();
    // Waiting for the daemon's end makes sure its final broadcast has been sent before Decode
    // closes the capture.
    EXPECT_EQ(client->ReadLine(10000).value_or(""), "daemon exit 0");

    const std::vector<Frame> frames = Decode();
    ASSERT_FALSE(frames.empty());
    const std::string daemon_node = NodeText(daemon);
    const std::string every = "ff:ff:ff:ff:ff:ff";
    std::vector<double> full_broadcasts;
    int query_answers = 0, nearest_queries = 0, nearest_answers = 0, general_queries = 0;
    int s1_down = 0, s2_down = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame at " + std::to_string(f.time));
        // Every datagram is one whole IPX packet of SAP.
        EXPECT_FALSE(f.malformed);
        // The UDP length counts its own header of 8 bytes: an IPX packet of 96 bytes travels in a
        // UDP length of 104.
        EXPECT_EQ(f.ipx_length, f.udp_length - 8);
        // 0 stands for a frame in which tshark found no SAP operation, and the branches below
        // could not place it.
        ASSERT_NE(f.sap_type, 0);
        // Queries and broadcasts go to the SAP socket, and nothing else does: answers go to the
        // socket that asked.
        EXPECT_EQ(f.dst_socket == "0x0452",
                  f.sap_type == 1 || f.sap_type == 3 || f.dst_node == every);
        // Tested before the plain operation 2 below: broadcasts and answers to general queries
        // share that operation, and only the destination node tells them apart.
        if (f.sap_type == 2 && f.dst_node == every) {
            EXPECT_EQ(f.src_node, daemon_node);
            for (size_t i = 0; i < f.names.size(); ++i) {
                if (f.names[i] == "S1" && f.hops.at(i) == "16") ++s1_down;
                if (f.names[i] == "S2" && f.hops.at(i) == "16") ++s2_down;
            }
            // Only broadcasts with both services alive count for the timing. Those from before S2
            // was advertised or after S1 was withdrawn are left out.
            if (f.names == std::vector<std::string>{"S2", "S1"} &&
                f.hops == std::vector<std::string>{"1", "1"}) {
                EXPECT_EQ(f.types, (std::vector<std::string>{"0x4321", "0x1234"}));
                EXPECT_EQ(f.nodes,
                          (std::vector<std::string>{"03:03:03:03:03:03", "02:02:02:02:02:02"}));
                EXPECT_EQ(f.sockets, (std::vector<std::string>{"0x8105", "0x8104"}));
                full_broadcasts.push_back(f.time);
            }
        } else if (f.sap_type == 1) {
            ++general_queries;
            EXPECT_EQ(f.src_node, "0a:0a:0a:0a:0a:0a");
            EXPECT_EQ(f.types, std::vector<std::string>{"0xffff"});
        } else if (f.sap_type == 2) {
            ++query_answers;
            EXPECT_EQ(f.dst_node, "0a:0a:0a:0a:0a:0a");
            // S2 comes first although it was advertised second, since free entries are taken from
            // the end of the table.
            EXPECT_EQ(f.names, (std::vector<std::string>{"S2", "S1"}));
        } else if (f.sap_type == 3) {
            ++nearest_queries;
            EXPECT_EQ(f.src_node, "0b:0b:0b:0b:0b:0b");
            EXPECT_EQ(f.src_socket, "0x5555");
        } else if (f.sap_type == 4) {
            ++nearest_answers;
            EXPECT_EQ(f.dst_node, "0b:0b:0b:0b:0b:0b");
            EXPECT_EQ(f.dst_socket, "0x5555");
            EXPECT_EQ(f.src_socket, "0x0452");
            EXPECT_EQ(f.names, std::vector<std::string>{"S1"});
            EXPECT_EQ(f.hops, std::vector<std::string>{"1"});
        }
    }
    EXPECT_EQ(general_queries, 1);
    EXPECT_EQ(query_answers, 1);
    EXPECT_EQ(nearest_queries, 1);
    EXPECT_EQ(nearest_answers, 1);
    // Each service is announced with hops 16 exactly once. Had S1's entry outlived its first such
    // broadcast, the final one would have counted it again.
    EXPECT_EQ(s1_down, 1);
    EXPECT_EQ(s2_down, 1);
    // Broadcasts every VSAPDMN_BROADCAST_MS while nothing changes.
    ASSERT_GE(full_broadcasts.size(), 3u);
    bool periodic = false;
    for (size_t i = 1; i < full_broadcasts.size(); ++i) {
        const double gap = full_broadcasts[i] - full_broadcasts[i - 1];
        // One gap near the 0.3 seconds set above is enough, as a busy machine may stretch others.
        // The bounds leave room for late broadcasts.
        periodic = periodic || (gap > 0.25 && gap < 0.6);
    }
    EXPECT_TRUE(periodic);
}

}  // namespace
}  // namespace saptest
